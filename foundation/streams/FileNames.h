#pragma once
// Path texts and file queries the streams and clusters need. Paths are native ("/").

#include <QString>
#include <cstdint>
#include <filesystem>

namespace fenwix::streams {

std::filesystem::path ToPath(const QString& name);
// The folder of a name with its trailing "/" ("" for a bare name).
QString ExtractFilePath(const QString& name);
// The folder of a name without a trailing "/" (except for the root).
QString ExtractFileDir(const QString& name);
QString ExtractFileName(const QString& name);
// The extension with its dot ("" when there is none).
QString ExtractFileExt(const QString& name);
QString ChangeFileExt(const QString& name, const QString& ext);
QString IncludeTrailingPathDelimiter(const QString& path);
// Name made relative to Base (a folder with a trailing "/") when it lies below it.
QString MakeRelativeFileName(const QString& Base, const QString& name);

bool FileExists(const QString& name);
// The size of the file's directory entry; 0 when there is none.
int64_t GetFileSize64(const QString& name);
// Folder + a name that may differ in case from the one on disk (the name as given when
// no entry matches). Names the suite expects to find are found regardless of case.
QString FindFileNoCase(const QString& folder, const QString& name);

}  // namespace fenwix::streams
