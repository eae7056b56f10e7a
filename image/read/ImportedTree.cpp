#include "image/read/ImportedTree.h"

TImportedDir* TImportedDir::FindDir(const QString& name) {
  for (auto& d : Dirs)
    if (d->Name.compare(name, Qt::CaseInsensitive) == 0) return d.get();
  return nullptr;
}

const TImportedFile* TImportedDir::FindFile(const QString& name) const {
  for (const auto& f : Files)
    if (f.Name.compare(name, Qt::CaseInsensitive) == 0) return &f;
  return nullptr;
}

TImportedDir& TImportedDir::AddDir(const QString& name, const TOn_Media_File_Time& times, int index) {
  auto dir = std::make_unique<TImportedDir>();
  dir->Name = name;
  dir->Times = times;
  dir->OnMediaDirIndex = index;
  Dirs.push_back(std::move(dir));
  return *Dirs.back();
}

std::int64_t TImportedDir::TotalFileCount() const {
  std::int64_t n = static_cast<std::int64_t>(Files.size());
  for (const auto& d : Dirs) n += d->TotalFileCount();
  return n;
}

std::int64_t TImportedDir::TotalDirCount() const {
  std::int64_t n = static_cast<std::int64_t>(Dirs.size());
  for (const auto& d : Dirs) n += d->TotalDirCount();
  return n;
}
