#pragma once
// The folders and files found on a medium, as the readers hand them to the image tree:
// every file is "imported" (its data stays where it is, described by extents).

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/streams/Ranges.h"
#include "image/udf/UdfTypes.h"

struct TImportedFile {
  QString Name;
  TOn_Media_File_Time Times;
  std::int64_t Size = 0;
  Tfile_fragment_Array Fragments;  // absolute sectors of the medium
  std::uint32_t Attributes = 0;    // 2 = hidden
  // UDF data held inside the file entry itself; such a file has no extents to point at.
  std::vector<std::uint8_t> EmbeddedData;
};

struct TImportedDir {
  QString Name;  // empty for the root
  TOn_Media_File_Time Times;
  int OnMediaDirIndex = 0;  // position in the path table (ISO), order of discovery (UDF)
  std::vector<std::unique_ptr<TImportedDir>> Dirs;
  std::vector<TImportedFile> Files;

  // Compared without regard to case, as the tree compares names.
  TImportedDir* FindDir(const QString& name);
  const TImportedFile* FindFile(const QString& name) const;
  TImportedDir& AddDir(const QString& name, const TOn_Media_File_Time& times, int index);
  // Recursive counts; the folder itself is not counted.
  std::int64_t TotalFileCount() const;
  std::int64_t TotalDirCount() const;
};
