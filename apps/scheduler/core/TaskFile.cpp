#include "apps/scheduler/core/TaskFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include "foundation/locale/UnicodeIniFile.h"

namespace {

const QString kData = QStringLiteral("Data"), kDestination = QStringLiteral("Destination"),
              kStats = QStringLiteral("Stats");

enum class TEncoding { Utf8, Utf8Bom, Utf16Le, Utf16Be };

TEncoding EncodingOf(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return TEncoding::Utf8Bom;
  if (bytes.startsWith("\xFF\xFE")) return TEncoding::Utf16Le;
  if (bytes.startsWith("\xFE\xFF")) return TEncoding::Utf16Be;
  return TEncoding::Utf8;
}

QString Decode(const QByteArray& bytes) {
  switch (EncodingOf(bytes)) {
    case TEncoding::Utf8Bom: return QString::fromUtf8(bytes.mid(3));
    case TEncoding::Utf16Le: return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    case TEncoding::Utf16Be: return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    case TEncoding::Utf8: break;
  }
  return QString::fromUtf8(bytes);
}

QByteArray Encode(const QString& text, TEncoding encoding) {
  switch (encoding) {
    case TEncoding::Utf8Bom: return "\xEF\xBB\xBF" + text.toUtf8();
    case TEncoding::Utf16Le: return QByteArray("\xFF\xFE") + QStringEncoder(QStringEncoder::Utf16LE).encode(text);
    case TEncoding::Utf16Be: return QByteArray("\xFE\xFF") + QStringEncoder(QStringEncoder::Utf16BE).encode(text);
    case TEncoding::Utf8: break;
  }
  return text.toUtf8();
}

// The encoding of the file there now; UTF-8 for a new one.
TEncoding ExistingEncoding(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? EncodingOf(file.read(3)) : TEncoding::Utf8;
}

std::optional<QByteArray> ReadPrivate(const QString& path, QString& error) {
  if (!IsPrivateFile(path, error)) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = file.errorString();
    return std::nullopt;
  }
  const QByteArray bytes = file.read(TTaskFileReader::kMaxBytes + 1);
  if (bytes.size() > TTaskFileReader::kMaxBytes) {
    error = QStringLiteral("the file is too large for a task");
    return std::nullopt;
  }
  return bytes;
}

bool Replace(const QString& path, const QByteArray& bytes, QString& error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
      file.write(bytes) != bytes.size() || !file.commit()) {
    error = QStringLiteral("cannot write \"%1\": %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

}  // namespace

bool IsPlainItemPath(const QString& path) {
  return !path.isEmpty() &&
         std::none_of(path.begin(), path.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

bool IsPrivateFile(const QString& path, QString& why) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
    why = QStringLiteral("the file does not exist");
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    why = QStringLiteral("not a regular file");
    return false;
  }
  if (st.st_uid != ::getuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
    why = QStringLiteral("other users can change the file");
    return false;
  }
  return true;
}

TTaskFile TTaskFileReader::Parse(const QByteArray& bytes) {
  TUnicodeIniFile ini;
  ini.LoadFromText(Decode(bytes));
  TTaskFile t;
  t.TaskId = ini.ReadString(kData, QStringLiteral("TaskId"));
  t.N = ini.ReadInteger(kData, QStringLiteral("N"), 0);
  // Items past the last present one are not looked for: N may be any number.
  for (int i = 0; i < t.N; ++i) {
    const QString key = QStringLiteral("Item%1").arg(i);
    if (!ini.ValueExists(kData, key)) break;
    t.Items << ini.ReadString(kData, key);
  }
  t.Writer = ini.ReadString(kDestination, QStringLiteral("Writer"), QStringLiteral("*"));
  t.HasSpeed = ini.ValueExists(kDestination, QStringLiteral("Speed"));
  t.Speed = ini.ReadString(kDestination, QStringLiteral("Speed"));
  t.DiscLabel = ini.ReadString(kDestination, QStringLiteral("DiscLabel"), QStringLiteral("BACKUP"));
  t.Multisession = ini.ReadBool(kDestination, QStringLiteral("Multisession"), false);
  t.Nb = ini.ReadInteger(kStats, QStringLiteral("Nb"), 0);
  return t;
}

std::optional<TTaskFile> TTaskFileReader::Read(const QString& path, QString& error) {
  const auto bytes = ReadPrivate(path, error);
  if (!bytes) return std::nullopt;
  return Parse(*bytes);
}

bool TTaskFileWriter::Save(const QString& path, const TTaskFile& task, QString& error) {
  TUnicodeIniFile ini;
  ini.WriteString(kData, QStringLiteral("TaskId"), task.TaskId);
  ini.WriteInteger(kData, QStringLiteral("N"), int(task.Items.size()));
  for (qsizetype i = 0; i < task.Items.size(); ++i)
    ini.WriteString(kData, QStringLiteral("Item%1").arg(i), task.Items[i]);
  ini.WriteString(kDestination, QStringLiteral("Writer"), task.Writer);
  ini.WriteString(kDestination, QStringLiteral("Speed"), task.Speed);
  ini.WriteString(kDestination, QStringLiteral("DiscLabel"), task.DiscLabel);
  ini.WriteBool(kDestination, QStringLiteral("Multisession"), task.Multisession);
  return Replace(path, Encode(ini.ToText(), ExistingEncoding(path)), error);
}

bool TTaskFileWriter::WriteRunCount(const QString& path, int nb, QString& error) {
  const auto bytes = ReadPrivate(path, error);
  if (!bytes) return false;
  TUnicodeIniFile ini;
  ini.LoadFromText(Decode(*bytes));
  ini.WriteInteger(kStats, QStringLiteral("Nb"), nb);
  return Replace(path, Encode(ini.ToText(), EncodingOf(*bytes)), error);
}
