/*
 * Opens an ISO image, finds its VIDEO_TS folder and asks the title-set map for a layer break. All
 * of it runs in the constructor; the getters only return the outcome.
 */
#include "image/dvdvideo/LayerBreakInIsofile.h"

#include "foundation/log/Log.h"
#include "foundation/streams/FileCluster.h"
#include "foundation/streams/FileClusterStream.h"
#include "image/dvdvideo/ImageTitlesetReallocator.h"
#include "image/tree/ImageTree.h"

TLayerBreakInIsofile::TLayerBreakInIsofile(const QString& aIsoName, int32_t aMediaSectorSize)
    : FIsoName(aIsoName), FMediaSectorSize(aMediaSectorSize > 0 ? aMediaSectorSize : kDefaultMediaSectors) {
  DetermineLb();
}

void TLayerBreakInIsofile::DetermineLb() {
  try {
    auto stream = TFileCluster::CreateSpannedReaderStream(FIsoName);
    if (!stream) return;
    FIsosize = stream->GetSize();
    TImageTree tree;
    tree.rfs_OnlyVideoDvdFiles = true;
    if (!tree.ReadFileSystem(*stream, 0)) return;
    TDirEntry* videoTs = tree.rootdir().FindAnyDirEntry(QStringLiteral("VIDEO_TS"), true);
    // The early returns leave no break and an empty reason, as the image has no DVD-Video folder
    // to explain.
    if (!videoTs) return;
    TImageTitlesetReallocator map(videoTs, FIsoName);
    map.SetCheckBlockBoundary(true);
    // Both limits are in 2048-byte sectors: bytes / 4096 is half the image, so 8192000 bytes, or
    // 4000 sectors, give 2000.
    FLayerBreakFound = map.GetLayerBreakCandidate(static_cast<uint32_t>(FIsosize / 4096),
                                                  static_cast<uint32_t>(FMediaSectorSize / 2), FLayerBreakLba);
    FNoBreakReason = map.NoBreakReason();
    if (!FNoBreakReason.isEmpty())
      AddToLogFmt(LK_WARNING, QStringLiteral("ISO image gets no layer break: %s"), {FNoBreakReason});
  } catch (const EQelError&) {
    // An image that cannot be read has no layer break.
    FLayerBreakFound = false;
  }
}
