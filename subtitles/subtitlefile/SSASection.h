#pragma once
// One section of a SubStation script with a "Format:" line: its column names and the
// rows of its data lines. Column 0, "Format", holds each line's key (Style, Dialogue...).

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "dvd/subtitlestyle/SubtitleColor.h"

class TSSASection {
 public:
  void Clear();
  // The format line first, then data lines; false for a line the section rejects (a
  // rejected data line is kept as far as it was read).
  bool NextLine(const QString& line);
  // A Matroska block line as the only row.
  bool AddBlock(const QString& line);
  // The columns of Matroska blocks.
  void define_mkv_styles();
  int GetFormat(const QString& name) const;

  bool Haveformat() const { return FHaveformat; }
  int Count() const { return static_cast<int>(FRows.size()); }
  // Empty, 0, black or false for an unknown name or a row out of range.
  QString Value(const QString& name, int row) const;
  // "&H" makes the rest hexadecimal; 0 when it does not read.
  int64_t ValueAsInteger(const QString& name, int row) const;
  // &HAABBGGRR with AA = 255 - alpha.
  TColor32 ValueAsColour(const QString& name, int row) const;
  double ValueAsFloat(const QString& name, int row) const;
  bool ValueAsBoolean(const QString& name, int row) const { return ValueAsInteger(name, row) != 0; }
  // "h:mm:ss.cc" (10 characters exactly), else 0.
  int64_t ValueAsMillisecond(const QString& name, int row) const;

 private:
  // Splits fields after the key; true when every column got a value.
  bool SplitFields(const QString& values, QStringList& row) const;

  bool FHaveformat = false;
  QStringList FormatNames;
  std::vector<QStringList> FRows;
};

// A SubStation time "h:mm:ss.cc" in milliseconds; 0 when it does not read.
int64_t SsaTimeToMs(const QString& text);
