#include "join/TextFiles.h"
