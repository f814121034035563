/*
 * Picks the default output folder: the desktop location when it names an existing folder,
 * otherwise the home folder, always with a trailing slash.
 */
#include "app/DesktopFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace calvenor {

namespace {

QString WithTrailingSeparator(const QString& folder) {
  // A folder of "/data" becomes "/data/"; one already ending in "/" comes back unchanged.
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

QString DesktopFolderOf(const QString& desktop, const QString& home) {
  if (!desktop.isEmpty() && QFileInfo(desktop).isDir()) return WithTrailingSeparator(desktop);
  return WithTrailingSeparator(home);
}

QString DesktopFolder() {
  return DesktopFolderOf(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                         QDir::homePath());
}

}  // namespace calvenor
