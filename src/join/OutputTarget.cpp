#include "join/OutputTarget.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>

#include "base/Failures.h"
#include "base/NativePath.h"
#include "base/SystemCalls.h"
#include "fs/Paths.h"

namespace calvenor {

namespace {

constexpr int kNameAttempts = 100;
constexpr int kMostLinks = 40;  // as the kernel's own limit of links in one path
// Where a temporary's name keeps the stem of the user's file, at most this many characters of
// it, so that the name stays within the file system's limit.
constexpr int kStemCharacters = 64;
constexpr char kTemporaryMark[] = ".calvenor-";

QString RandomSuffix() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QString suffix;
  for (int i = 0; i < 8; ++i) {
    suffix += QLatin1Char(kLetters[QRandomGenerator::system()->bounded(62)]);
  }
  return suffix;
}

// ".out.csv.calvenor-PID-XXXXXXXX": hidden, and telling which run made it.
QString TemporaryName(const QString& stem) {
  return QLatin1Char('.') + stem.left(kStemCharacters) + QLatin1String(kTemporaryMark) +
         QString::number(::getpid()) + QLatin1Char('-') + RandomSuffix();
}

const QRegularExpression& TemporaryNamePattern() {
  static const QRegularExpression pattern(
      QStringLiteral("^\\..*\\.calvenor-(\\d+)-[A-Za-z0-9]{8}$"),
      QRegularExpression::DotMatchesEverythingOption);
  return pattern;
}

QString Reason(const QString& doing, const QString& shown_path, int error) {
  return doing + QLatin1Char(' ') + shown_path + QStringLiteral(": ") + ErrnoText(error);
}

// The unnamed file behind `fd` given the name `name` in `folder_fd`; fails with EEXIST when
// something has that name.
int LinkUnnamed(int fd, int folder_fd, const QByteArray& name) {
  const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
  if (Sys().linkat(AT_FDCWD, proc.constData(), folder_fd, name.constData(), AT_SYMLINK_FOLLOW) ==
      0) {
    return 0;
  }
  if (errno != ENOENT) return errno;
  // No /proc: a privileged caller may still link the descriptor itself.
  if (Sys().linkat(fd, "", folder_fd, name.constData(), AT_EMPTY_PATH) == 0) return 0;
  return errno;
}

}  // namespace

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept { *this = std::move(other); }

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
  if (this != &other) {
    Remove();
    folder_fd_ = other.folder_fd_;
    keep_fd_ = other.keep_fd_;
    name_ = std::move(other.name_);
    file_ = std::move(other.file_);
    other.keep_fd_ = -1;
    other.name_.clear();
  }
  return *this;
}

TemporaryFile TemporaryFile::Create(int folder_fd, const QString& stem, bool unnamed,
                                    const QString& doing, const QString& shown_path) {
  TemporaryFile temporary;
  const int error = TryCreate(folder_fd, stem, unnamed, shown_path, temporary);
  if (error != 0) throw OutputFailure(Reason(doing, shown_path, error));
  return temporary;
}

int TemporaryFile::TryCreate(int folder_fd, const QString& stem, bool unnamed,
                             const QString& shown_path, TemporaryFile& created) {
  const int access = O_RDWR | O_CLOEXEC;
  TemporaryFile temporary;
  temporary.folder_fd_ = folder_fd;
  int fd = -1;
  if (unnamed) {
    do {
      fd = Sys().openat(folder_fd, ".", O_TMPFILE | access, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      // The writer closes its handle before the file is linked in or read; this copy keeps it
      // alive meanwhile.
      temporary.keep_fd_ = Sys().fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (temporary.keep_fd_ < 0) {
        const int error = errno;
        Sys().close(fd);
        return error;
      }
      temporary.file_ = FileHandle::Take(fd, shown_path, true);
      created = std::move(temporary);
      return 0;
    }
    // File systems without unnamed files say so in one of these ways; anything else is a real
    // refusal of the folder.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return errno;
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const QString name = TemporaryName(stem);
    do {
      fd = Sys().openat(folder_fd, NativePath(name).constData(),
                        access | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EEXIST) continue;  // another file took the name first
    if (fd < 0) return errno;
    temporary.name_ = name;
    temporary.file_ = FileHandle::Take(fd, shown_path, true);
    created = std::move(temporary);
    return 0;
  }
  return EEXIST;
}

int TemporaryFile::Install(const QString& name) {
  const QByteArray target = NativePath(name);
  int error = 0;
  if (named()) {
    if (Sys().renameat(folder_fd_, NativePath(name_).constData(), folder_fd_, target.constData()) !=
        0) {
      error = errno;
    } else {
      name_.clear();
    }
  } else if (keep_fd_ >= 0) {
    error = LinkUnnamed(keep_fd_, folder_fd_, target);
    if (error == EEXIST) {
      // Something has that name: the file is linked under a name of its own first, then renamed
      // over it, so that the old file is replaced whole, in one step.
      for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
        const QString hidden = TemporaryName(name);
        error = LinkUnnamed(keep_fd_, folder_fd_, NativePath(hidden));
        if (error == 0) name_ = hidden;
      }
      if (error == 0) return Install(name);
    }
  } else {
    error = EBADF;
  }
  Remove();
  return error;
}

FileHandle TemporaryFile::OpenForReading(const QString& shown_path) {
  int fd;
  if (keep_fd_ >= 0) {
    // Opened again through /proc, for reading only, at its start.
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(keep_fd_);
    fd = Sys().open(proc.constData(), O_RDONLY | O_CLOEXEC, 0);
    if (fd >= 0) {
      Sys().close(keep_fd_);
      keep_fd_ = -1;
    } else if (Sys().lseek(keep_fd_, 0, SEEK_SET) == 0) {
      // No /proc: the written descriptor itself is read, from its start.
      fd = keep_fd_;
      keep_fd_ = -1;
    }
  } else {
    fd = Sys().openat(folder_fd_, NativePath(name_).constData(), O_RDONLY | O_CLOEXEC, 0);
  }
  if (fd < 0) {
    throw StepFailure(QStringLiteral("Cannot read ") + shown_path + QStringLiteral(": ") +
                      ErrnoText(errno));
  }
  return FileHandle::Take(fd, shown_path, false);
}

void TemporaryFile::Remove() noexcept {
  if (!name_.isEmpty()) Sys().unlinkat(folder_fd_, NativePath(name_).constData(), 0);
  name_.clear();
  if (keep_fd_ >= 0) Sys().close(keep_fd_);
  keep_fd_ = -1;
  file_ = FileHandle();
}

void RemoveLeftoverTemporaries(int folder_fd) {
  const int list_fd = Sys().openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (list_fd < 0) return;
  DIR* dir = Sys().fdopendir(list_fd);
  if (dir == nullptr) {
    Sys().close(list_fd);
    return;
  }
  const QRegularExpression& pattern = TemporaryNamePattern();
  while (const dirent* entry = Sys().readdir(dir)) {
    if (entry->d_name[0] != '.' || std::strstr(entry->d_name, kTemporaryMark) == nullptr) continue;
    const QRegularExpressionMatch match = pattern.match(QFile::decodeName(entry->d_name));
    if (!match.hasMatch()) continue;
    bool ok = false;
    const qlonglong pid = match.captured(1).toLongLong(&ok);
    if (!ok || pid <= 0 || pid > INT_MAX || pid == ::getpid()) continue;
    // Only a run that no longer exists has left its file behind.
    if (Sys().kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat info {};
    if (Sys().fstatat(list_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode)) {
      continue;
    }
    Sys().unlinkat(list_fd, entry->d_name, 0);
  }
  Sys().closedir(dir);
}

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
  if (folder_fd_ >= 0) Sys().close(folder_fd_);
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
      if (number && proc.captured(1).toLongLong() == ::getpid()) {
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
  folder_fd_ = Sys().open(NativePath(folder_).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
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
