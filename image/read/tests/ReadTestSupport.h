#pragma once
// Helpers of the reader tests: outside tools run without a shell, images loaded, the
// imported tree flattened to media paths.

#include <QString>
#include <QStringList>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "image/read/ImportedTree.h"
#include "tests/support/RunTool.h"

namespace readtest {

using fenwix::test::RunTool;
// Outside tools run in UTC with a UTF-8 locale: the dates and names they write and
// list are the same on every machine.
inline const auto kUtcTool = fenwix::test::ToolOptions().Env("TZ", "UTC").Env("LC_ALL", "C.UTF-8").TimeoutMs(60000);

struct TFlatFile {
  std::int64_t Size = 0;
  const TImportedFile* File = nullptr;
};

// "DOCS/OLD/a.txt" -> file; folders as "DOCS/" with no file.
inline void Flatten(const TImportedDir& dir, const QString& prefix, std::map<QString, TFlatFile>& out) {
  for (const auto& f : dir.Files) out[prefix + f.Name] = {f.Size, &f};
  for (const auto& d : dir.Dirs) {
    out[prefix + d->Name + "/"] = {};
    Flatten(*d, prefix + d->Name + "/", out);
  }
}

inline std::string FileBytes(const std::vector<std::uint8_t>& image, const TImportedFile& f) {
  std::string bytes;
  for (const auto& frag : f.Fragments) {
    const std::size_t at = std::size_t{frag.LBA} * 2048;
    if (at + static_cast<std::size_t>(frag.Len) > image.size()) return "<outside the image>";
    bytes.append(reinterpret_cast<const char*>(image.data() + at), static_cast<std::size_t>(frag.Len));
  }
  return bytes;
}

}  // namespace readtest
