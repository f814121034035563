#pragma once

#include <QString>
#include <QStringList>

namespace calvenor {

// The files the program ships, by their names relative to AppFolder.
inline constexpr const char* kShippedFiles[] = {"Samples", "x/o.cjs", "HAND-M.CUR", "drag.ico"};

// The folder that holds the shipped files. The executable's own folder comes first, when any of
// the shipped files is there (a build tree or a portable copy); then each installed data folder
// in turn. When none holds any of them, the executable's folder, as for a portable copy that
// lost its files.
QString FindAppFolder(const QString& executable_folder, const QStringList& data_folders);

// The installed data folders of an executable in `executable_folder`: "../share/calvenor"
// beside it, then the application's data locations of the platform.
QStringList InstalledDataFolders(const QString& executable_folder);

// FindAppFolder for the running program. Needs the application's name to be set.
QString AppFolder();

}  // namespace calvenor
