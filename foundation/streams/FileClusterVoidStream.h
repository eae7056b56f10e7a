#pragma once
// Counts the bytes written over a cluster and stores none: sizes a cluster's content
// without writing it.

#include <memory>

#include "foundation/streams/FileCluster.h"
#include "foundation/streams/Stream.h"

class TFileClusterVoidStream : public TStream {
 public:
  explicit TFileClusterVoidStream(TFileCluster& aFileCluster);
  explicit TFileClusterVoidStream(std::unique_ptr<TFileCluster> aFileCluster);
  ~TFileClusterVoidStream() override;

  TFileCluster& FileCluster() const { return *FFileCluster; }
  bool Owned() const { return FOwnedCluster != nullptr; }

  // Answers what would be read and leaves Buffer untouched.
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t GetSize() override { return FSize; }
  void SetSize(int64_t NewSize) override { FSize = NewSize < 0 ? 0 : NewSize; }

 private:
  TFileCluster* FFileCluster;
  std::unique_ptr<TFileCluster> FOwnedCluster;
  int64_t FSize = 0;
  int64_t Fposition = 0;
};
