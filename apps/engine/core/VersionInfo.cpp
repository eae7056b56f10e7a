#include "apps/engine/core/VersionInfo.h"

#include <QFileInfo>

#include "foundation/system/FileHelpers.h"
#include "foundation/system/VersionInfo.h"
#include "platform/system/VersionRecord.h"

namespace {

// The one translation the suite's records carry: US English, Unicode code page.
constexpr uint32_t kTranslation = (0x04B0u << 16) | 0x0409u;

}  // namespace

TCustomversion_Info::TCustomversion_Info() { GetProcessInfos(); }

TVersionInfo::TVersionInfo() { SetFileName(QString()); }

void TCustomversion_Info::GetProcessInfos() { SetFileName(GetModulePath(nullptr).left(512)); }

void TCustomversion_Info::SetFileName(const QString& value) {
  ClearInfos();
  FFileName = value;
  ReadResource();
}

void TCustomversion_Info::ClearInfos() {
  const QString name = FFileName;
  FFileSize = 0;
  FComments = FCompanyName = FFileDescription = FFileVersion = FInternalName = QString();
  FLanguageName = FLegalCopyright = FLegalTrademark = FOriginalFilename = QString();
  FProductName = FProductVersion = QString();
  FFileDate = FFileFlags = FFileFlagsMask = FFileMajorVersion = FFileMinorVersion = 0;
  FFileOS = FFileType = FFileSubtype = FLanguageCount = FTranslationValue = 0;
  FProductMajorVersion = FProductMinorVersion = 0;
  FFileVersionFloat = FProductVersionFloat = 0;
  FInfoLoaded = false;
  FFileName = name;
}

TCustomversion_Info& TCustomversion_Info::Load() {
  if (!FInfoLoaded) ReadResource();
  return *this;
}

QString TCustomversion_Info::GetInfoVersionSubKey(const QString& SubKey) {
  if (FFileName.isEmpty()) return {};
  const auto record = fenwix::platform::ReadVersionRecord(FFileName);
  return record ? record->Value(SubKey) : QString();
}

void TCustomversion_Info::ReadResource() {
  FInfoLoaded = false;
  const QFileInfo file(FFileName);
  if (FFileName.isEmpty() || !file.isFile()) return;
  FFileSize = file.size();
  const auto record = fenwix::platform::ReadVersionRecord(FFileName);
  if (!record) return;

  FTranslationValue = kTranslation;
  FLanguageCount = 1;
  FLanguageName = QStringLiteral("English (United States)");

  TFixedFileInfo fixed;
  const bool haveFixed = GetFixedFileInfo(FFileName, fixed);
  if (haveFixed) {
    FFileMajorVersion = fixed.dwFileVersionMS;
    FFileMinorVersion = fixed.dwFileVersionLS;
    FProductMajorVersion = fixed.dwProductVersionMS;
    FProductMinorVersion = fixed.dwProductVersionLS;
    FFileFlagsMask = fixed.dwFileFlagsMask;
    FFileFlags = fixed.dwFileFlags;
    FFileOS = fixed.dwFileOS;
    FFileType = fixed.dwFileType;
    FFileSubtype = fixed.dwFileSubtype;
    FFileDate = (fixed.dwFileDateLS << 16) | (fixed.dwFileDateMS & 0xFFFF);
  }
  auto text = [&](const char* key) { return record->Value(QString::fromLatin1(key)); };
  FComments = text("Comments");
  FCompanyName = text("CompanyName");
  FFileDescription = text("FileDescription");
  FFileVersion = text("FileVersion").remove(QLatin1Char('(')).remove(QLatin1Char(')'));
  FInternalName = text("InternalName");
  FLegalCopyright = text("LegalCopyright");
  FLegalTrademark = text("LegalTrademarks");
  FOriginalFilename = text("OriginalFilename");
  FProductName = text("ProductName");
  FProductVersion = text("ProductVersion").remove(QLatin1Char('(')).remove(QLatin1Char(')'));
  FFileVersionFloat = VersionTextToFloat(FFileVersion);
  FProductVersionFloat = VersionTextToFloat(FProductVersion);
  FInfoLoaded = haveFixed;
}

double TCustomversion_Info::VersionTextToFloat(const QString& text) {
  if (text.isEmpty()) return 0;
  bool ok = false;
  const double whole = text.trimmed().toDouble(&ok);
  if (ok) return whole;
  QString s = text;
  const qsizetype comma = s.indexOf(QLatin1Char(','));
  if (comma >= 0) s[comma] = QLatin1Char('.');
  const qsizetype point = s.indexOf(QLatin1Char('.'));
  QString digits;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s.at(i);
    if (i == point)
      digits += QLatin1Char('.');
    else if (c != QLatin1Char(' ') && c != QLatin1Char(',') && c != QLatin1Char('.') && !c.isLetter())
      digits += c;
  }
  if (digits.endsWith(QLatin1Char('.'))) digits += QLatin1Char('0');
  const double value = digits.toDouble(&ok);
  return ok ? value : 0;
}

uint32_t TCustomversion_Info::PackVersionText(const QString& text) {
  uint32_t parts[4] = {};
  int field = 0;
  QString digits;
  auto close = [&] {
    if (field < 4) parts[field++] = digits.toUInt();
    digits.clear();
  };
  for (const QChar c : text) {
    if (c == QLatin1Char('.') || c == QLatin1Char(','))
      close();
    else if (c.isDigit())
      digits += c;
  }
  close();
  return ((parts[0] & 0xFF) << 24) | ((parts[1] & 0xFF) << 16) | ((parts[2] & 0x3F) << 10) | (parts[3] & 0x3FF);
}

QString TCustomversion_Info::StringTablePath(uint32_t translation) {
  return QString::asprintf("StringFileInfo\\%.4x%.4x\\", translation & 0xFFFF, translation >> 16);
}
