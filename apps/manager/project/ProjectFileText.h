#pragma once
// The text of a project file or hand-off list: its bytes, its lines and its fields.
// Written in Windows-1252 (the code page the format was made for) when every line fits,
// else in UTF-8 with a byte-order mark; read with either mark (UTF-8, UTF-16) or, with
// none, as Windows-1252. Lines end with CR LF; any of CR, LF or CR LF is read.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

QByteArray EncodeProjectFileText(const QStringList& lines);
QStringList DecodeProjectFileText(const QByteArray& bytes);

// TAB, "|", CR and LF cannot stand in a field: they are written as %09, %7C, %0D and
// %0A; a "%" that would read as one of these (or as %25) is written %25. Readers trim
// fields, so blanks at either end of a field are written as codes too ("%20", "%A0",
// "%u3000"), which read as blanks only there: "My%20File" inside a name stays as it is,
// and a list of the older form reads as before.
QString EscapeListField(const QString& field);
QString UnescapeListField(const QString& field);

// The value of the first line "name=value" whose name equals name without regard to
// case; nothing when no line has it.
std::optional<QString> FindHeaderValue(const QStringList& lines, const QString& name);

struct TFileListLine {
  QString Source, Folder, TargetName;
  int StreamIndex = -1;
  bool StreamIndexValid = true;  // false: the text after "|" is not a number
};
// Nothing for an empty line or one beginning with ";". Fields come unescaped.
std::optional<TFileListLine> ParseFileListLine(const QString& line);

// A list's source as a path: a relative one (also the image of "iso<image>inner") is
// taken in baseFolder; an absolute one, or any with baseFolder empty, as it is.
QString ResolveListSource(const QString& source, const QString& baseFolder);
