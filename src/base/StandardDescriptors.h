#pragma once

namespace calvenor {

// Opens /dev/null on each of descriptors 0, 1 and 2 that was closed when the program started, so
// that no file opened later (Qt's own descriptors included) takes a standard descriptor's place
// and gets read from or written to by mistake. Called first thing in main, once.
void ReopenClosedStandardDescriptors();

// Whether standard input or output was closed when the program started (it now reads or
// writes /dev/null).
bool StandardInputWasClosed();
bool StandardOutputWasClosed();

}  // namespace calvenor
