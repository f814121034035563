/*
 * Decides where a command-line join lands and carries it there in two steps: EngineFolder gives
 * the engine a folder for joined.csv, and Deliver then renames or copies that file. A folder
 * target passes straight through both steps; a named file or standard output gets a temporary
 * folder, removed with the target when it is destroyed. WrittenPath dereferences that folder, so
 * it is reached only after EngineFolder has made one.
 */
#include "cli/OutputTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>

#include "fs/Paths.h"
#include "base/FileHandle.h"
#include "join/JoinCommand.h"

namespace calvenor {

OutputTarget OutputTarget::Folder(QString folder) {
  return OutputTarget(Kind::kFolder, std::move(folder));
}

OutputTarget OutputTarget::File(QString path) { return OutputTarget(Kind::kFile, std::move(path)); }

OutputTarget OutputTarget::StandardOutput() { return OutputTarget(Kind::kStandardOutput, {}); }

QString OutputTarget::Refusal(const QStringList& entries) const {
  if (kind_ == Kind::kFolder) return QString();  // the engine makes these checks itself
  if (entries.isEmpty()) return QString::fromLatin1(kNoFilesMessage);
  // Standard output has no folder or path to check, so only an empty list is refused.
  if (kind_ == Kind::kStandardOutput) return QString();
  if (path_.isEmpty() || !FolderExists(QFileInfo(path_).absolutePath())) {
    return QString::fromLatin1(kNoFolderMessage);
  }
  // Each entry is compared with the named output, so listing the output as an input is refused
  // before anything is written.
  const SameFileTest is_output(path_);
  for (const QString& entry : entries) {
    if (is_output.Matches(entry)) return OutputListedMessage(path_);
  }
  return QString();
}

QString OutputTarget::EngineFolder(QString& failure) {
  if (kind_ == Kind::kFolder) return path_;
  // Beside the named file, so that the result is renamed into place on the same file system.
  const QString parent = kind_ == Kind::kFile ? QFileInfo(path_).absolutePath() : QDir::tempPath();
  // QTemporaryDir replaces the trailing XXXXXX with a unique suffix; standard output has no folder
  // of its own, so the system temporary folder is used.
  temporary_ = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/.calvenor-join-XXXXXX"));
  if (!temporary_->isValid()) {
    failure = QStringLiteral("Cannot create a temporary folder in ") + parent +
              QStringLiteral(": ") + temporary_->errorString();
    return QString();
  }
  return temporary_->path();
}

QString OutputTarget::WrittenPath() const {
  return temporary_->path() + QLatin1Char(kSeparator) + QString::fromLatin1(kOutputFileName);
}

OutputTarget::Delivery OutputTarget::Deliver(std::FILE* out, QString& failure) {
  if (kind_ == Kind::kFolder || !temporary_) return Delivery::kDelivered;
  const QString written = WrittenPath();
  if (kind_ == Kind::kFile) {
    if (!QFileInfo::exists(written)) return Delivery::kDelivered;  // the engine wrote nothing
    if (std::rename(NativePath(written).constData(), NativePath(path_).constData()) != 0) {
      failure = QStringLiteral("Cannot write ") + path_ + QStringLiteral(": ") + ErrnoText(errno);
      return Delivery::kFailed;
    }
    return Delivery::kDelivered;
  }

  QFile file(written);
  if (!file.exists()) return Delivery::kDelivered;
  if (!file.open(QIODevice::ReadOnly)) {
    failure = QStringLiteral("Cannot read ") + written + QStringLiteral(": ") + file.errorString();
    return Delivery::kFailed;
  }
  // Copies in 64 KiB blocks; a short fwrite stops the loop and keeps errno for the check below.
  char buffer[1 << 16];
  int write_error = 0;
  for (;;) {
    const qint64 got = file.read(buffer, sizeof buffer);
    if (got < 0) {
      failure =
          QStringLiteral("Cannot read ") + written + QStringLiteral(": ") + file.errorString();
      return Delivery::kFailed;
    }
    if (got == 0) break;
    const auto size = static_cast<std::size_t>(got);
    if (std::fwrite(buffer, 1, size, out) != size) {
      write_error = errno;
      break;
    }
  }
  // fflush runs only when every write succeeded, so the first error is the one kept; buffered
  // bytes can still fail here.
  if (write_error == 0 && std::fflush(out) != 0) write_error = errno;
  if (write_error != 0) {
    // The reader went away (`| head`): the tools of a pipeline end quietly then.
    if (write_error == EPIPE) return Delivery::kReaderGone;
    failure = QStringLiteral("Cannot write to standard output: ") + ErrnoText(write_error);
    return Delivery::kFailed;
  }
  return Delivery::kDelivered;
}

}  // namespace calvenor
