#pragma once

// The line-end entries of the CR LF copy (ScanLineEnds, WidenLoneLineFeeds, FindLineFeed) are
// part of the line scanner.
#include "join/LineScanner.h"
