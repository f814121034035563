#pragma once

#include <QByteArray>
#include <QString>

namespace calvenor {

// The path as bytes for the operating system's calls.
QByteArray NativePath(const QString& path);

}  // namespace calvenor
