#pragma once

#include <QString>

namespace calvenor {

// The user's desktop folder with a trailing "/", the default output folder. Throws
// StepFailure when the platform names no desktop folder.
QString DesktopFolder();

}  // namespace calvenor
