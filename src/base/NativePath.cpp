/*
 * Gives a QString path as the bytes QFile::encodeName makes for system calls.
 */
#include "base/NativePath.h"

#include <QFile>

namespace calvenor {

QByteArray NativePath(const QString& path) { return QFile::encodeName(path); }

}  // namespace calvenor
