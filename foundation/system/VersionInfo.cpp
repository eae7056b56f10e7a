/*
 * Turns the texts of a version record into numbers or a tidied text. The queries by file get their
 * record through RecordOf, and the module query first resolves its address to a path. Output
 * arguments are written on success alone, so a caller's earlier value survives a false answer.
 */
#include "foundation/system/VersionInfo.h"

#include <QStringList>

#include "foundation/system/FileHelpers.h"
#include "platform/system/VersionRecord.h"

namespace {

// The running program's record is read from its file once.
std::optional<fenwix::platform::VersionRecord> RecordOf(const QString& file) {
  return file.isEmpty() || file == GetModulePath() ? fenwix::platform::OwnVersionRecord()
                                                   : fenwix::platform::ReadVersionRecord(file);
}

// "5.0.0.12" (or "5, 0, 0, 12") as the two 32-bit halves of a fixed version.
bool PackVersion(const QString& text, uint32_t& ms, uint32_t& ls) {
  QString cleaned = text;
  cleaned.replace(QLatin1Char(','), QLatin1Char('.')).remove(QLatin1Char(' '));
  // Empty fields are kept by the split and then fail the number check, so "", "5..1" and "5.0."
  // are refused. Missing trailing fields count as 0: "5.1" gives ms 0x00050001 and ls 0.
  const QStringList fields = cleaned.split(QLatin1Char('.'));
  if (fields.isEmpty() || fields.size() > 4) return false;
  uint32_t parts[4] = {};
  for (qsizetype i = 0; i < fields.size(); ++i) {
    bool ok = false;
    const uint value = fields.at(i).toUInt(&ok);
    // Each field has 16 bits in the packed form; a larger one would spill into its neighbour.
    if (!ok || value > 0xFFFF) return false;
    parts[i] = value;
  }
  ms = (parts[0] << 16) | parts[1];
  ls = (parts[2] << 16) | parts[3];
  return true;
}

}  // namespace

bool GetFixedFileInfo(const QString& file, TFixedFileInfo& info) {
  const auto record = RecordOf(file);
  if (!record) return false;
  TFixedFileInfo fixed;
  if (!PackVersion(record->Value(QStringLiteral("FileVersion")), fixed.dwFileVersionMS, fixed.dwFileVersionLS))
    return false;
  // A product version that is missing or unreadable is no failure: the file version stands in for
  // it.
  if (!PackVersion(record->Value(QStringLiteral("ProductVersion")), fixed.dwProductVersionMS,
                   fixed.dwProductVersionLS)) {
    fixed.dwProductVersionMS = fixed.dwFileVersionMS;
    fixed.dwProductVersionLS = fixed.dwFileVersionLS;
  }
  fixed.dwSignature = 0xFEEF04BD;
  fixed.dwStrucVersion = 0x00010000;
  fixed.dwFileFlagsMask = 0x3F;
  fixed.dwFileType = 1;  // an application
  info = fixed;
  return true;
}

bool GetFileVersionText(const QString& file, QString& text) {
  const auto record = RecordOf(file);
  // Has is asked first, so a missing entry answers false instead of an empty text.
  if (!record || !record->Has(QStringLiteral("FileVersion"))) return false;
  text = record->Value(QStringLiteral("FileVersion"));
  return true;
}

bool GetModuleVersionText(const void* moduleAddress, QString& text) {
  return GetFileVersionText(GetModulePath(moduleAddress), text);
}

QString GetDottedFileVersion(const QString& file, const QString& fallback) {
  QString text;
  if (!GetFileVersionText(file, text)) return fallback;
  return text.replace(QLatin1Char(','), QLatin1Char('.')).remove(QLatin1Char(' '));
}
