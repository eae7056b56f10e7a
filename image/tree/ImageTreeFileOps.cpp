// The tree's side of extraction, verification and comparison: the file-operation
// counters and the progress handler.
#include "image/tree/ImageTree.h"

bool TImageTree::FileOpProgress(const TFileEntry* file, std::int64_t localPos, std::int64_t localMax) {
  bool ok = true;
  if (OnFileOp) OnFileOp(this, file, localPos, localMax, FFileOp_Global_Pos, FFileOp_Global_Max, ok);
  return ok;
}

bool TImageTree::RipToFolder(TStream& MediaStream, const QString& DestFolder) {
  SetFileOpCounters(0, FScannedFilestotalSize);
  return FRootDir->RipToFolder(MediaStream,
                               DestFolder.endsWith(QLatin1Char('/')) ? DestFolder : DestFolder + QLatin1Char('/'));
}

int TImageTree::CompareToFolder(TStream& MediaStream, const QString& CompareFolder, ECompareSettings Settings,
                                QStringList* Report) {
  SetFileOpCounters(0, FScannedFilestotalSize);
  return FRootDir->CompareToFolder(MediaStream, CompareFolder, Settings, Report);
}
