#include "foundation/streams/FileClusterStream.h"

#include <algorithm>

TFileClusterStream::TFileClusterStream(TFileCluster& cluster) : FFileCluster(&cluster) { FFileCluster->FStream = this; }

TFileClusterStream::TFileClusterStream(std::unique_ptr<TFileCluster> owned)
    : FFileCluster(owned.get()), FOwnedCluster(std::move(owned)) {
  FFileCluster->FStream = this;
}

TFileClusterStream::~TFileClusterStream() {
  for (auto& atom : FFileCluster->FAtoms) atom->CloseStream();
  if (FFileCluster->FStream == this) FFileCluster->FStream = nullptr;
}

void TFileClusterStream::PlaceIn(TFileAtom& atom, int64_t rel) {
  TStream* file = atom.Stream();
  if (!file) return;
  if (file->GetSize() < rel) file->SetSize(rel);
  FPosition = atom.Cluster_offset() + file->Seek(rel, TSeekOrigin::soBeginning);
}

int64_t TFileClusterStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t pos = 0;
  switch (Origin) {
    case TSeekOrigin::soBeginning: pos = Offset; break;
    case TSeekOrigin::soCurrent:
      if (Offset == 0) return FPosition;
      pos = FPosition + Offset;
      break;
    case TSeekOrigin::soEnd: pos = FSize + Offset; break;
  }
  FPosition = std::clamp<int64_t>(pos, 0, FSize);
  FCurrentFileIndex = -1;
  const int count = FFileCluster->Count();
  for (int i = 0; i < count; ++i) {
    TFileAtom& atom = *FFileCluster->GetAtom(i);
    const int64_t rel = FPosition - atom.Cluster_offset();
    // A position on the border of two files belongs to the earlier one.
    if (rel >= 0 && rel <= atom.MaxFileSize()) {
      FCurrentFileIndex = i;
      PlaceIn(atom, rel);
      return FPosition;
    }
  }
  if (count > 0) {
    FCurrentFileIndex = count - 1;
    TFileAtom& atom = *FFileCluster->GetAtom(FCurrentFileIndex);
    int64_t rel = FPosition - atom.Cluster_offset();
    if (atom.MaxFileSize() > 0) rel = std::min(rel, atom.MaxFileSize());
    PlaceIn(atom, std::max<int64_t>(rel, 0));
  }
  return FPosition;
}

int64_t TFileClusterStream::Read(void* Buffer, int64_t Count) {
  auto* out = static_cast<char*>(Buffer);
  int64_t total = 0;
  const int count = FFileCluster->Count();
  while (Count > 0 && count > 0 && FCurrentFileIndex >= 0) {
    TFileAtom& atom = *FFileCluster->GetAtom(FCurrentFileIndex);
    const int64_t n = std::min(Count, atom.Cluster_offset() + atom.FileSize() - FPosition);
    int64_t placed = 0;
    if (n > 0) {
      TStream* file = atom.Stream();
      if (!file) break;
      placed = file->Read(out, n);
      FPosition += placed;
      total += placed;
      if (placed != n)
        throw EReadError(
            QStringLiteral("File \"%1\" holds fewer bytes than expected").arg(atom.FileName()).toStdString());
      Count -= n;
    }
    if (Count <= 0 || FCurrentFileIndex == count - 1) break;
    TFileAtom& next = *FFileCluster->GetAtom(FCurrentFileIndex + 1);
    // A file not open, or room left unwritten before the next file, ends the read.
    if (!next.Stream() || next.Cluster_offset() != FPosition) break;
    ++FCurrentFileIndex;
    next.Stream()->Seek(0, TSeekOrigin::soBeginning);
    out += placed;
  }
  return total;
}

int64_t TFileClusterStream::Write(const void* Buffer, int64_t Count) {
  const auto* in = static_cast<const char*>(Buffer);
  int64_t total = 0;
  const int count = FFileCluster->Count();
  while (Count > 0 && FCurrentFileIndex >= 0) {
    TFileAtom& atom = *FFileCluster->GetAtom(FCurrentFileIndex);
    const int64_t n =
        atom.MaxFileSize() == 0 ? Count : std::min(Count, atom.Cluster_offset() + atom.MaxFileSize() - FPosition);
    int64_t put = 0;
    if (n > 0) {
      if (!atom.Stream()) {
        if (!atom.OpenForWriting()) break;
        atom.Stream()->Seek(FPosition - atom.Cluster_offset(), TSeekOrigin::soBeginning);
      }
      put = atom.Stream()->Write(in, n);
      total += put;
      FPosition += put;
      atom.FFileSize = std::max(atom.FFileSize, FPosition - atom.Cluster_offset());
      FSize = std::max(FSize, atom.Cluster_offset() + atom.FFileSize);
      if (put != n) break;
      Count -= n;
    }
    if (Count <= 0 || FCurrentFileIndex == count - 1) break;
    ++FCurrentFileIndex;
    TFileAtom& next = *FFileCluster->GetAtom(FCurrentFileIndex);
    if (next.Stream()) next.Stream()->Seek(0, TSeekOrigin::soBeginning);
    in += put;
  }
  return total;
}

void TFileClusterStream::SetSize(int64_t NewSize) {
  int64_t end = FSize;
  for (auto& atom : FFileCluster->FAtoms) {
    const int64_t wanted = NewSize - atom->Cluster_offset();
    // A file without a limit takes what it is given.
    const int64_t part = atom->MaxFileSize() == 0 ? wanted : std::min(wanted, atom->MaxFileSize());
    if (part > 0) {
      if (!atom->Stream() && !atom->OpenForWriting())
        throw EWriteError(QStringLiteral("File \"%1\" cannot be written").arg(atom->FileName()).toStdString());
      atom->Stream()->SetSize(part);
    } else if (atom->Stream()) {
      atom->Stream()->SetSize(0);
    }
    end = atom->Cluster_offset() + part;
  }
  FSize = std::max<int64_t>(end, 0);
  Seek(std::min(FPosition, FSize), TSeekOrigin::soBeginning);
}

TFileClusterRWStream::TFileClusterRWStream(TFileCluster& aFileCluster) : TFileClusterStream(aFileCluster) { Open(); }

TFileClusterRWStream::TFileClusterRWStream(std::unique_ptr<TFileCluster> aFileCluster)
    : TFileClusterStream(std::move(aFileCluster)) {
  Open();
}

void TFileClusterRWStream::Open() {
  TFileCluster& cluster = FileCluster();
  if (cluster.Count() == 0) throw EStreamError("A file cluster without files cannot be written");
  FSize = cluster.Size();
  cluster.GetAtom(0)->OpenForWriting();
  Seek(FSize, TSeekOrigin::soBeginning);
}

TFileClusterReadOnlyStream::TFileClusterReadOnlyStream(TFileCluster& aFileCluster) : TFileClusterStream(aFileCluster) {
  Open();
}

TFileClusterReadOnlyStream::TFileClusterReadOnlyStream(std::unique_ptr<TFileCluster> aFileCluster)
    : TFileClusterStream(std::move(aFileCluster)) {
  Open();
}

void TFileClusterReadOnlyStream::Open() {
  TFileCluster& cluster = FileCluster();
  for (int i = 0; i < cluster.Count(); ++i) {
    TFileAtom& atom = *cluster.GetAtom(i);
    if (!atom.OpenForReading())
      throw EStreamError(QStringLiteral("File \"%1\" missing or modified").arg(atom.FileName()).toStdString());
    FSize += atom.FileSize();
  }
  Seek(0, TSeekOrigin::soBeginning);
}
