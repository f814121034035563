/*
 * Finds the folder that holds the program's shipped files. AppFolder takes the executable's folder
 * and the installed data folders from InstalledDataFolders, and FindAppFolder returns the first
 * that holds any shipped file, falling back to the executable's folder.
 */
#include "app/AppFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace calvenor {

namespace {

bool HoldsShippedFiles(const QString& folder) {
  if (folder.isEmpty()) return false;
  const QDir dir(folder);
  for (const char* name : kShippedFiles) {
    // Finding any single shipped file is enough; the others may be missing.
    if (QFileInfo::exists(dir.filePath(QString::fromLatin1(name)))) return true;
  }
  return false;
}

}  // namespace

QString FindAppFolder(const QString& executable_folder, const QStringList& data_folders) {
  if (HoldsShippedFiles(executable_folder)) return executable_folder;
  for (const QString& folder : data_folders) {
    if (HoldsShippedFiles(folder)) return folder;
  }
  return executable_folder;
}

QStringList InstalledDataFolders(const QString& executable_folder) {
  // cleanPath resolves the "..", so "/opt/x/bin" gives "/opt/x/share/calvenor".
  QStringList folders{QDir::cleanPath(executable_folder + QStringLiteral("/../share/calvenor"))};
  folders += QStandardPaths::standardLocations(QStandardPaths::AppDataLocation);
  return folders;
}

QString AppFolder() {
  const QString executable_folder = QCoreApplication::applicationDirPath();
  return FindAppFolder(executable_folder, InstalledDataFolders(executable_folder));
}

}  // namespace calvenor
