#include "fs/TemporaryFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>

#include "base/Failures.h"
#include "base/NativePath.h"
#include "base/posix/SystemCalls.h"

namespace calvenor {

namespace {

constexpr int kNameAttempts = 100;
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
         QString::number(Sys().getpid()) + QLatin1Char('-') + RandomSuffix();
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

int OpenFolderDescriptor(const QString& folder) {
  return Sys().open(NativePath(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
}

void CloseFolderDescriptor(int fd) noexcept { Sys().close(fd); }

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
    if (!ok || pid <= 0 || pid > INT_MAX || pid == Sys().getpid()) continue;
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

}  // namespace calvenor
