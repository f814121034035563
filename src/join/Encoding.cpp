#include "join/Encoding.h"
