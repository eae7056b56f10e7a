#include "apps/engine/core/MediaStatEntry.h"

#include <QCryptographicHash>
#include <QFile>
#include <QUrl>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "apps/engine/core/FormPoster.h"
#include "foundation/hashes/HashRMD.h"
#include "foundation/log/Log.h"
#include "foundation/system/Format.h"
#include "platform/registry/Registry.h"

namespace L = media_stat_layout;

namespace {

constexpr int kTransferTimeoutMs = 5000;

void PutText(uint8_t* at, size_t width, const std::string& text) {
  // A fixed-width field, padded by the zeroed record rather than terminated.
  std::memcpy(at, text.data(), std::min(width, text.size()));  // NOLINT(bugprone-not-null-terminated-result)
}

template <class T>
void PutLE(uint8_t* at, T value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof value);
  for (size_t i = 0; i < sizeof value; ++i) at[i] = uint8_t(bits >> (8 * i));
}

QString TimeOfDay(TDateTime t, const char* format) {
  return DateTimeToQDateTime(t).toString(QString::fromLatin1(format));
}

bool WriteWholeRecord(const QString& name, const uint8_t* data, size_t size) {
  const int fd =
      ::open(QFile::encodeName(name).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  bool ok = ::flock(fd, LOCK_EX) == 0;
  size_t done = 0;
  while (ok && done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += size_t(n);
  }
  ::close(fd);
  return ok && done == size;
}

}  // namespace

TMediaStatConfig TMediaStatConfig::Load(const QString& productKey) {
  TMediaStatConfig config;
  try {
    fenwix::platform::Registry reg(fenwix::platform::HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(productKey)) return config;
    config.Host = reg.ReadString(QStringLiteral("Stat_Host")).trimmed();
    config.RecordKey = reg.ReadString(QStringLiteral("Stat_RecordKey")).toLatin1();
    config.RequestKey = reg.ReadString(QStringLiteral("Stat_RequestKey")).toLatin1();
  } catch (const fenwix::platform::ERegistryException&) {
    // No configuration: no network, unkeyed digests.
  }
  return config;
}

void TMediaStatEntry::SetErrorCode(uint8_t Sense, uint8_t Asc, uint8_t Ascq) {
  if (!Msr.ErrorCode.empty()) return;
  Msr.ErrorCode = Format(QStringLiteral("%.2X %.2X %.2X"), {Sense, Asc, Ascq}).toStdString();
}

std::array<uint8_t, L::kSize> TMediaStatEntry::FileRecord() const {
  std::array<uint8_t, L::kSize> r{};
  uint8_t* p = r.data();
  PutLE(p + L::kCtr, Msr.Ctr);
  PutText(p + L::kSoftID, L::kSoftVersion - L::kSoftID, Msr.SoftID);
  PutText(p + L::kSoftVersion, L::kUnitString - L::kSoftVersion, Msr.SoftVersion);
  PutText(p + L::kUnitString, L::kMediaString - L::kUnitString, Msr.UnitString);
  PutText(p + L::kMediaString, L::kMediaHash - L::kMediaString, Msr.MediaString);
  std::memcpy(p + L::kMediaHash, Msr.MediaHash.data(), Msr.MediaHash.size());
  PutLE(p + L::kMediaProfile, Msr.MediaProfile);
  PutLE(p + L::kWriteSpeed, Msr.WriteSpeed);
  PutLE(p + L::kBurnSize, Msr.BurnSize);
  PutLE(p + L::kWrittenSize, Msr.WrittenSize);
  PutLE(p + L::kBurnDate, Msr.BurnDate);
  PutLE(p + L::kCompletionTime, Msr.CompletionTime);
  p[L::kSuccess] = Msr.Success;
  PutText(p + L::kWritingMode, L::kBusType - L::kWritingMode, Msr.WritingMode);
  PutText(p + L::kBusType, L::kErrorCode - L::kBusType, Msr.BusType);
  PutText(p + L::kErrorCode, L::kBurnDvd - L::kErrorCode, Msr.ErrorCode);
  p[L::kBurnDvd] = Msr.BurnDvd ? 255 : 0;
  p[L::kDiscEnd] = uint8_t(Msr.DiscEnd);
  THash_RMD rmd;
  rmd.SetHashSize(128);
  rmd.Init();
  rmd.Update(FConfig.RecordKey.constData(), size_t(FConfig.RecordKey.size()));
  rmd.Update(p, L::kRecordHash);
  rmd.Final(std::span<uint8_t>(p + L::kRecordHash, 16));
  return r;
}

bool TMediaStatEntry::AddToFile(const QString& FileName, const QString& FallbackFileName) const {
  const auto record = FileRecord();
  if (WriteWholeRecord(FileName, record.data(), record.size())) return true;
  return !FallbackFileName.isEmpty() && WriteWholeRecord(FallbackFileName, record.data(), record.size());
}

QString TMediaStatEntry::MediaHashString() const {
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(Msr.MediaHash.data()), 16).toHex().toUpper());
}

QString TMediaStatEntry::UnitPart() const { return QString::fromStdString(Msr.UnitString).left(24); }

QString TMediaStatEntry::FirmwarePart() const { return QString::fromStdString(Msr.UnitString).mid(24, 4); }

QString TMediaStatEntry::BurnDateUtcText() const { return TimeOfDay(LocalToUtc(Msr.BurnDate), "yyyy-MM-dd HH:mm:ss"); }

QString TMediaStatEntry::CompletionTimeText() const { return TimeOfDay(Msr.CompletionTime, "HH:mm:ss"); }

QString TMediaStatEntry::Sign(const QString& text) const {
  QByteArray bytes = FConfig.RequestKey;
  bytes += text.toLatin1();
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

QString TMediaStatEntry::Signature() const {
  const QString text = QString::fromStdString(Msr.SoftID) + QString::fromStdString(Msr.SoftVersion) +
                       QString::fromStdString(Msr.UnitString) + QString::fromStdString(Msr.MediaString) +
                       MediaHashString() + QString::number(Msr.MediaProfile) + QString::number(Msr.WriteSpeed) +
                       QString::number(Msr.BurnSize) + QString::number(Msr.WrittenSize) + BurnDateUtcText() +
                       CompletionTimeText() + QString::number(int8_t(Msr.Success)) +
                       QString::fromStdString(Msr.WritingMode) + QString::fromStdString(Msr.BusType) +
                       QString::fromStdString(Msr.ErrorCode) + (Msr.BurnDvd ? u'1' : u'0');
  return Sign(text);
}

QString TMediaStatEntry::ReadSignature() const {
  return Sign(QString::fromStdString(Msr.UnitString) + QString::fromStdString(Msr.MediaString) + MediaHashString() +
              QString::number(Msr.MediaProfile));
}

bool TMediaStatEntry::Post(const QString& path, const QList<std::pair<QString, QString>>& fields) {
  if (FConfig.Host.isEmpty()) return false;
  const QUrl url(QStringLiteral("http://%1%2").arg(FConfig.Host, path));
  if (!url.isValid()) return false;
  const TFormPoster post = CurrentFormPoster();
  if (!post) return false;
  FWebSendInProgress = true;
  const bool ok = post(url, fields, kTransferTimeoutMs, FWebAnswer);
  FWebSendInProgress = false;
  return ok;
}

void TMediaStatEntry::SubmitToTheWeb() {
  Post(QStringLiteral("/data/mediastat.php"),
       {{QStringLiteral("Sv"), QStringLiteral("2")},
        {QStringLiteral("SoftId"), QString::fromStdString(Msr.SoftID)},
        {QStringLiteral("SoftVersion"), QString::fromStdString(Msr.SoftVersion)},
        {QStringLiteral("UnitString"), UnitPart()},
        {QStringLiteral("Firmware"), FirmwarePart()},
        {QStringLiteral("MediaString"), QString::fromStdString(Msr.MediaString)},
        {QStringLiteral("MediaHash"), MediaHashString()},
        {QStringLiteral("MediaProfile"), QString::number(Msr.MediaProfile)},
        {QStringLiteral("WriteSpeed"), QString::number(Msr.WriteSpeed)},
        {QStringLiteral("BurnSize"), QString::number(Msr.BurnSize)},
        {QStringLiteral("WrittenSize"), QString::number(Msr.WrittenSize)},
        {QStringLiteral("BurnDate"), BurnDateUtcText()},
        {QStringLiteral("CompletionTime"), CompletionTimeText()},
        {QStringLiteral("Success"), QString::number(int8_t(Msr.Success))},
        {QStringLiteral("WritingMode"), QString::fromStdString(Msr.WritingMode)},
        {QStringLiteral("BusType"), QString::fromStdString(Msr.BusType)},
        {QStringLiteral("ErrorCode"), QString::fromStdString(Msr.ErrorCode)},
        {QStringLiteral("BurnDVD"), Msr.BurnDvd ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("KeyString"), Signature()}});
}

bool TMediaStatEntry::GetRealWorldMediaStats(int MediaStatType) {
  return Post(QStringLiteral("/data/getmediarate.php"),
              {{QStringLiteral("Sv"), QStringLiteral("1")},
               {QStringLiteral("MediaStatType"), QString::number(MediaStatType)},
               {QStringLiteral("UnitString"), UnitPart()},
               {QStringLiteral("Firmware"), FirmwarePart()},
               {QStringLiteral("MediaString"), QString::fromStdString(Msr.MediaString)},
               {QStringLiteral("MediaHash"), MediaHashString()},
               {QStringLiteral("MediaProfile"), QString::number(Msr.MediaProfile)},
               {QStringLiteral("KeyString"), ReadSignature()}});
}

void LogSuccessRates(const QByteArray& answer) {
  auto value = [&answer](const char* name) {
    for (const QByteArray& line : answer.split('\n')) {
      const QByteArray l = line.trimmed();
      const qsizetype eq = l.indexOf('=');
      if (eq > 0 && l.left(eq).trimmed() == name) {
        bool ok = false;
        const int v = l.mid(eq + 1).trimmed().toInt(&ok);
        return ok ? v : 0;
      }
    }
    return 0;
  };
  auto rate = [](const char* text, int success, int total) {
    if (total > 0 && total >= success)
      AddToLogFmt(LK_INFO, QString::fromLatin1(text), {double(success) * 100.0 / total, success, total});
  };
  rate("Success rate for this media in this drive: %.2f%% (%d/%d)", value("UnitStringSuccess"),
       value("UnitStringTotal"));
  rate("Overall success rate for this media: %.2f%% (%d/%d)", value("MediaIdSuccess"), value("MediaIdTotal"));
}
