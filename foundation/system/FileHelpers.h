#pragma once
// File and folder queries and the special folders the suite stores its files in.
// Paths are native; texts given in the Windows form ("d:\temp\x") are accepted where
// a drive letter or "\" has a meaning, through the drive-letter table.

#include <QString>
#include <cstdint>

// Shell folder ids the suite asks for.
constexpr int CSIDL_FONTS = 20;
constexpr int CSIDL_APPDATA = 26;         // per-user application data
constexpr int CSIDL_LOCAL_APPDATA = 28;   // per-user local application data
constexpr int CSIDL_COMMON_APPDATA = 35;  // all-users application data (private per user here)

// The size of the file's directory entry; 0 when there is none.
int64_t GetFileSize64(const QString& name);

// The bytes free to the caller on the volume of path (the current folder for an
// empty path; "x:..." asks for the root of drive x); 0 when that cannot be read.
int64_t GetDiskFreeBytes(const QString& path);

// 0 identical; 1 file1 is a proper prefix of file2; 2 file2 a proper prefix of file1;
// 3 the contents differ within the shorter length, or a file cannot be read.
int CompareFileContents(const QString& file1, const QString& file2);

// name relative to folder when it begins with folder (case ignored), else name; both
// texts with "\" turned into "/", as paths are native here.
QString MakeRelativeFileName(const QString& folder, const QString& name);

// folder + name, where an existing file whose name differs from name only in case is
// taken in its place (folder + name when none matches). folder is empty or ends in a
// delimiter.
QString FindFileNoCase(const QString& folder, const QString& name);

// Creates folder with its parents and proves that files can be written in it.
bool ForceWritableDirectory(const QString& folder);

// Drive letters "A"-"Z" in order, of removable or fixed drives and of optical drives.
QString GetLocalDriveLetters();
QString GetCdromDriveLetters();

// The path of a shell folder id (above); empty when it has none here.
QString GetSpecialFolderPath(int id);
QString GetAppDataFolder();
QString GetFontsFolder();
// There is no virtual store here: empty.
QString GetVirtualStoreFolder();
// There is no Windows folder here: empty, and the "system" variable for the system folder.
QString GetWindowsFolder();
QString GetSystemFolder();

// The full path of the module holding address (the running program for nullptr).
QString GetModulePath(const void* moduleAddress = nullptr);
