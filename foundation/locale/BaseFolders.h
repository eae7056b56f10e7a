#pragma once
// Base folders of translation and log files, and the path operations built on them.

#include <QString>
#include <QStringList>
#include <optional>

enum Tspecial_Path {
  SP_NONE,         // the current directory
  SP_EXELOCATION,  // the program's folder
  SP_MYDOCUMENTS,
  SP_COMMONDOCUMENTS,
  SP_APPDATA,        // per-user application data
  SP_COMMONAPPDATA,  // all-users application data (private to the user here)
  SP_WINDOWS,
  SP_SYSTEM,
  SP_ABSOLUTE,  // the folder name is a full path
};

// "SP_EXELOCATION" and back (case ignored); none for an unknown identifier.
QString SpecialPathIdentifier(Tspecial_Path origin);
std::optional<Tspecial_Path> SpecialPathFromIdentifier(const QString& identifier);

// The origin's base folder, the folder name and the file name, each joined with one
// delimiter; empty when the origin has no folder here.
QString SpecialPath(Tspecial_Path origin, const QString& folder, const QString& fileName);
// The folder of the running program.
QString ProgramFolder();
// The name with text inserted before its last ".", or appended when it has none.
QString InsertBeforeExtension(const QString& fileName, const QString& text);
// folder/name, where an existing entry whose name differs only in case is taken
// in place of name ("lang" and "Lang" name one folder).
QString JoinPathNoCase(const QString& folder, const QString& name);
// The files of folder whose names match the wildcard pattern without regard to case, sorted.
QStringList MatchingFiles(const QString& folder, const QString& pattern);
