#include "join/OutputTarget.h"

#include <sys/stat.h>

#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>

#include "fs/Paths.h"
#include "base/Failures.h"
#include "base/NativePath.h"
#include "base/SystemCalls.h"

namespace calvenor {

namespace {

constexpr int kNameAttempts = 100;

QString RandomSuffix() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QString suffix;
  for (int i = 0; i < 8; ++i) {
    suffix += QLatin1Char(kLetters[QRandomGenerator::system()->bounded(62)]);
  }
  return suffix;
}

bool IsFolder(const QString& path) {
  struct stat info {};
  return ::lstat(NativePath(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

FileHandle CreateUniqueFile(const QString& stem, const QString& shown_path, QString& created) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const QString candidate = stem + RandomSuffix();
    FileHandle file = FileHandle::CreateNew(candidate, shown_path);
    if (!file.IsOpen()) continue;  // another file took the name first
    created = candidate;
    return file;
  }
  throw OutputFailure(QStringLiteral("Cannot create ") + shown_path + QStringLiteral(": ") +
                      ErrnoText(EEXIST));
}

OutputTarget OutputTarget::File(QString path) { return OutputTarget(std::move(path), -1); }

OutputTarget OutputTarget::Stream(int fd, QString name) { return OutputTarget(std::move(name), fd); }

OutputTarget::OutputTarget(OutputTarget&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), temporary_(std::move(other.temporary_)) {
  other.temporary_.clear();
}

QString OutputTarget::KeptNote() const {
  struct stat info {};
  if (::lstat(NativePath(path_).constData(), &info) != 0) return QString();
  return QStringLiteral(" (the old ") + FileNameOfPath(path_) +
         QStringLiteral(" was left untouched)");
}

FileHandle OutputTarget::Open() {
  if (is_stream()) return FileHandle::AdoptOutput(fd_, path_);
  // A folder of that name would refuse the rename at the very end: say so before any work.
  if (IsFolder(path_)) {
    throw OutputFailure(QStringLiteral("Cannot create ") + path_ + QStringLiteral(": ") +
                        ErrnoText(EISDIR));
  }
  const QFileInfo info(path_);
  const QString stem = info.path() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.');
  FileHandle file = CreateUniqueFile(stem, path_, temporary_);
  file.SetFailureNote(KeptNote());
  return file;
}

void OutputTarget::Commit() {
  if (is_stream()) return;
  if (temporary_.isEmpty()) {
    if (Sys().unlink(NativePath(path_).constData()) != 0 && errno != ENOENT) {
      throw OutputFailure(QStringLiteral("Cannot delete ") + path_ + QStringLiteral(": ") +
                          ErrnoText(errno));
    }
    return;
  }
  if (Sys().rename(NativePath(temporary_).constData(), NativePath(path_).constData()) != 0) {
    const int error = errno;
    const QString note = KeptNote();
    Discard();
    throw OutputFailure(QStringLiteral("Cannot replace ") + path_ + QStringLiteral(": ") +
                        ErrnoText(error) + note);
  }
  temporary_.clear();
}

void OutputTarget::Discard() noexcept {
  if (temporary_.isEmpty()) return;
  Sys().unlink(NativePath(temporary_).constData());
  temporary_.clear();
}

}  // namespace calvenor
