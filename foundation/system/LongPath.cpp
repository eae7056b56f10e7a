#include "foundation/system/LongPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <algorithm>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/system/DriveRoot.h"
#include "foundation/system/PathText.h"

namespace {

QByteArray Encoded(const QString& name) { return QFile::encodeName(NativeFromLongPath(name)); }

bool IsDriveRoot(const QString& name) {
  return (name.size() == 2 && name.at(1) == QLatin1Char(':')) ||
         (name.size() == 3 && name.at(1) == QLatin1Char(':') && name.at(2) == QLatin1Char('\\'));
}

// The folder that holds a path's last part, opened so that the *at calls reach names
// of any length: the kernel refuses whole paths of PATH_MAX bytes or more, so a longer
// one is walked a part at a time.
class ParentDir {
 public:
  explicit ParentDir(const QByteArray& path) {
    if (path.size() < PATH_MAX) {
      leaf_ = path;
      return;
    }
    const qsizetype slash = path.lastIndexOf('/');
    leaf_ = path.mid(slash + 1);
    fd_ = ::open(path.startsWith('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const QByteArray& part : path.left(std::max<qsizetype>(slash, 0)).split('/')) {
      if (fd_ < 0 || part.isEmpty()) continue;
      const int next = ::openat(fd_, part.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      ::close(fd_);
      fd_ = next;
    }
    if (fd_ < 0) fd_ = kFailed;
  }
  ~ParentDir() {
    if (fd_ >= 0) ::close(fd_);
  }
  ParentDir(const ParentDir&) = delete;
  ParentDir& operator=(const ParentDir&) = delete;

  bool ok() const { return fd_ != kFailed; }
  int fd() const { return fd_; }
  const char* leaf() const { return leaf_.isEmpty() ? "." : leaf_.constData(); }

 private:
  static constexpr int kFailed = -2;
  int fd_ = AT_FDCWD;
  QByteArray leaf_;
};

bool StatAt(const QByteArray& path, struct stat& st, bool follow = true) {
  const ParentDir parent(path);
  return parent.ok() && ::fstatat(parent.fd(), parent.leaf(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

int OpenAt(const QByteArray& path, int flags, mode_t mode = 0) {
  const ParentDir parent(path);
  return parent.ok() ? ::openat(parent.fd(), parent.leaf(), flags | O_CLOEXEC, mode) : -1;
}

QDateTime FromTimespec(const timespec& ts) {
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000, Qt::UTC);
}

bool FillFromStat(const QByteArray& path, const QString& fileName, TFindData& data) {
  struct stat link {
  }, target{};
  if (!StatAt(path, link, false)) return false;
  const bool isLink = S_ISLNK(link.st_mode);
  const bool dangling = isLink && !StatAt(path, target);
  FindDataOfStat(isLink && !dangling ? target : link, isLink, dangling, fileName, data);
  return true;
}

}  // namespace

void FindDataOfStat(const struct stat& st, bool isLink, bool dangling, const QString& fileName, TFindData& data) {
  data = TFindData{};
  if (S_ISDIR(st.st_mode)) data.attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (!(st.st_mode & S_IWUSR)) data.attributes |= FILE_ATTRIBUTE_READONLY;
  if (fileName.startsWith(QLatin1Char('.'))) data.attributes |= FILE_ATTRIBUTE_HIDDEN;
  if (isLink) data.attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  if (data.attributes == 0) data.attributes = FILE_ATTRIBUTE_NORMAL;
  data.creationTime = FromTimespec(st.st_ctim);
  data.lastAccessTime = FromTimespec(st.st_atim);
  data.lastWriteTime = FromTimespec(st.st_mtim);
  // A dangling link's own size is the length of its target's name, no file's size.
  data.size = (S_ISDIR(st.st_mode) || dangling) ? 0 : static_cast<int64_t>(st.st_size);
  data.fileName = fileName;
}

namespace {

bool IsDirectory(const QString& name) {
  struct stat st {};
  return StatAt(Encoded(name), st) && S_ISDIR(st.st_mode);
}

// Copies every byte of from to to; false on a short write or a read error.
bool CopyBytes(int from, int to) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

}  // namespace

QString MakeLongPath(const QString& path) {
  if (path.startsWith(QLatin1Char('.')) || path.startsWith(QLatin1Char('/'))) return path;
  if (!path.startsWith(QLatin1String("\\\\")) || path.size() == 1) return QStringLiteral("\\\\?\\") + path;
  if (path.startsWith(QLatin1String("\\\\?"))) return path;
  return QStringLiteral("\\\\?\\UNC\\") + path.mid(2);
}

QString NativeFromLongPath(const QString& path) {
  if (path.startsWith(QLatin1String("\\\\?\\UNC\\"))) return QStringLiteral("\\\\") + path.mid(8);
  if (path.startsWith(QLatin1String("\\\\?\\"))) return path.mid(4);
  return path;
}

bool ForceDirectoriesLong(const QString& path) {
  const QString native = NativeFromLongPath(path);
  if (native.isEmpty()) return true;
  for (qsizetype i = 1; i <= native.size(); ++i) {
    if (i < native.size() && native.at(i) != QLatin1Char('/')) continue;
    const QString prefix = native.left(i);
    if (prefix.endsWith(QLatin1Char('/')) || DirectoryExistsLong(prefix)) continue;
    const QByteArray encoded = QFile::encodeName(prefix);
    const ParentDir parent(encoded);
    if (!parent.ok() || (::mkdirat(parent.fd(), parent.leaf(), 0777) != 0 && errno != EEXIST)) return false;
    if (!DirectoryExistsLong(prefix)) return false;
  }
  return true;
}

THandle FileOpenLong(const QString& name, int mode) {
  const int access = mode & 3;
  const int sharing = (mode >> 4) & 0xF;
  if (name.isEmpty() || access > 2 || sharing > 4) {
    errno = EINVAL;
    return kInvalidFileHandle;
  }
  // Sharing has no meaning here: the kernel lets others open the file anyway.
  static constexpr int kAccess[] = {O_RDONLY, O_WRONLY, O_RDWR};
  const int fd = OpenAt(Encoded(name), kAccess[access]);
  if (fd < 0) return kInvalidFileHandle;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return kInvalidFileHandle;
  }
  return fd;
}

void FileClose(THandle handle) {
  if (handle != kInvalidFileHandle) ::close(handle);
}

bool FindFirstFileLong(const QString& name, TFindData& data) {
  const QString native = NativeFromLongPath(name);
  if (native.isEmpty()) return false;
  const QString part = ExtractFileNamePart(native);
  const QByteArray encoded = QFile::encodeName(native);
  const QString literal = part.isEmpty() ? native : part;
  if (!part.contains(QLatin1Char('*')) && !part.contains(QLatin1Char('?'))) return FillFromStat(encoded, literal, data);
  // A native name may hold "*" or "?" itself: the entry of that very name is the match.
  if (FillFromStat(encoded, literal, data)) return true;
  const qsizetype slash = native.lastIndexOf(QLatin1Char('/'));
  const QString folder = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : native.left(slash));
  const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(part),
                                 QRegularExpression::CaseInsensitiveOption);
  const int dirFd = OpenAt(QFile::encodeName(folder), O_RDONLY | O_DIRECTORY);
  DIR* dir = dirFd < 0 ? nullptr : ::fdopendir(dirFd);
  if (!dir) {
    if (dirFd >= 0) ::close(dirFd);
    return false;
  }
  QStringList entries;
  while (const dirent* entry = ::readdir(dir)) {
    const QString entryName = QFile::decodeName(entry->d_name);
    if (entryName != QLatin1String(".") && entryName != QLatin1String("..")) entries << entryName;
  }
  ::closedir(dir);
  entries.sort();
  for (const QString& entry : entries) {
    if (match.match(entry).hasMatch())
      return FillFromStat(QFile::encodeName(folder + QLatin1Char('/') + entry), entry, data);
  }
  errno = ENOENT;
  return false;
}

bool FindDataOfNativePath(const QByteArray& path, const QString& fileName, TFindData& data) {
  return !path.isEmpty() && FillFromStat(path, fileName, data);
}

int64_t GetFileSizeLong(const QString& name) {
  TFindData data;
  if (FindFirstFileLong(name, data)) return data.size;
  const THandle fd = FileOpenLong(name, fmOpenRead | fmShareDenyNone);
  if (fd == kInvalidFileHandle) return 0;
  const off_t end = ::lseek(fd, 0, SEEK_END);
  FileClose(fd);
  return end < 0 ? 0 : static_cast<int64_t>(end);
}

bool FileExistsLong(const QString& name) {
  struct stat st {};
  return !name.isEmpty() && StatAt(Encoded(name), st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExistsLong(const QString& name) {
  if (name.isEmpty()) return false;
  if (IsDriveRoot(name)) return DriveLetterPresent(name.at(0));
  return IsDirectory(name);
}

QString GetShortPathLong(const QString& name) {
  struct stat st {};
  return (!name.isEmpty() && StatAt(Encoded(name), st)) ? name : QString();
}

bool CopyFileLong(const QString& source, const QString& dest, bool failIfExists) {
  if (source.isEmpty() || dest.isEmpty()) return false;
  const int from = OpenAt(Encoded(source), O_RDONLY);
  if (from < 0) return false;
  struct stat st {};
  if (::fstat(from, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(from);
    return false;
  }
  const int to = OpenAt(Encoded(dest), O_WRONLY | O_CREAT | O_TRUNC | (failIfExists ? O_EXCL : 0), st.st_mode & 07777);
  if (to < 0) {
    ::close(from);
    return false;
  }
  bool ok = CopyBytes(from, to);
  // A copy keeps the source's last write time, as the system's copy does.
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ok = ok && ::futimens(to, times) == 0;
  ok = (::close(to) == 0) && ok;
  ::close(from);
  return ok;
}
