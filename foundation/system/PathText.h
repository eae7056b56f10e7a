#pragma once
// The suite's path-text rules. Texts may use "\" (Windows-style names kept in projects
// and settings) or "/" (native paths); both count as delimiters. Where a function adds
// a delimiter it uses the one the text already uses, "/" when it uses none.

#include <QString>

// Empty stays empty; a path ending in a delimiter stays; otherwise one is appended.
QString IncludeTrailingBackslash(const QString& path);
// One final "\" or "/" removed.
QString ExcludeTrailingSlash(const QString& path);
// The text after the last "\", "/" or drive ":" ("X:"; a ":" elsewhere belongs to a name).
QString ExtractFileNamePart(const QString& path);
// The text before the last "\", "/" or drive ":"; with withDelimiter the delimiter is kept
// and a drive "X:" gives its root "X:\".
QString ExtractFileDirPart(const QString& path, bool withDelimiter = false);
// The text from the last "." when no delimiter follows it; without the dot on request.
QString ExtractFileExtPart(const QString& name, bool withoutDot = false);
// The name part without its extension.
QString ExtractFileBaseName(const QString& path);
// name with its extension replaced by ext (appended when it has none).
QString ChangeFileExtPart(const QString& name, const QString& ext);
// path after base when path begins with base (case ignored), else path.
QString MakeRelativePath(const QString& base, const QString& path);
// rel taken against base, with "." and ".." parts folded; ".." never climbs above the
// root or drive. An absolute rel ("D:\q", "\x", "/x") stands on its own.
QString ExpandRelativePath(const QString& base, const QString& rel);

// Replace flags of WideStringReplace.
constexpr int rfReplaceAll = 1;
constexpr int rfIgnoreCase = 2;
QString WideStringReplace(const QString& text, const QString& oldText, const QString& newText, int flags);
