#include "foundation/streams/FileClusterVoidStream.h"

#include <algorithm>

TFileClusterVoidStream::TFileClusterVoidStream(TFileCluster& aFileCluster) : FFileCluster(&aFileCluster) {
  FFileCluster->FStream = this;
}

TFileClusterVoidStream::TFileClusterVoidStream(std::unique_ptr<TFileCluster> aFileCluster)
    : FFileCluster(aFileCluster.get()), FOwnedCluster(std::move(aFileCluster)) {
  FFileCluster->FStream = this;
}

TFileClusterVoidStream::~TFileClusterVoidStream() {
  if (FFileCluster->FStream == this) FFileCluster->FStream = nullptr;
}

int64_t TFileClusterVoidStream::Read(void*, int64_t Count) {
  const int64_t n = std::max<int64_t>(0, std::min(Count, FSize - Fposition));
  Fposition += n;
  return n;
}

int64_t TFileClusterVoidStream::Write(const void*, int64_t Count) {
  if (Count <= 0) return 0;
  Fposition += Count;
  FSize = std::max(FSize, Fposition);
  return Count;
}

int64_t TFileClusterVoidStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t pos = Fposition;
  switch (Origin) {
    case TSeekOrigin::soBeginning: pos = Offset; break;
    case TSeekOrigin::soCurrent: pos = Fposition + Offset; break;
    case TSeekOrigin::soEnd: pos = FSize + Offset; break;
  }
  Fposition = std::min(pos, FSize);
  return Fposition;
}
