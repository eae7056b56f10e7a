#pragma once
// The least of a file-system object that a cluster reads through: files that live in
// an image or on a disc rather than in a folder of the machine.

#include <QString>
#include <cstdint>
#include <memory>

#include "foundation/streams/Stream.h"

class IFileEntry {
 public:
  virtual ~IFileEntry() = default;
  virtual QString GetName() = 0;
  virtual int64_t GetSize() = 0;
  // A readable stream over the entry's bytes, owned by the caller; none when it cannot be read.
  virtual std::unique_ptr<TStream> OpenStream() = 0;
};

class IFileFolder {
 public:
  virtual ~IFileFolder() = default;
  // The entry of that name (compared without regard to case), or none.
  virtual std::shared_ptr<IFileEntry> FindEntry(const QString& name) = 0;
};

class IFileSystem {
 public:
  virtual ~IFileSystem() = default;
  // The root with a trailing "/".
  virtual QString GetRootPath() = 0;
  // The folder at a path ("/VIDEO_TS"), or none.
  virtual std::shared_ptr<IFileFolder> FindFolder(const QString& path) = 0;
};
