/*
 * Writes a file by building a full copy beside it and renaming that over the target, so whoever
 * opens the path finds either the old bytes or the new. The steps depend on their order: create,
 * lock, set the mode, write, sync, rename. The name check at the end knows the temporaries by the
 * suffix that RandomSuffix makes, so the two must change together.
 */
#include "apps/manager/project/ProjectFileSave.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>

#include "platform/ipc/UniqueFd.h"

namespace {

// The text of the error the last failed call left; a failure that set none still
// reads as an input/output error, never as an unknown one.
QString SystemErrorText() { return QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EIO)); }

QString RandomSuffix() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QString suffix;
  for (int i = 0; i < 6; ++i) suffix += QLatin1Char(kChars[QRandomGenerator::global()->bounded(62)]);
  return suffix;
}

}  // namespace

bool SaveFileReplacing(const QString& path, const QByteArray& bytes, QString& error) {
  const QByteArray target = QFile::encodeName(path);
  struct stat old {};
  const bool keepMode = ::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);
  QByteArray temp;
  fenwix::platform::UniqueFd fd;
  // Only a taken name is worth another suffix; any other error, such as a missing folder, ends the
  // attempts at once.
  for (int attempt = 0; attempt < 100 && fd.get() < 0; ++attempt) {
    temp = target + '.' + RandomSuffix().toLatin1();
    fd.reset(::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0 && errno != EEXIST) break;
  }
  if (fd.get() < 0) {
    error = QStringLiteral("cannot create a file beside \"%1\": %2").arg(path, SystemErrorText());
    return false;
  }
  // Held until the descriptor closes, after the rename.
  ::flock(fd.get(), LOCK_EX);
  // Set on the descriptor, since the umask may have cut the mode given to open; 07777 drops the
  // file type bits.
  if (keepMode) ::fchmod(fd.get(), old.st_mode & 07777);
  // Cleared so that a failure that sets no errno does not report an older one.
  errno = 0;
  const bool written =
      fenwix::platform::WriteAll(fd.get(), bytes.constData(), static_cast<std::size_t>(bytes.size())) &&
      ::fsync(fd.get()) == 0 && ::rename(temp.constData(), target.constData()) == 0;
  if (!written) {
    error = QStringLiteral("cannot write \"%1\": %2").arg(path, SystemErrorText());
    ::unlink(temp.constData());
  }
  return written;
}

bool IsProjectSaveTemporaryName(const QString& name) {
  static const QRegularExpression form(QStringLiteral("^.+\\.[fF][xX][cC]\\.[A-Za-z0-9]{6}$"));
  return form.match(name).hasMatch();
}
