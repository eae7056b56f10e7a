#include "foundation/system/TargetFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <deque>

#include "platform/base/QelError.h"

using fenwix::platform::UniqueFd;

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit

// Where a walk of a target path ended: the folder of its last name, held open, or why
// the path may not be written, or the system's reason a folder on the way was missing.
struct TTargetWalk {
  UniqueFd folder;
  QByteArray name;
  QString refusal;
  int error = 0;
};

// The kernel's protected_symlinks test for a link with status link in folder.
bool MayFollow(const struct stat& link, int folder) {
  struct stat dir {};
  if (::fstat(folder, &dir) != 0) return false;
  const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

QString KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return QStringLiteral("a folder");
  if (S_ISBLK(mode)) return QStringLiteral("a block device");
  if (S_ISCHR(mode)) return QStringLiteral("a character device");
  if (S_ISFIFO(mode)) return QStringLiteral("a FIFO");
  if (S_ISSOCK(mode)) return QStringLiteral("a socket");
  return QStringLiteral("not a regular file");
}

void PushParts(std::deque<QByteArray>& rest, const QByteArray& path) {
  const QList<QByteArray> parts = path.split('/');
  for (auto it = parts.rbegin(); it != parts.rend(); ++it)
    if (!it->isEmpty() && *it != ".") rest.push_front(*it);
}

UniqueFd OpenFolderAt(int at, const char* name) {
  return UniqueFd(::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Follows the link name in w.folder, reached as here (the path asked for itself when
// asked): the names of its target go to the front of rest. False, with the refusal set,
// when the rule forbids following it or it cannot be read.
bool FollowLink(TTargetWalk& w, const struct stat& st, const QByteArray& name, const QByteArray& here, bool asked,
                std::deque<QByteArray>& rest, QByteArray& shown) {
  if (!MayFollow(st, w.folder.get())) {
    w.refusal = asked ? QStringLiteral("is a link of another user in a folder others can write")
                      : QStringLiteral(
                            "is reached through the link \"%1\" of another user in a folder "
                            "others can write")
                            .arg(QFile::decodeName(here));
    return false;
  }
  QByteArray target(static_cast<qsizetype>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
  const ssize_t n = ::readlinkat(w.folder.get(), name.constData(), target.data(), target.size());
  if (n <= 0 || n >= target.size()) {
    w.refusal = QStringLiteral("is a link that cannot be read");
    return false;
  }
  target.truncate(n);
  if (target.startsWith('/')) {
    w.folder = UniqueFd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    shown.clear();
  }
  PushParts(rest, target);
  return true;
}

// Walks path name by name from "/", through descriptors, following each link the
// rule allows; the folders on the way are never looked up by their path again.
TTargetWalk WalkTarget(const QString& path) {
  const QByteArray start = QFile::encodeName(QFileInfo(path).absoluteFilePath());
  TTargetWalk w;
  w.folder = UniqueFd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!w.folder.valid()) {
    w.error = errno;
    return w;
  }
  std::deque<QByteArray> rest;
  PushParts(rest, start);
  QByteArray shown;  // the folder reached, as a path, for the messages
  bool lastIsLinkTarget = false;
  int links = 0;
  while (!rest.empty()) {
    const QByteArray name = rest.front();
    rest.pop_front();
    const bool last = rest.empty();
    if (name == "..") {
      w.folder = OpenFolderAt(w.folder.get(), "..");
      shown.truncate(std::max<qsizetype>(0, shown.lastIndexOf('/')));
      if (!w.folder.valid()) {
        w.error = errno;
        return w;
      }
      if (last) w.refusal = QStringLiteral("is a folder, not a regular file");
      continue;
    }
    struct stat st {};
    if (::fstatat(w.folder.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (!last) {
        w.error = errno;
      } else if (errno == ENOENT) {
        // Nothing there: a new file, unless a link led here.
        w.name = name;
        if (lastIsLinkTarget) w.refusal = QStringLiteral("is a link to nothing, not a regular file");
      } else {
        w.error = errno;
      }
      return w;
    }
    const QByteArray here = shown + '/' + name;
    if (S_ISLNK(st.st_mode)) {
      if (++links > kMaxLinks) {
        w.refusal = QStringLiteral("is a chain of too many links");
        return w;
      }
      if (!FollowLink(w, st, name, here, here == start, rest, shown)) return w;
      lastIsLinkTarget = last || lastIsLinkTarget;
      if (rest.empty()) w.refusal = QStringLiteral("is a folder, not a regular file");
      continue;
    }
    if (last) {
      w.name = name;
      if (!S_ISREG(st.st_mode)) w.refusal = QStringLiteral("is %1, not a regular file").arg(KindOf(st.st_mode));
      return w;
    }
    if (!S_ISDIR(st.st_mode)) {
      w.error = ENOTDIR;
      return w;
    }
    w.folder = OpenFolderAt(w.folder.get(), name.constData());
    if (!w.folder.valid()) {
      w.error = errno;
      return w;
    }
    shown = here;
  }
  if (w.refusal.isEmpty() && w.name.isEmpty()) w.refusal = QStringLiteral("is a folder, not a regular file");
  return w;
}

}  // namespace

QString TargetFileRefusal(const QString& path) {
  // A folder on the way that is missing or cannot be searched is for the write to report.
  return WalkTarget(path).refusal;
}

TTargetFile::TTargetFile(const QString& Path) : FPath(Path) {
  TTargetWalk w = WalkTarget(Path);
  if (!w.refusal.isEmpty()) throw EQelIoError(("it " + w.refusal).toStdString());
  if (w.error != 0) Fail("cannot reach its folder", w.error);
  FFolder = std::move(w.folder);
  FName = std::move(w.name);
  for (int tries = 0; !FFile.valid(); ++tries) {
    FTempName = FName + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
    FFile = UniqueFd(
        ::openat(FFolder.get(), FTempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!FFile.valid() && (errno != EEXIST || tries == 100)) {
      FTempName.clear();
      Fail("cannot create a file beside it", errno);
    }
  }
}

TTargetFile::~TTargetFile() {
  if (!FTempName.isEmpty()) ::unlinkat(FFolder.get(), FTempName.constData(), 0);
}

void TTargetFile::Write(const char* Data, int64_t Size) {
  errno = 0;
  if (!fenwix::platform::WriteAll(FFile.get(), Data, static_cast<std::size_t>(Size)))
    Fail(nullptr, errno != 0 ? errno : ENOSPC);
}

void TTargetFile::Commit() {
  struct stat old {};
  if (::fstatat(FFolder.get(), FName.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode))
    ::fchmod(FFile.get(), old.st_mode & 07777);
  if (::fsync(FFile.get()) != 0) Fail(nullptr, errno);
  if (::close(FFile.release()) != 0) Fail(nullptr, errno);
  // The rename replaces the name itself: a link put there meanwhile is not followed.
  if (::renameat(FFolder.get(), FTempName.constData(), FFolder.get(), FName.constData()) != 0)
    Fail("cannot put it in place", errno);
  FTempName.clear();
}

void TTargetFile::Fail(const char* What, int Error) const {
  throw EQelIoError(What ? std::string(What) + ": " + std::strerror(Error) : std::string(std::strerror(Error)));
}
