#include "foundation/system/DriveRoot.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include "platform/drives/DriveLetterTable.h"

namespace {

// The table is scanned again on every question: drives come and go.
fenwix::platform::DriveLetterTable& RescannedTable() {
  static fenwix::platform::DriveLetterTable table;
  table.Rescan();
  return table;
}

std::optional<fenwix::platform::DriveLetterEntry> PresentDrive(QChar letter) {
  if (letter.unicode() > 0x7F || !letter.isLetter()) return std::nullopt;
  auto entry = RescannedTable().FindByLetter(static_cast<char>(letter.toUpper().unicode()));
  if (!entry || !entry->present) return std::nullopt;
  return entry;
}

// /proc/self/mounts writes blanks and other bytes of its fields as octal escapes.
QByteArray Unescape(const QByteArray& field) {
  QByteArray out;
  for (qsizetype i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      bool ok = false;
      const int code = field.mid(i + 1, 3).toInt(&ok, 8);
      if (ok) {
        out += static_cast<char>(code);
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

std::optional<QString> MountPointOf(const QString& device) {
  QFile mounts(QStringLiteral("/proc/self/mounts"));
  if (!mounts.open(QIODevice::ReadOnly)) return std::nullopt;
  const QString wanted = QFileInfo(device).canonicalFilePath();
  for (const QByteArray& line : mounts.readAll().split('\n')) {
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() < 2) continue;
    const QString source = QFile::decodeName(Unescape(fields[0]));
    if (source == device || (!wanted.isEmpty() && QFileInfo(source).canonicalFilePath() == wanted)) {
      return QFile::decodeName(Unescape(fields[1]));
    }
  }
  return std::nullopt;
}

}  // namespace

bool StartsWithDriveLetter(const QString& text) {
  return text.size() >= 2 && text.at(1) == QLatin1Char(':') && text.at(0).isLetter();
}

std::optional<QString> DriveRootFolder(QChar letter) {
  const auto entry = PresentDrive(letter);
  // A virtual recorder's disc is an image, not a mounted file system.
  if (!entry || entry->isVirtual) return std::nullopt;
  return MountPointOf(QString::fromStdString(entry->devicePath));
}

bool DriveLetterPresent(QChar letter) { return PresentDrive(letter).has_value(); }

QString OpticalDriveLetters() { return QString::fromStdString(RescannedTable().PresentLetters()); }
