#pragma once
// Helpers of the reader tests: outside tools run without a shell, images loaded, the
// imported tree flattened to media paths.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "image/read/ImportedTree.h"

namespace readtest {

inline QString RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("TZ", "UTC");
  env.insert("LC_ALL", "C.UTF-8");
  p.setProcessEnvironment(env);
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return QString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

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
