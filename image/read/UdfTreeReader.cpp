/*
 * Walks a UDF volume from its root folder and fills the imported tree with folders, files, times
 * and extents. ReadDir loads a folder's entry and data and hands the identifiers to
 * WalkIdentifiers, which calls ReadDir again for subfolders and ReadFile for files. The log, entry
 * budget and folder counter live in the shared read state, while the set of visited sectors
 * belongs to one walk. A failure in a subfolder is logged and remembered, and its siblings are
 * still read.
 */
#include "image/read/UdfTreeReader.h"

#include <exception>
#include <set>

#include "image/iso/IsoBytes.h"
#include "image/read/UdfAllocation.h"
#include "image/udf/UdfFileEntry.h"
#include "image/udf/UdfPrimitives.h"

namespace {

using Bytes = std::span<const std::uint8_t>;

// File identifier descriptor fields (ECMA-167 4/14.4) and characteristics bits.
constexpr std::size_t kFidFixed = 38;
constexpr std::uint8_t kFidDirectory = 2, kFidDeleted = 4, kFidParent = 8;

class TUdfWalk {
 public:
  TUdfWalk(TFsReadState& state, const TScannedUdfVolume& udf) : FState(state), FUdf(udf) {}

  bool ReadDir(TImportedDir& dir, std::uint16_t ref, std::uint32_t block, int depth) {
    // The root has depth 0, so folders down to kMaxDepth are read. One level further, the folder
    // is already in the tree, added by its parent, but stays empty.
    if (depth > TFsReadState::kMaxDepth) return Fail(QStringLiteral("UDF folders nested too deep"));
    const auto lba = UdfBlockToLba(FUdf, ref, block, false);
    if (!lba) return Fail(QStringLiteral("UDF folder entry outside the volume"));
    // The sector is noted before anything below it is read, so a folder that points back at an
    // ancestor ends here instead of recursing.
    if (!FVisited.insert(*lba).second)
      return Fail(QStringLiteral("UDF folder at sector %1 is reached twice").arg(*lba));
    std::vector<std::uint8_t> entry;
    if (!FState.Src.Read(*lba, 1, entry))
      return Fail(QStringLiteral("UDF folder entry at sector %1 unreadable").arg(*lba));
    const auto alloc = ReadUdfAllocation(entry, ref);
    if (!alloc) return Fail(QStringLiteral("No UDF file entry at sector %1").arg(*lba));
    // Without readable times the folder keeps what it came with: for a subfolder, the parent's
    // times given to AddDir.
    if (const auto times = Times(entry)) dir.Times = *times;
    std::vector<std::uint8_t> fids;
    if (!ReadData(*alloc, fids)) return Fail(QStringLiteral("UDF folder data of sector %1 unreadable").arg(*lba));
    return WalkIdentifiers(dir, fids, depth);
  }

 private:
  bool Fail(const QString& why) {
    FState.Log << why;
    return false;
  }

  // An exception from the parser costs only the times; the folder or file itself is still taken.
  static std::optional<TOn_Media_File_Time> Times(Bytes entry) {
    try {
      if (const auto info = ParseUdfFileEntry(entry)) return info->Times;
    } catch (const std::exception&) {
    }
    return std::nullopt;
  }

  // A folder's identifiers: embedded, or the recorded extents up to its length.
  bool ReadData(const TUdfAllocation& a, std::vector<std::uint8_t>& out) {
    if (a.Embedded) {
      out = a.EmbeddedData;
      return true;
    }
    // Checked before any extent is read, so a claimed length cannot make the buffer grow past the
    // limit.
    if (a.InformationLength > TFsReadState::kMaxDirectoryBytes) return false;
    const auto want = static_cast<std::size_t>(a.InformationLength);
    std::vector<std::uint8_t> part;
    for (const TUdfExtentRef& e : a.Extents) {
      if (out.size() >= want) break;
      const auto lba = UdfBlockToLba(FUdf, e.PartitionRef, e.Block, false);
      if (!lba || !FState.Src.Read(*lba, SectorCount(e.Length), part)) return false;
      // Reads are whole sectors, so the surplus is cut: with 3000 bytes wanted and two extents of
      // 2048, the first gives 2048 and the second 952.
      const std::size_t take = std::min<std::size_t>({e.Length, part.size(), want - out.size()});
      out.insert(out.end(), part.begin(), part.begin() + static_cast<std::ptrdiff_t>(take));
    }
    // Extents that end early make the read fail, which also covers a descriptor list that was cut
    // short.
    return out.size() >= want;
  }

  bool WalkIdentifiers(TImportedDir& dir, Bytes b, int depth) {
    bool ok = true;
    for (std::size_t at = 0; at + kFidFixed <= b.size();) {
      // Another tag ends the list without counting as a failure.
      if (GetLittleEndian16(b.subspan(at)) != kUdfTagFileIdentifier) break;
      const std::uint8_t characteristics = b[at + 18];
      const std::size_t nameLength = b[at + 19];
      const std::size_t useLength = GetLittleEndian16(b.subspan(at + 36));
      const std::size_t length = kFidFixed + useLength + nameLength;
      if (at + length > b.size()) {
        ok = Fail(QStringLiteral("UDF file identifier passes its folder's data"));
        break;
      }
      const std::uint32_t icbBlock = GetLittleEndian32(b.subspan(at + 24));
      const std::uint16_t icbRef = GetLittleEndian16(b.subspan(at + 28));
      const QString name = ReadCompressedName(b.subspan(at + kFidFixed + useLength), nameLength);
      // Descriptors are padded to 4 bytes: 38 + 0 + 11 = 49 moves on by 52. This has to happen
      // before the tests below, because their continue would otherwise loop on the same
      // descriptor.
      at += (length + 3) & ~std::size_t{3};
      if ((characteristics & (kFidParent | kFidDeleted)) || name.isEmpty()) continue;
      if (!FState.TakeEntry()) return false;
      if (characteristics & kFidDirectory) {
        if (!TakeFolder(name)) continue;
        TImportedDir* sub = dir.FindDir(name);
        // A second folder of the same name is merged into the first and takes no new number.
        if (!sub) sub = &dir.AddDir(name, dir.Times, ++FState.DirCounter);
        if (!ReadDir(*sub, icbRef, icbBlock, depth + 1)) ok = false;
      } else {
        if (FState.Options.OnlyVideoDvdFiles && !FState.Options.OnlyVideoDvdFiles(name)) continue;
        dir.Files.push_back(ReadFile(name, icbRef, icbBlock));
      }
    }
    return ok;
  }

  bool TakeFolder(const QString& name) const {
    return !FState.Options.OnlyVideoDvdFiles || name.compare(QLatin1String("VIDEO_TS"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("AUDIO_TS"), Qt::CaseInsensitive) == 0;
  }

  // A file whose entry cannot be read is kept with length 0 and no extents.
  TImportedFile ReadFile(const QString& name, std::uint16_t ref, std::uint32_t block) {
    TImportedFile f;
    f.Name = name;
    std::vector<std::uint8_t> entry;
    const auto lba = UdfBlockToLba(FUdf, ref, block, false);
    if (!lba || !FState.Src.Read(*lba, 1, entry)) {
      FState.Log << QStringLiteral("UDF file entry of \"%1\" unreadable").arg(name);
      return f;
    }
    const auto alloc = ReadUdfAllocation(entry, ref);
    if (!alloc) {
      FState.Log << QStringLiteral("No UDF file entry for \"%1\"").arg(name);
      return f;
    }
    if (const auto times = Times(entry)) f.Times = *times;
    if (alloc->Truncated) FState.Log << QStringLiteral("UDF file \"%1\": allocation not fully read").arg(name);
    if (alloc->Embedded) {
      f.EmbeddedData = alloc->EmbeddedData;
      f.Size = static_cast<std::int64_t>(f.EmbeddedData.size());
      return f;
    }
    // The size is the recorded length, not the sum of the extents, so it stays the same when an
    // extent is dropped below.
    f.Size = alloc->InformationLength;
    for (const TUdfExtentRef& e : alloc->Extents) {
      const auto at = UdfBlockToLba(FUdf, e.PartitionRef, e.Block, true);
      if (!at) {
        FState.Log << QStringLiteral("UDF file \"%1\" has an extent outside the volume").arg(name);
        continue;
      }
      f.Fragments.push_back({*at, SectorCount(e.Length), e.Length});
    }
    return f;
  }

  // Both references must outlive the walk.
  TFsReadState& FState;
  const TScannedUdfVolume& FUdf;
  std::set<std::uint32_t> FVisited;
};

}  // namespace

bool ReadUdfRootDir(TFsReadState& state, const TScannedUdfVolume& udf, TImportedDir& root) {
  if (!udf.Readable()) return false;
  // The root takes number 1 itself; subfolders get theirs from the shared counter.
  root.OnMediaDirIndex = 1;
  return TUdfWalk(state, udf).ReadDir(root, udf.RootIcbPartitionRef, udf.RootIcbBlock, 0);
}
