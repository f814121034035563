#pragma once

#include <QString>

namespace calvenor {

// The default output folder, with a trailing "/": `desktop` when that folder exists, otherwise
// `home` (many Linux accounts have no desktop folder).
QString DesktopFolderOf(const QString& desktop, const QString& home);

// DesktopFolderOf the platform's desktop location and the user's home folder.
QString DesktopFolder();

}  // namespace calvenor
