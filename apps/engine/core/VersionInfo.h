#pragma once
// The version fields of a program file, from the version record that every program of
// the suite embeds in its binary (platform/system/VersionRecord.h): the fixed file
// information and the strings of its one translation (US English, Unicode). A file
// without a record gives empty texts, zero numbers and InfoLoaded false.

#include <QString>
#include <cstdint>

class TCustomversion_Info {
 public:
  // Reads the running program's record.
  TCustomversion_Info();
  virtual ~TCustomversion_Info() = default;

  // Empties every field.
  void ClearInfos();
  // A string of the record; empty when absent.
  QString GetInfoVersionSubKey(const QString& SubKey);
  // Reads the running program's record.
  void GetProcessInfos();

  const QString& FileName() const { return FFileName; }
  // Clears the fields and reads the new file's record.
  void SetFileName(const QString& value);

  // Every getter reads the record again while it is not loaded.
  int64_t FileSize() { return Load().FFileSize; }
  QString Comments() { return Load().FComments; }
  QString CompanyName() { return Load().FCompanyName; }
  QString FileDescription() { return Load().FFileDescription; }
  uint32_t FileDate() { return Load().FFileDate; }
  uint32_t FileFlags() { return Load().FFileFlags; }
  uint32_t FileFlagsMask() { return Load().FFileFlagsMask; }
  uint32_t FileMajorVersion() { return Load().FFileMajorVersion; }
  uint32_t FileMinorVersion() { return Load().FFileMinorVersion; }
  uint32_t FileOS() { return Load().FFileOS; }
  uint32_t FileType() { return Load().FFileType; }
  uint32_t FileSubtype() { return Load().FFileSubtype; }
  QString FileVersion() { return Load().FFileVersion; }
  double FileVersionFloat() { return Load().FFileVersionFloat; }
  uint32_t FileVersionInt() { return PackVersionText(Load().FFileVersion); }
  QString InternalName() { return Load().FInternalName; }
  uint32_t LanguageCount() { return Load().FLanguageCount; }
  QString LanguageName() { return Load().FLanguageName; }
  QString LegalCopyright() { return Load().FLegalCopyright; }
  QString LegalTrademark() { return Load().FLegalTrademark; }
  QString OriginalFilename() { return Load().FOriginalFilename; }
  uint32_t ProductMajorVersion() { return Load().FProductMajorVersion; }
  uint32_t ProductMinorVersion() { return Load().FProductMinorVersion; }
  QString ProductName() { return Load().FProductName; }
  QString ProductVersion() { return Load().FProductVersion; }
  double ProductVersionFloat() { return Load().FProductVersionFloat; }
  uint32_t TranslationValue() { return Load().FTranslationValue; }
  bool InfoLoaded() { return Load().FInfoLoaded; }

  // "5.0.0.16" as 5.0016: the first "." stays the decimal point, the other dots,
  // commas, blanks and letters go; 0 when nothing reads.
  static double VersionTextToFloat(const QString& text);
  // a.b.c.d in 8, 8, 6 and 10 bits from the top.
  static uint32_t PackVersionText(const QString& text);
  // "StringFileInfo\040904b0\" for language 0x0409 in the low word, code page 0x04B0 high.
  static QString StringTablePath(uint32_t translation);

 private:
  TCustomversion_Info& Load();
  void ReadResource();

  int64_t FFileSize = 0;
  QString FComments, FCompanyName, FFileDescription;
  uint32_t FFileDate = 0, FFileFlags = 0, FFileFlagsMask = 0, FFileMajorVersion = 0, FFileMinorVersion = 0;
  QString FFileName;
  uint32_t FFileOS = 0, FFileType = 0, FFileSubtype = 0;
  QString FFileVersion;
  double FFileVersionFloat = 0;
  QString FInternalName;
  uint32_t FLanguageCount = 0;
  QString FLanguageName, FLegalCopyright, FLegalTrademark, FOriginalFilename;
  uint32_t FProductMajorVersion = 0, FProductMinorVersion = 0;
  QString FProductName, FProductVersion;
  double FProductVersionFloat = 0;
  uint32_t FTranslationValue = 0;
  bool FInfoLoaded = false;
};

// Starts with no file.
class TVersionInfo : public TCustomversion_Info {
 public:
  TVersionInfo();
};
