#pragma once
// File calls that work on paths of any length. Linux has no 260-character limit and
// no "\\?\" form: MakeLongPath is a text function for Windows-style names (a native
// path stays as it is), and every call here also accepts a name already in the long
// form. None of these raises; failures answer false, kInvalidFileHandle, "" or 0 and
// leave errno as the system set it.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <sys/stat.h>

using THandle = int;
constexpr THandle kInvalidFileHandle = -1;

// Wide file calls always work here.
constexpr bool WideCallsWork = true;

// File-mode values of FileOpenLong: access in the low two bits, sharing in bits 4-7.
constexpr int fmOpenRead = 0x0000;
constexpr int fmOpenWrite = 0x0001;
constexpr int fmOpenReadWrite = 0x0002;
constexpr int fmShareExclusive = 0x0010;
constexpr int fmShareDenyWrite = 0x0020;
constexpr int fmShareDenyRead = 0x0030;
constexpr int fmShareDenyNone = 0x0040;

// File attributes as find-first reports them.
constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
constexpr uint32_t FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr uint32_t FILE_ATTRIBUTE_REPARSE_POINT = 0x400;

struct TFindData {
  uint32_t attributes = 0;
  QDateTime creationTime;    // UTC
  QDateTime lastAccessTime;  // UTC
  QDateTime lastWriteTime;   // UTC
  int64_t size = 0;
  QString fileName;           // the name part found
  QString alternateFileName;  // no 8.3 names here: empty
};

// "C:\a" -> "\\?\C:\a", "\\srv\share\a" -> "\\?\UNC\srv\share\a"; relative names,
// names already in the long form and native paths stay as they are.
QString MakeLongPath(const QString& path);

// The native path of a name given in the long form ("\\?\/x" -> "/x").
QString NativeFromLongPath(const QString& path);

// Creates path with all missing parents; true for an empty path.
bool ForceDirectoriesLong(const QString& path);

// Opens an existing file with the access of mode; kInvalidFileHandle for an empty
// name or an invalid mode (access above 2, sharing above 4). Close with FileClose.
THandle FileOpenLong(const QString& name, int mode);
void FileClose(THandle handle);

// Finds name (wildcards "*" and "?" allowed in its last part); true and data filled
// when something was found.
bool FindFirstFileLong(const QString& name, TFindData& data);

// The find data of the file at path, given as the bytes the system knows it by (a name
// that is not valid UTF-8 has no QString that leads back to it); fileName is the name
// to report. False when it cannot be looked up.
bool FindDataOfNativePath(const QByteArray& path, const QString& fileName, TFindData& data);
// The find data from a status already read: st is the target's for a link, the link's
// own when it is dangling.
void FindDataOfStat(const struct stat& st, bool isLink, bool dangling, const QString& fileName, TFindData& data);

int64_t GetFileSizeLong(const QString& name);
// A file that is not a folder.
bool FileExistsLong(const QString& name);
// A folder (a drive root "X:" or "X:\" through the drive-letter table).
bool DirectoryExistsLong(const QString& name);
// There are no short names here: the name itself when it exists, else empty.
QString GetShortPathLong(const QString& name);
bool CopyFileLong(const QString& source, const QString& dest, bool failIfExists);
