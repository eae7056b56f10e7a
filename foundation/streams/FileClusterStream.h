#pragma once
// The files of a TFileCluster as one seekable stream: a position maps to one file and
// an offset in it, and reads and writes run across file borders.
//
// A read that meets a file holding fewer bytes than the cluster expects raises
// EReadError; no byte is ever placed at another position than its own.

#include <memory>

#include "foundation/streams/FileCluster.h"
#include "foundation/streams/Stream.h"

class TFileClusterStream : public TStream {
 public:
  ~TFileClusterStream() override;

  TFileCluster& FileCluster() const { return *FFileCluster; }
  TFileAtom* CurrentFile() const { return FFileCluster->GetAtom(FCurrentFileIndex); }
  int CurrentFileIndex() const { return FCurrentFileIndex; }
  bool Owned() const { return FOwnedCluster != nullptr; }

  int64_t Read(void* Buffer, int64_t Count) override;
  // Bytes beyond the last file's room are not written.
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t GetSize() override { return FSize; }
  // Spreads NewSize over the files by their room; cut to the room of the last.
  void SetSize(int64_t NewSize) override;

 protected:
  // Both register with the cluster; the second owns it.
  explicit TFileClusterStream(TFileCluster& cluster);
  explicit TFileClusterStream(std::unique_ptr<TFileCluster> owned);

  int64_t FSize = 0;

 private:
  void PlaceIn(TFileAtom& atom, int64_t rel);

  TFileCluster* FFileCluster;
  std::unique_ptr<TFileCluster> FOwnedCluster;
  int FCurrentFileIndex = 0;
  int64_t FPosition = 0;
};

// Grows a set of size-limited files (the spanned cache, written VOB files). A new
// stream opens the first file without emptying it and stands at the cluster's end.
class TFileClusterRWStream : public TFileClusterStream {
 public:
  explicit TFileClusterRWStream(TFileCluster& aFileCluster);
  explicit TFileClusterRWStream(std::unique_ptr<TFileCluster> aFileCluster);

 private:
  void Open();
};

// Opens every file at creation and raises EStreamError "File "..." missing or
// modified" when one is missing or its size is not the one the cluster holds.
class TFileClusterReadOnlyStream : public TFileClusterStream {
 public:
  explicit TFileClusterReadOnlyStream(TFileCluster& aFileCluster);
  explicit TFileClusterReadOnlyStream(std::unique_ptr<TFileCluster> aFileCluster);

  int64_t Write(const void*, int64_t) override { return 0; }
  void SetSize(int64_t) override {}

 private:
  void Open();
};
