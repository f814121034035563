#include "fs/OutputTarget.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>

#include "base/Failures.h"
#include "base/NativePath.h"
#include "base/posix/SystemCalls.h"
#include "fs/Paths.h"

namespace calvenor {

namespace {

constexpr int kMostLinks = 40;  // as the kernel's own limit of links in one path

QString Reason(const QString& doing, const QString& shown_path, int error) {
  return doing + QLatin1Char(' ') + shown_path + QStringLiteral(": ") + ErrnoText(error);
}

}  // namespace

OutputTarget OutputTarget::File(QString path) {
  OutputTarget target(std::move(path), Kind::kNew);
  target.Resolve();
  return target;
}

OutputTarget OutputTarget::Stream(int fd, QString name) {
  OutputTarget target(std::move(name), Kind::kStream);
  target.stream_fd_ = fd;
  return target;
}

OutputTarget::OutputTarget(OutputTarget&& other) noexcept
    : path_(std::move(other.path_)),
      kind_(other.kind_),
      error_(other.error_),
      stream_fd_(other.stream_fd_),
      real_path_(std::move(other.real_path_)),
      folder_(std::move(other.folder_)),
      name_(std::move(other.name_)),
      folder_fd_(other.folder_fd_),
      temporary_(std::move(other.temporary_)),
      opened_(other.opened_) {
  other.folder_fd_ = -1;
}

OutputTarget::~OutputTarget() {
  Discard();
  if (folder_fd_ >= 0) CloseFolderDescriptor(folder_fd_);
}

void OutputTarget::Resolve() {
  QString current = QDir::current().absoluteFilePath(path_);
  for (int hop = 0; hop < kMostLinks; ++hop) {
    const QFileInfo info(current);
    char real[PATH_MAX];
    if (Sys().realpath(NativePath(info.path()).constData(), real) == nullptr) {
      kind_ = Kind::kRefused;
      error_ = errno;
      return;
    }
    folder_ = QFile::decodeName(real);
    name_ = info.fileName();
    real_path_ =
        folder_ == QLatin1String("/") ? folder_ + name_ : folder_ + QLatin1Char('/') + name_;
    // /dev/fd/N, /dev/stdout and the like: a descriptor's own entry in /proc. One of this
    // process is written through a copy of the descriptor, which also reaches a socket.
    static const QRegularExpression proc_fd(QStringLiteral("^/proc/(\\d+)/(task/\\d+/)?fd$"));
    const QRegularExpressionMatch proc = proc_fd.match(folder_);
    if (proc.hasMatch()) {
      kind_ = Kind::kInPlace;
      bool number = false;
      const int fd = name_.toInt(&number);
      if (number && proc.captured(1).toLongLong() == Sys().getpid()) {
        stream_fd_ = fd;
        if (fd < 0 || Sys().fcntl(fd, F_GETFD, 0) < 0) {
          kind_ = Kind::kRefused;
          error_ = EBADF;
        }
      }
      return;
    }
    struct stat status {};
    if (Sys().lstat(NativePath(real_path_).constData(), &status) != 0) {
      kind_ = errno == ENOENT ? Kind::kNew : Kind::kRefused;
      error_ = errno;
      OpenFolder();
      return;
    }
    if (S_ISLNK(status.st_mode)) {
      char target[PATH_MAX];
      const ssize_t length =
          Sys().readlink(NativePath(real_path_).constData(), target, sizeof target - 1);
      if (length < 0) {
        kind_ = Kind::kRefused;
        error_ = errno;
        return;
      }
      const QString linked = QFile::decodeName(QByteArray(target, static_cast<int>(length)));
      current = QDir(folder_).absoluteFilePath(linked);
      continue;
    }
    if (S_ISDIR(status.st_mode) || name_.isEmpty()) {
      // A folder of that name would refuse the rename at the very end: say so before any work.
      kind_ = Kind::kRefused;
      error_ = EISDIR;
    } else {
      kind_ = S_ISREG(status.st_mode) ? Kind::kReplace : Kind::kInPlace;
    }
    OpenFolder();
    return;
  }
  kind_ = Kind::kRefused;
  error_ = ELOOP;
}

void OutputTarget::OpenFolder() {
  if (kind_ != Kind::kNew && kind_ != Kind::kReplace) return;
  // The folder is held from the start, so that the result goes where the folder is at the end
  // even when it is renamed or moved during the join.
  folder_fd_ = OpenFolderDescriptor(folder_);
  if (folder_fd_ < 0) {
    kind_ = Kind::kRefused;
    error_ = errno;
  }
}

void OutputTarget::Fail(const QString& doing, int error) const {
  throw OutputFailure(Reason(doing, path_, error) + KeptNote());
}

QString OutputTarget::KeptNote() const {
  if (kind_ != Kind::kReplace) return QString();
  struct stat info {};
  if (Sys().lstat(NativePath(real_path_).constData(), &info) != 0) return QString();
  return QStringLiteral(" (the old ") + FileNameOfPath(path_) +
         QStringLiteral(" was left untouched)");
}

FileHandle OutputTarget::Open() {
  opened_ = true;
  switch (kind_) {
    case Kind::kStream:
      return FileHandle::AdoptOutput(stream_fd_, path_);
    case Kind::kInPlace:
      return stream_fd_ >= 0 ? FileHandle::AdoptOutput(stream_fd_, path_)
                             : FileHandle::OpenInPlace(real_path_, path_);
    case Kind::kRefused:
      Fail(QStringLiteral("Cannot create"), error_);
    case Kind::kNew:
    case Kind::kReplace:
      break;
  }
  const QString doing =
      kind_ == Kind::kNew ? QStringLiteral("Cannot create") : QStringLiteral("Cannot replace");
  RemoveLeftoverTemporaries(folder_fd_);
  struct stat old {};
  const bool replacing = kind_ == Kind::kReplace &&
                         Sys().lstat(NativePath(real_path_).constData(), &old) == 0 &&
                         S_ISREG(old.st_mode);
  const int error = TemporaryFile::TryCreate(folder_fd_, name_, true, path_, temporary_);
  if (error != 0) {
    // The user's file may well be writable: it is its folder that takes no new file.
    QString note = KeptNote();
    if (replacing && (error == EACCES || error == EPERM || error == EROFS)) {
      note = QStringLiteral(" (the new ") + FileNameOfPath(path_) +
             QStringLiteral(" is made beside the old one, and its folder takes no new file") +
             (note.isEmpty() ? QStringLiteral(")")
                             : QStringLiteral("; the old one was left untouched)"));
    }
    throw OutputFailure(Reason(doing, path_, error) + note);
  }
  FileHandle file = std::move(temporary_.file());
  if (replacing) {
    // The new file keeps the old one's owner and group where the caller may set them, and its
    // permissions; group permissions are not handed to a group the old file did not have.
    const int fd = file.fd();
    struct stat fresh {};
    Sys().fstat(fd, &fresh);
    mode_t mode = old.st_mode & 0777;
    if (fresh.st_uid != old.st_uid || fresh.st_gid != old.st_gid) {
      if (Sys().fchown(fd, old.st_uid, old.st_gid) != 0 &&
          Sys().fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0 && fresh.st_gid != old.st_gid) {
        mode &= ~static_cast<mode_t>(S_IRWXG);
      }
    }
    Sys().fchmod(fd, mode);
  }
  file.SetFailureNote(KeptNote());
  return file;
}

void OutputTarget::Commit() {
  switch (kind_) {
    case Kind::kStream:
      return;
    case Kind::kInPlace:
      // A named pipe's reader waits for its writer: it is opened, even for nothing, so that it
      // sees the end.
      if (!opened_) Open().Close();
      return;
    case Kind::kRefused:
      Fail(QStringLiteral("Cannot create"), error_);
    case Kind::kNew:
    case Kind::kReplace:
      break;
  }
  if (!opened_) {
    // No join ran (no direction chosen): the old file is gone, as a new run always removes it,
    // and nothing takes its place.
    if (kind_ == Kind::kReplace && Sys().unlink(NativePath(real_path_).constData()) != 0 &&
        errno != ENOENT) {
      Fail(QStringLiteral("Cannot delete"), errno);
    }
    return;
  }
  const int error = temporary_.Install(name_);
  if (error != 0) {
    Fail(kind_ == Kind::kNew ? QStringLiteral("Cannot create") : QStringLiteral("Cannot replace"),
         error);
  }
}

void OutputTarget::Discard() noexcept { temporary_.Remove(); }

}  // namespace calvenor
