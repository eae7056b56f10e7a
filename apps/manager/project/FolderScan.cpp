// A folder's side of adding disk folders: the listing of a folder as the system holds
// it, and the reason each entry that is not added gets in SkippedFiles.
#include <QFile>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "apps/manager/project/FenwixProject.h"
#include "foundation/log/Log.h"

namespace {

namespace fs = std::filesystem;

struct TListedName {
  QByteArray native;  // the name's bytes
  QString shown;      // decoded; a byte that is not UTF-8 reads U+FFFD
};

// The names of a folder in name order; none when it cannot be listed.
std::optional<std::vector<TListedName>> ListNames(const QByteArray& folder) {
  std::error_code ec;
  fs::directory_iterator it(fs::path(folder.toStdString()), ec);
  if (ec) return std::nullopt;
  std::vector<TListedName> names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::nullopt;
    const std::string name = it->path().filename().native();
    const QByteArray bytes(name.data(), static_cast<qsizetype>(name.size()));
    names.push_back({bytes, QFile::decodeName(bytes)});
  }
  if (ec) return std::nullopt;
  std::sort(names.begin(), names.end(), [](const TListedName& a, const TListedName& b) {
    return a.shown != b.shown ? a.shown < b.shown : a.native < b.native;
  });
  return names;
}

QByteArray Joined(const QByteArray& folder, const QByteArray& name) {
  return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

}  // namespace

void TManagerFolderEntry::ScanFolder(const QByteArray& native) {
  const auto names = ListNames(native);
  if (!names) {
    Skip(QFile::decodeName(native), "Folder cannot be read");
    return;
  }
  for (const TListedName& name : *names) {
    if (Project()->Abort_Query) return;
    const QByteArray path = Joined(native, name.native);
    if (!ScanEntry(path, QFile::decodeName(path), name.shown)) return;
  }
}

bool TManagerFolderEntry::ScanEntry(const QByteArray& native, const QString& shown, const QString& name) {
  TFenwixProject& p = *Project();
  TFindData fd;
  if (!FindDataOfNativePath(native, name, fd)) {
    Skip(shown, "File cannot be read");
    return true;
  }
  if (QFile::encodeName(shown) != native)
    AddToLog(LK_WARNING, QStringLiteral("The name of \"%1\" is not valid UTF-8: each byte that cannot be decoded is "
                                        "written as U+FFFD in Joliet and UDF")
                             .arg(shown));
  if (fd.attributes & FILE_ATTRIBUTE_DIRECTORY) {
    // A link to a folder could lead back up the tree: it is not followed.
    if (fd.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      Skip(shown, "Link to a folder not followed");
      return true;
    }
    // Counted before its own scan, so that a stop asked for during a deep scan is seen.
    ++p.ScannedFolders;
    if (!p.DoProgress(this, Sc_FileScanProgress)) return false;
    CreateFromShell(shown, native, fd);
    return true;
  }
  TManagerFolderEntry& fileTarget = p.ProjectMode() == PROJECT_KIND_AUDIOCD ? p.RootDir() : *this;
  fileTarget.AddDiskFile(shown, native, &fd, fd.size, {});
  return true;
}

const char* TManagerFolderEntry::RefusalOfDiskFile(const QByteArray& native) const {
  std::error_code ec;
  const fs::path path(native.toStdString());
  const fs::file_type type = fs::status(path, ec).type();
  if (type == fs::file_type::regular || type == fs::file_type::directory) return nullptr;
  if (type == fs::file_type::not_found) {
    std::error_code linkError;
    return fs::is_symlink(fs::symlink_status(path, linkError)) ? "Link to a missing file" : nullptr;
  }
  // A path the status call cannot reach (longer than the system takes) is opened the
  // long way later.
  if (ec) return nullptr;
  // Reading a pipe would wait for a writer forever; no disc holds a device or a socket.
  return Project()->IncludeSystem() ? "Pipe, socket or device: no disc can hold it"
                                    : "System file skipped regarding settings";
}
