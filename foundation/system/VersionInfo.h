#pragma once
// Version texts of programs, read from the version record every program of the suite
// carries in its own file. A file without a record answers false.

#include <QString>
#include <cstdint>

// The fixed file information in its 52-byte Windows layout.
struct TFixedFileInfo {
  uint32_t dwSignature = 0;  // 0xFEEF04BD
  uint32_t dwStrucVersion = 0;
  uint32_t dwFileVersionMS = 0;
  uint32_t dwFileVersionLS = 0;
  uint32_t dwProductVersionMS = 0;
  uint32_t dwProductVersionLS = 0;
  uint32_t dwFileFlagsMask = 0;
  uint32_t dwFileFlags = 0;
  uint32_t dwFileOS = 0;
  uint32_t dwFileType = 0;
  uint32_t dwFileSubtype = 0;
  uint32_t dwFileDateMS = 0;
  uint32_t dwFileDateLS = 0;
};
static_assert(sizeof(TFixedFileInfo) == 52);

bool GetFixedFileInfo(const QString& file, TFixedFileInfo& info);

// The "FileVersion" text of file (the running program for an empty name).
bool GetFileVersionText(const QString& file, QString& text);
// The same for the module holding address (the running program for nullptr).
bool GetModuleVersionText(const void* moduleAddress, QString& text);
// The version text with "," turned into "." and blanks removed; fallback when none.
QString GetDottedFileVersion(const QString& file, const QString& fallback);
