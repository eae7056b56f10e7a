#pragma once
// One file of a TFileCluster: its name, where it lies in the cluster's logical address
// space, the room it may take there, and the stream the cluster streams open on it.

#include <QString>
#include <cstdint>
#include <memory>

#include "foundation/streams/FileSystem.h"
#include "foundation/streams/Stream.h"

class TFileCluster;

class TFileAtom {
 public:
  explicit TFileAtom(TFileCluster* cluster = nullptr) : FCluster(cluster) {}
  ~TFileAtom();
  TFileAtom(const TFileAtom&) = delete;
  TFileAtom& operator=(const TFileAtom&) = delete;

  // The full name: the stored name, put below the cluster's Path when it is relative.
  QString FileName() const;
  // Outside a cluster stored as given; in a cluster stored relative to its Path.
  void SetFileName(const QString& name);
  const QString& StoredFileName() const { return FFileName; }

  int64_t FileSize() const { return FFileSize; }
  // Also raises MaxFileSize to it and resizes an open stream.
  void SetFileSize(int64_t size);
  int64_t Cluster_offset() const { return FCluster_offset; }
  void SetCluster_offset(int64_t offset) { FCluster_offset = offset; }
  int64_t OriginalSizeLimit() const { return FOriginalSizeLimit; }
  int64_t MaxFileSize() const { return FMaxFileSize; }
  int64_t check_size() const { return Fcheck_size; }
  const std::shared_ptr<IFileEntry>& File() const { return FFile; }

  void AssignTo(TFileAtom& dest) const;
  // Takes the size found now into check_size; true when it equals FileSize.
  bool Check_file();
  // Deletes the file (a symbolic link to a folder is removed as a link). errno is left
  // as the failed call set it.
  bool Delete_File();

  // The stream the cluster streams work on, or none.
  TStream* Stream() const { return Fstream.get(); }
  void CloseStream() { Fstream.reset(); }
  // True when the file opened, its open size is the one its directory entry reports,
  // and it still holds at least FileSize bytes.
  bool OpenForReading();
  // Opens or creates the file (and its folders) for reading and writing.
  bool OpenForWriting();

 private:
  friend class TFileCluster;
  friend class TFileClusterStream;

  TFileCluster* FCluster;
  std::shared_ptr<IFileEntry> FFile;
  QString FFileName;
  int64_t FCluster_offset = 0;
  int64_t FOriginalSizeLimit = 0;
  int64_t FMaxFileSize = 0;
  int64_t FFileSize = 0;
  std::unique_ptr<TStream> Fstream;
  int64_t Fcheck_size = 0;
};
