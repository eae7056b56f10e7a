#include "foundation/system/TargetFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit

// The kernel's protected_symlinks test for a link with status link in folder.
bool MayFollow(const struct stat& link, const QString& folder) {
  struct stat dir {};
  if (::stat(QFile::encodeName(folder).constData(), &dir) != 0) return false;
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

}  // namespace

QString TargetFileRefusal(const QString& path) {
  QString at = QFileInfo(path).absoluteFilePath();
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(QFile::encodeName(at).constData(), &st) != 0) {
      // Nothing there: a new file, unless a link led here.
      return links == 0 ? QString() : QStringLiteral("is a link to nothing, not a regular file");
    }
    if (S_ISREG(st.st_mode)) return {};
    if (!S_ISLNK(st.st_mode)) return QStringLiteral("is %1, not a regular file").arg(KindOf(st.st_mode));
    const QFileInfo link(at);
    if (links == kMaxLinks) return QStringLiteral("is a chain of too many links");
    if (!MayFollow(st, link.absolutePath()))
      return QStringLiteral("is a link of another user in a folder others can write");
    const QString target = link.symLinkTarget();
    if (target.isEmpty()) return QStringLiteral("is a link that cannot be read");
    at = target;
  }
}
