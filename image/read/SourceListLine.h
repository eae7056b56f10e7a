#pragma once
// The lines of a source list (one source a line: source, TAB, target folder, TAB, new
// name) and where each lands in the image, and the drive class of a source path.
// Media paths are "\"-separated; a source path's leading "/" plays the drive's part.

#include <QString>
#include <optional>

struct TSourceListLine {
  QString Source, Target, NewName;
};

// Empty for a line to skip (no source, or one starting with ";").
std::optional<TSourceListLine> ParseSourceListLine(const QString& text);

// A source "iso<image>inner": the image path and the inner path.
struct TIsoSourcePath {
  QString Image, Inner;
};
std::optional<TIsoSourcePath> SplitIsoSource(const QString& source);

// The media path of a source folder without its drive: "/data/x" and "D:\data\x" give
// "\data\x", a network path "\\srv\x" gives "\srv\x"; the root gives "".
QString SourcePathWithoutDrive(const QString& path);

// The destination folder of a folder line. useFolderName: the list has more than one
// line, or AlwaysUsePathName is set.
QString FolderLineDestination(const TSourceListLine& line, bool preserveSourcePath, bool useFolderName);
// The destination folder of a file line.
QString FileLineDestination(const TSourceListLine& line, bool preserveSourcePath);
// The destination folder of an ISO source line.
QString IsoLineDestination(const TSourceListLine& line, const TIsoSourcePath& iso, bool preserveSourcePath);

enum class TSourceDriveClass { Fixed, Removable, Remote };
// Network file systems are remote; optical file systems (ISO 9660, UDF) removable.
TSourceDriveClass SourceDriveClass(const QString& path);
