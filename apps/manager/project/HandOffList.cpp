#include "apps/manager/project/HandOffList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>

#include "foundation/system/FileHelpers.h"
#include "platform/ipc/UniqueFd.h"

namespace {

// A failure that set no error still reads as an input/output error, never as success.
QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO)); }

}  // namespace

QString HandOffListFolder() {
  QString folder = GetSpecialFolderPath(CSIDL_COMMON_APPDATA) + QStringLiteral("/Qel");
  ::mkdir(QFile::encodeName(folder).constData(), S_IRWXU);
  return folder;
}

QString WriteHandOffList(const QString& folder, const QString& tag, const QByteArray& bytes, QString& error) {
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    QString name = QStringLiteral("%1/~fxc_fl-%2-%3.fxc")
                       .arg(folder, tag)
                       .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    const QByteArray native = QFile::encodeName(name);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      error = QStringLiteral("cannot create the file list \"%1\": %2").arg(name, ErrnoText(errno));
      return {};
    }
    errno = 0;
    const bool written = fenwix::platform::WriteAll(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
      error =
          QStringLiteral("cannot write the file list \"%1\": %2").arg(name, ErrnoText(written ? errno : writeError));
      ::unlink(native.constData());
      return {};
    }
    return name;
  }
  error = QStringLiteral("cannot create a new file list in \"%1\"").arg(folder);
  return {};
}

bool IsHandOffListName(const QString& fileName) {
  static const QRegularExpression form(QStringLiteral("^~fxc_fl-([A-Za-z]|iso)-[0-9a-f]{16}\\.fxc$"));
  return form.match(fileName).hasMatch();
}

bool IsHandOffListPath(const QString& path) {
  const QFileInfo file(path);
  if (!IsHandOffListName(file.fileName()) || file.isSymLink() || !file.isFile()) return false;
  const QString folder = QFileInfo(HandOffListFolder()).canonicalFilePath();
  return !folder.isEmpty() && QFileInfo(file.absolutePath()).canonicalFilePath() == folder;
}
