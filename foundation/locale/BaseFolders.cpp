/*
 * Turns a symbolic origin, a folder name and a file name into a full path, and looks up files
 * without regard to case. SpecialPath gets its base from BaseFolder, and the identifier functions
 * translate between origins and their text form through one table. Failure shows as an empty
 * string or nullopt, never as an exception raised here.
 */
#include "foundation/locale/BaseFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <array>

#include "foundation/system/FileHelpers.h"
#include "foundation/system/PathText.h"

namespace {

// The position in this array is the enum value, so both lists must change together and keep the
// same order.
constexpr std::array<const char*, 9> kIdentifiers{
    "SP_NONE",          "SP_EXELOCATION", "SP_MYDOCUMENTS", "SP_COMMONDOCUMENTS", "SP_APPDATA",
    "SP_COMMONAPPDATA", "SP_WINDOWS",     "SP_SYSTEM",      "SP_ABSOLUTE"};

QString BaseFolder(Tspecial_Path origin) {
  switch (origin) {
    case SP_NONE: return QDir::currentPath();
    case SP_EXELOCATION: return ProgramFolder();
    case SP_MYDOCUMENTS: return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty base makes SpecialPath return an empty path.
    case SP_COMMONDOCUMENTS: return {};
    case SP_APPDATA: return GetSpecialFolderPath(CSIDL_APPDATA);
    case SP_COMMONAPPDATA: return GetSpecialFolderPath(CSIDL_COMMON_APPDATA);
    case SP_WINDOWS: return GetWindowsFolder();
    case SP_SYSTEM: return GetSystemFolder();
    case SP_ABSOLUTE: return {};
  }
  // Reached only by a value outside the enum, such as a cast integer.
  return {};
}

}  // namespace

QString SpecialPathIdentifier(Tspecial_Path origin) {
  // A negative value becomes a huge index here, so one comparison covers both ends of the range.
  const auto index = static_cast<size_t>(origin);
  return index < kIdentifiers.size() ? QString::fromLatin1(kIdentifiers[index]) : QString();
}

std::optional<Tspecial_Path> SpecialPathFromIdentifier(const QString& identifier) {
  for (size_t i = 0; i < kIdentifiers.size(); ++i) {
    if (identifier.trimmed().compare(QLatin1String(kIdentifiers[i]), Qt::CaseInsensitive) == 0) {
      return static_cast<Tspecial_Path>(i);
    }
  }
  return std::nullopt;
}

QString SpecialPath(Tspecial_Path origin, const QString& folder, const QString& fileName) {
  QString path = origin == SP_ABSOLUTE ? folder : BaseFolder(origin);
  // A missing base would make the path relative to wherever the program runs.
  if (path.isEmpty()) return {};
  path = IncludeTrailingBackslash(path);
  // With SP_ABSOLUTE the folder already is the base and must not be added twice. For other
  // origins, base "/app", folder "lang" and file "en.txt" give "/app/lang/en.txt".
  if (origin != SP_ABSOLUTE && !folder.isEmpty()) path = IncludeTrailingBackslash(path + folder);
  return path + fileName;
}

QString ProgramFolder() { return QFileInfo(GetModulePath(nullptr)).absolutePath(); }

QString InsertBeforeExtension(const QString& fileName, const QString& text) {
  // "en.txt" with "_old" becomes "en_old.txt"; "a.b.txt" is split at its second dot.
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? fileName + text : fileName.left(dot) + text + fileName.mid(dot);
}

QString JoinPathNoCase(const QString& folder, const QString& name) {
  const QDir dir(folder);
  // An exact match wins, so the folder is listed only when the name as given does not exist.
  if (!name.isEmpty() && !dir.exists(name)) {
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
      if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    }
  }
  // A name without any match is kept as given, so the path of a file yet to be created can be
  // built too.
  return dir.filePath(name);
}

QStringList MatchingFiles(const QString& folder, const QString& pattern) {
  // The converted expression is anchored at both ends: "*.txt" does not match "a.txt.bak".
  const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(pattern),
                                 QRegularExpression::CaseInsensitiveOption);
  QStringList found;
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
    if (match.match(name).hasMatch()) found << QDir(folder).filePath(name);
  }
  return found;
}
