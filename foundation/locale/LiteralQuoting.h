#pragma once
// The literal form of texts in translation files: a quoted text in which a quote is
// doubled and control characters stand outside the quotes as #code, so that a value
// keeps its blanks and line breaks on one INI line ("a" CR LF -> 'a'#13#10').

#include <QString>

QString QuoteLiteral(const QString& text);
// The text a literal stands for. A value that holds no literal at all (a plain
// word) is read as it stands.
QString UnquoteLiteral(const QString& text);
