#pragma once
// Text functions shared by the suite: braced-name templates, extension removal,
// list splitting, subtitle line breaking, GUID and packed-version texts.

#include <QString>
#include <QStringList>
#include <cstdint>

#include "foundation/system/Format.h"

// A GUID in its Windows field layout.
struct TGuid {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  uint8_t D4[8] = {};
};

// From cursor, finds the next open character, steps past it and collects up to the
// next close character (or the end). The cursor ends past the close character when
// there was one. Empty at the end of the text.
QString TextBetween(const QString& text, qsizetype& cursor, QChar open, QChar close);

// "{a,b}x={a} y={b}" with values {"v"} gives "x=v y=". An empty header leaves text as it is.
QString ReplaceBracedNames(const QString& text, const QStringList& values);

// The class library's Trim: blanks and control characters off both ends.
QString TrimControls(const QString& s);

// The text before the last "." (empty for ".profile"); the name unchanged without ".".
QString RemoveExtension(const QString& name);

// "A"-"Z" become "a"-"z"; every other byte unchanged.
constexpr char LowerAsciiChar(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; }

// Empties list, splits a zero-terminated single-byte text at "," and "|", lower-casing
// "A"-"Z" and skipping empty parts; answers the list's count. A null text gives 0.
int SplitLowerCaseList(QStringList& list, const char* text);

// Subtitle line breaking. Both take the next line off the front of text into line.
// A break character is one of breakChars at most U+00FF. Without a break the line is
// cut with a hyphen after at least one character, so a loop until text is empty ends.
void CutTextLineNear(QString& text, const QString& breakChars, int col, QString& line, int maxCol);
void CutTextLineBefore(QString& text, const QString& breakChars, int target, QString& line, int limit);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case.
QString GuidToText(const TGuid& guid);

// Bits 31-24, 23-16, 15-10 and 9-0 in decimal, joined by ".".
QString PackedVersionToText(uint32_t v);

// Formats and writes the text to the debugger output (standard error here).
void DebugTrace(const QString& fmt, std::initializer_list<TFormatArg> args = {});
