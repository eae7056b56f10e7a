/*
 * Finds which file systems a session holds and where their structures lie. One read of the
 * session's first sectors yields the ISO and Joliet descriptors, the El Torito record and the sign
 * of a UDF volume. If that sign is there, the UDF path follows its chain: anchor, volume
 * descriptor sequence, partition maps, metadata file, file set, root entry. Each step stores in
 * the shared scan result what the next one needs, so the order is fixed. Block addresses are
 * turned into sectors by UdfBlockToLba, which relies on the partition data gathered that way.
 */
#include "image/read/FsDescriptorScan.h"

#include <algorithm>
#include <cstring>

#include "image/iso/IsoBytes.h"
#include "image/iso/IsoVD.h"
#include "image/read/UdfAllocation.h"
#include "image/udf/UdfPrimitives.h"

namespace {

// The first 16 sectors of a session are the system area, which leaves 16 for the descriptors
// behind it.
constexpr std::uint32_t kScanSectors = 32;
// A volume descriptor sequence is 16 sectors by ECMA-167 3/8.4.2 and rarely more; an
// integrity sequence needs only its first descriptor.
constexpr std::uint32_t kMaxSequenceSectors = 64;
constexpr std::uint32_t kMaxIntegritySectors = 64;
constexpr std::uint8_t kUdfFileTypeMetadata = 250, kUdfFileTypeMetadataMirror = 251;

using Bytes = std::span<const std::uint8_t>;

// The length is checked before comparing, so a range too short for the text gives false.
bool Starts(Bytes b, std::size_t at, const char* text) {
  const std::size_t n = std::strlen(text);
  return at + n <= b.size() && std::memcmp(b.data() + at, text, n) == 0;
}

// A UDF descriptor starts with its tag, whose first 16 bits are the identifier.
std::uint16_t Tag(Bytes sector) { return GetLittleEndian16(sector); }

// A dstring (ECMA-167 1/7.2.12): the compressed name, its length in the last byte.
QString DString(Bytes field) {
  // The last byte is the length and not part of the text, so the count stops at size - 1: a
  // 128-byte field claiming 200 gives 127. The field must not be empty.
  const std::size_t used = std::min<std::size_t>(field.back(), field.size() - 1);
  return ReadCompressedName(field, used);
}

// The text getters decode by the descriptor's Joliet state, so that has to be settled before this
// call. Texts arrive with their blank padding.
void CopyIsoFields(TIsoVD& vd, std::uint32_t lba, TScannedIsoVolume& v) {
  v.SystemID = vd.SystemIdentifier();
  v.VolumeId = vd.VolumeIdentifier();
  v.VolumeSetId = vd.VolumeSetId();
  v.PublisherId = vd.PublisherId();
  v.DataPreparerId = vd.DataPreparerId();
  v.ApplicationId = vd.ApplicationId();
  v.CreationDateTime = vd.VolCreationDateTime();
  v.ModificationDateTime = vd.VolModificationDateTime();
  v.ExpirationDateTime = vd.VolExpirationDateTime();
  v.EffectiveDateTime = vd.VolEffectiveDateTime();
  v.TimeBiais = vd.TimeBiais();
  v.VDLba = lba;
  v.LPathTableLba = vd.LPathTableLocation();
  v.MPathTableLba = vd.MPathTableLocation();
  v.PathTablesSize = vd.PathTableSize();
}

void ReadIsoDescriptor(Bytes sector, std::uint32_t lba, TPrecedentSessionScan& scan) {
  TIsoVD vd(std::span<const std::uint8_t, kIsoSectorSize>(sector.data(), kIsoSectorSize));
  const bool joliet = vd.VolumeDescriptorType() == 2 && vd.Joliet();
  // A supplementary descriptor that is not Joliet (an enhanced descriptor, for one)
  // describes names this reader does not take; the primary's parameters stay.
  if (vd.VolumeDescriptorType() == 2 && !joliet) return;
  // A later descriptor of the same kind replaces the fields of an earlier one.
  CopyIsoFields(vd, lba, joliet ? scan.Joliet : scan.Iso);
  // The largest extent any structure claims wins; the UDF partition is merged in the same way
  // later.
  scan.VolumeSize = std::max<std::uint64_t>(scan.VolumeSize, vd.VolumeSpaceSize());
  scan.VolumeFound = true;
}

// Runs over the whole area and does not stop at the ISO terminator, because the UDF recognition
// descriptors follow the ISO set.
void ScanFirstSectors(Bytes area, std::uint32_t start, TPrecedentSessionScan& scan) {
  for (std::uint32_t i = 0; i < area.size() / kFsSectorSize; ++i) {
    const Bytes s = area.subspan(std::size_t{i} * kFsSectorSize, kFsSectorSize);
    const std::uint8_t type = s[0];
    // Type 0 is shared by ISO boot records and the UDF recognition descriptors, so the identifier
    // text decides.
    if (type == 0) {
      if (Starts(s, 1, "CD001") && Starts(s, 7, "EL TORITO SPECIFICATION")) scan.EltoritoLba = start + i;
      // The NSR descriptor comes one sector after the one that opens the recognition area, so the
      // area starts at i - 1: found at i = 20 in a session at 0, it gives 19. At i = 0 there is no
      // sector before it.
      if ((Starts(s, 1, "NSR02") || Starts(s, 1, "NSR03")) && s[6] == 1 && s[7] == 0 && i > 0) {
        scan.Udf.Present = true;
        scan.Udf.BVRSLba = start + i - 1;
      }
    } else if ((type == 1 || type == 2) && Starts(s, 1, "CD001")) {
      ReadIsoDescriptor(s, start + i, scan);
    }
  }
}

// Tries sector 256 of the session, the last sector of the source and the session start, in that
// order. A place that cannot be read or has another tag just leads to the next. On success the
// anchor's sector is left in the caller's buffer.
bool FindAnchor(TSectorSource& src, std::uint32_t start, TPrecedentSessionScan& scan,
                std::vector<std::uint8_t>& sector) {
  std::vector<std::uint32_t> places{start + 256};
  // A count of 0 means the source does not know its size, so there is no last sector to try.
  if (const std::uint64_t held = src.SectorCount(); held > 0 && held - 1 <= UINT32_MAX)
    places.push_back(static_cast<std::uint32_t>(held - 1));
  places.push_back(start);
  for (std::uint32_t at : places) {
    if (src.Read(at, 1, sector) && Tag(sector) == kUdfTagAnchor) {
      scan.Udf.AnchorLba = at;
      return true;
    }
  }
  return false;
}

// The revision is recorded as hexadecimal digits, 0x0201 being 2.01. Numbers not listed count as
// 1.02.
TUDF_Revision RevisionOf(std::uint16_t number) {
  switch (number) {
    case 0x0150: return UDF_150;
    case 0x0200: return UDF_200;
    case 0x0201: return UDF_201;
    case 0x0250: return UDF_250;
    case 0x0260: return UDF_260;
    default: return UDF_102;
  }
}

// Takes the unique id, the counts and the revision from the first integrity descriptor in the
// sequence and ignores those after it. An unreadable sequence leaves the fields as they were.
void ReadIntegrity(TSectorSource& src, std::uint32_t length, TScannedUdfVolume& udf) {
  std::vector<std::uint8_t> seq;
  const std::uint32_t count = std::min(length / kFsSectorSize, kMaxIntegritySectors);
  // A length below one sector still reads one.
  if (!src.Read(udf.LVISLba, std::max<std::uint32_t>(count, 1), seq)) return;
  for (std::size_t at = 0; at + kFsSectorSize <= seq.size(); at += kFsSectorSize) {
    const Bytes d = Bytes(seq).subspan(at, kFsSectorSize);
    if (Tag(d) != kUdfTagIntegrity) continue;
    udf.MaxUniqueId = std::uint64_t{GetLittleEndian32(d.subspan(40))} | std::uint64_t{GetLittleEndian32(d.subspan(44))}
                                                                            << 32;
    const std::uint32_t partitions = GetLittleEndian32(d.subspan(72));
    const std::uint32_t useLength = GetLittleEndian32(d.subspan(76));
    // The implementation use follows the free-space and size tables (3/10.10).
    const std::uint64_t use = 80 + std::uint64_t{partitions} * 8;
    // Both tables have one 4-byte entry per partition. With one partition the implementation use
    // starts at 88, which puts the file count at 120, the directory count at 124 and the revision
    // at 128. The 46 bytes are a 32-byte identifier, two 4-byte counts and three 2-byte revisions.
    // The sum is 64-bit, so a huge partition count fails the test and does not wrap.
    if (useLength >= 46 && use + 46 <= d.size()) {
      udf.FileCount = GetLittleEndian32(d.subspan(use + 32));
      udf.DirCount = GetLittleEndian32(d.subspan(use + 36));
      udf.Revision = RevisionOf(GetLittleEndian16(d.subspan(use + 40)));
    } else {
      udf.Revision = UDF_102;
    }
    return;
  }
}

// Builds the list that partition references index: entry n is the kind of map n.
void ReadPartitionMaps(Bytes d, TScannedUdfVolume& udf) {
  // The maps start at byte 440 of the descriptor, so the table can be no longer than the rest of
  // the sector.
  const std::uint32_t tableLength = std::min<std::uint32_t>(GetLittleEndian32(d.subspan(264)), kFsSectorSize - 440);
  const std::uint32_t count = GetLittleEndian32(d.subspan(268));
  std::size_t at = 440;
  const std::size_t end = 440 + tableLength;
  udf.PartitionMaps.clear();
  for (std::uint32_t i = 0; i < count && at + 2 <= end; ++i) {
    const std::uint8_t type = d[at], length = d[at + 1];
    // A map is at least its type and length bytes. Without this test a length of 0 would keep the
    // loop on the same map.
    if (length < 2 || at + length > end) break;
    TUdfPartitionKind kind = TUdfPartitionKind::Unsupported;
    if (type == 1) {
      kind = TUdfPartitionKind::Physical;
    } else if (type == 2 && length >= 48 && Starts(d, at + 5, "*UDF Metadata Partition")) {
      kind = TUdfPartitionKind::Metadata;
      udf.HasMetadataPartition = true;
      udf.MetaDataFileStart = GetLittleEndian32(d.subspan(at + 40));
      udf.MirrorMetaDataFileStart = GetLittleEndian32(d.subspan(at + 44));
    } else if (type == 2 && Starts(d, at + 5, "*UDF Sparable Partition")) {
      // Sparing only relocates bad packets; an image or a sound disc reads as physical.
      kind = TUdfPartitionKind::Physical;
    }
    // An unsupported map takes its slot too; leaving it out would shift the references of the maps
    // behind it.
    udf.PartitionMaps.push_back(kind);
    at += length;
  }
}

// The file-set descriptor's place: a long_ad's block and partition reference.
struct TFileSetPlace {
  std::uint32_t Block = 0;
  std::uint16_t Ref = 0;
};

// Collects volume facts up to the terminating descriptor or the end of the sequence. When a kind
// occurs twice, the later one overwrites the earlier. fileSet stays empty if there is no logical
// volume descriptor, and the caller takes that as failure.
void WalkSequence(Bytes seq, TSectorSource& src, TPrecedentSessionScan& scan, std::optional<TFileSetPlace>& fileSet) {
  TScannedUdfVolume& udf = scan.Udf;
  for (std::size_t at = 0; at + kFsSectorSize <= seq.size(); at += kFsSectorSize) {
    const Bytes d = seq.subspan(at, kFsSectorSize);
    switch (Tag(d)) {
      case kUdfTagTerminating: return;
      case kUdfTagPrimaryVolume: {
        udf.VolumeSetId = DString(d.subspan(72, 128)).replace(QChar(0), QChar('_'));
        int tz = 0;
        udf.RecordingDateTime = DecodeUdfTimestamp(d.subspan(376, 12), tz);
        udf.TimeBiais = tz;
        break;
      }
      // Writes the same field as the logical volume descriptor, so whichever comes later in the
      // sequence names the volume.
      case kUdfTagImplementationUse: udf.VolumeId = DString(d.subspan(116, 128)); break;
      case kUdfTagPartition:
        udf.PartitionStart = GetLittleEndian32(d.subspan(188));
        udf.PartitionSize = GetLittleEndian32(d.subspan(192));
        // The partition's end, not its size, bounds the volume: start 272 with 1000 blocks gives
        // 1272.
        scan.VolumeSize =
            std::max<std::uint64_t>(scan.VolumeSize, std::uint64_t{udf.PartitionStart} + udf.PartitionSize);
        break;
      case kUdfTagLogicalVolume: {
        udf.VolumeId = DString(d.subspan(84, 128));
        // The long_ad starts at 248 with its length, so the block is at 252 and the partition
        // reference at 256.
        fileSet = TFileSetPlace{GetLittleEndian32(d.subspan(252)), GetLittleEndian16(d.subspan(256))};
        ReadPartitionMaps(d, udf);
        const std::uint32_t integrityLength = GetLittleEndian32(d.subspan(432));
        udf.LVISLba = GetLittleEndian32(d.subspan(436));
        // Location 0 means that no integrity sequence is recorded.
        if (udf.LVISLba != 0) ReadIntegrity(src, integrityLength, udf);
        break;
      }
      default: break;
    }
  }
}

// The metadata file (UDF 2.50 2.2.13): its entry at partition block start gives where
// the metadata partition's blocks lie.
bool ReadMetadataFile(TSectorSource& src, std::uint32_t lba, TScannedUdfVolume& udf) {
  std::vector<std::uint8_t> sector;
  if (!src.Read(lba, 1, sector)) return false;
  const auto a = ReadUdfAllocation(sector, 0);
  // An embedded file keeps its data in the entry itself and so has no extents to map.
  if (!a || (a->FileType != kUdfFileTypeMetadata && a->FileType != kUdfFileTypeMetadataMirror) || a->Embedded)
    return false;
  Tfile_fragment_Array extents;
  std::uint64_t blocks = 0;
  for (const TUdfExtentRef& e : a->Extents) {
    // Extent blocks count from the start of the physical partition. The sum is made in 64 bits to
    // notice a sector number that does not fit 32.
    const std::uint64_t first = std::uint64_t{udf.PartitionStart} + e.Block;
    if (first > UINT32_MAX) return false;
    extents.push_back({static_cast<std::uint32_t>(first), SectorCount(e.Length), e.Length});
    blocks += SectorCount(e.Length);
  }
  if (extents.empty()) return false;
  // Stored only once every extent has passed, so a failed main file leaves nothing behind for the
  // mirror attempt.
  udf.MetaDataFileExtents = std::move(extents);
  // This size counts sectors, not bytes.
  udf.MetaDataFileSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(blocks, UINT32_MAX));
  return true;
}

// Needs the partition start and maps from WalkSequence. The metadata file comes first because a
// file-set place in the metadata partition can be resolved only through its extents.
bool ReadFileSet(TSectorSource& src, const TFileSetPlace& place, TPrecedentSessionScan& scan) {
  TScannedUdfVolume& udf = scan.Udf;
  // The mirror is read only when the main metadata file fails.
  if (udf.HasMetadataPartition && !ReadMetadataFile(src, udf.PartitionStart + udf.MetaDataFileStart, udf) &&
      !ReadMetadataFile(src, udf.PartitionStart + udf.MirrorMetaDataFileStart, udf)) {
    scan.Log << QStringLiteral("UDF metadata file unreadable");
    return false;
  }
  auto lba = UdfBlockToLba(udf, place.Ref, place.Block, false);
  std::vector<std::uint8_t> sector;
  if (!lba || !src.Read(*lba, 1, sector)) {
    scan.Log << QStringLiteral("UDF file set descriptor unreadable");
    return false;
  }
  // A file-set place in the physical partition that holds the metadata file's own entry
  // (an older writer's 2.50 layout): the descriptor is the metadata partition's block 0.
  if (Tag(sector) != kUdfTagFileSet && udf.HasMetadataPartition && place.Ref < udf.PartitionMaps.size() &&
      udf.PartitionMaps[place.Ref] == TUdfPartitionKind::Physical && place.Block == udf.MetaDataFileStart) {
    const auto first = UdfBlockToLba(udf, 1, 0, false);
    // The sector number changes only if the second place really holds a file set, so the message
    // below otherwise names the place first looked at.
    if (first && src.Read(*first, 1, sector) && Tag(sector) == kUdfTagFileSet) lba = first;
  }
  if (Tag(sector) != kUdfTagFileSet) {
    scan.Log << QStringLiteral("UDF file set descriptor not found at sector %1").arg(*lba);
    return false;
  }
  udf.FileSetDescriptorLba = *lba;
  int tz = 0;
  // Replaces the time taken from the primary volume descriptor, whereas the volume name below is
  // filled in only if still empty.
  udf.RecordingDateTime = DecodeUdfTimestamp(Bytes(sector).subspan(16, 12), tz);
  udf.TimeBiais = tz;
  if (udf.VolumeId.isEmpty()) udf.VolumeId = DString(Bytes(sector).subspan(112, 128));
  // The root's long_ad starts at 400, its length first.
  udf.RootIcbBlock = GetLittleEndian32(Bytes(sector).subspan(404));
  udf.RootIcbPartitionRef = GetLittleEndian16(Bytes(sector).subspan(408));
  return true;
}

void ScanUdf(TSectorSource& src, std::uint32_t start, TPrecedentSessionScan& scan) {
  std::vector<std::uint8_t> anchor;
  if (!FindAnchor(src, start, scan, anchor)) {
    scan.Log << QStringLiteral("UDF anchor not found");
    return;
  }
  TScannedUdfVolume& udf = scan.Udf;
  const Bytes a(anchor);
  // The anchor holds two extents, main and reserve, each a byte length followed by a sector
  // number.
  const std::uint32_t mainLength = GetLittleEndian32(a.subspan(16));
  udf.MVDSLba = GetLittleEndian32(a.subspan(20));
  const std::uint32_t reserveLength = GetLittleEndian32(a.subspan(24));
  udf.RVDSLba = GetLittleEndian32(a.subspan(28));
  std::vector<std::uint8_t> seq;
  const auto sectors = [](std::uint32_t bytes) {
    // A length of 0 still reads one sector, and a huge one is held to the limit.
    return std::clamp<std::uint32_t>(bytes / kFsSectorSize, 1, kMaxSequenceSectors);
  };
  // The reserve copy is read only if the main one cannot be; seq then holds whichever was read.
  if (!src.Read(udf.MVDSLba, sectors(mainLength), seq) && !src.Read(udf.RVDSLba, sectors(reserveLength), seq)) {
    scan.Log << QStringLiteral("UDF volume descriptor sequences unreadable");
    return;
  }
  std::optional<TFileSetPlace> fileSet;
  WalkSequence(seq, src, scan, fileSet);
  // A missing or unreadable file set resets the partition start, while Present and the other
  // fields keep what was found.
  if (!fileSet || !ReadFileSet(src, *fileSet, scan)) udf.PartitionStart = 0;
}

}  // namespace

// Translates a block of partition reference ref into a sector number. An unknown reference, an
// unsupported map or a block outside its partition gives nullopt.
std::optional<std::uint32_t> UdfBlockToLba(const TScannedUdfVolume& udf, std::uint16_t ref, std::uint32_t block,
                                           bool wrap) {
  if (ref >= udf.PartitionMaps.size()) return std::nullopt;
  switch (udf.PartitionMaps[ref]) {
    case TUdfPartitionKind::Physical: {
      // Files kept from earlier sessions lie before this session's partition; this
      // builder records them as blocks modulo 2^32, so data extents wrap.
      if (wrap) return udf.PartitionStart + block;
      // A size of 0 means none was recorded, so there is no upper bound to test against.
      if (udf.PartitionSize != 0 && block >= udf.PartitionSize) return std::nullopt;
      const std::uint64_t lba = std::uint64_t{udf.PartitionStart} + block;
      if (lba > UINT32_MAX) return std::nullopt;
      return static_cast<std::uint32_t>(lba);
    }
    case TUdfPartitionKind::Metadata: {
      // Walks the extents, taking off the length of each one passed. With extents of 10 and 20
      // sectors, block 15 is sector 5 of the second. A block past the last extent falls out of the
      // loop.
      std::uint64_t skip = block;
      for (const Tfile_fragment& e : udf.MetaDataFileExtents) {
        if (skip < e.alloc_len) {
          if (e.LBA + skip > UINT32_MAX) return std::nullopt;
          return static_cast<std::uint32_t>(e.LBA + skip);
        }
        skip -= e.alloc_len;
      }
      return std::nullopt;
    }
    case TUdfPartitionKind::Unsupported: return std::nullopt;
  }
  return std::nullopt;
}

// Reads one descriptor at a known sector, with the caller deciding whether it is Joliet. On false
// the volume is left untouched.
bool ReadIsoVolumeDescriptor(TSectorSource& src, std::uint32_t lba, bool joliet, TScannedIsoVolume& volume) {
  std::vector<std::uint8_t> sector;
  if (!src.Read(lba, 1, sector) || !Starts(sector, 1, "CD001")) return false;
  TIsoVD vd(std::span<const std::uint8_t, kIsoSectorSize>(sector.data(), kIsoSectorSize));
  // Has to come before the copy, which decodes the texts by this state.
  vd.SetJoliet(joliet);
  CopyIsoFields(vd, lba, volume);
  return true;
}

// Starts from an empty result, so nothing of an earlier scan survives. True means that an ISO or
// Joliet descriptor was found or the UDF volume is readable; a failed UDF scan alone does not hide
// an ISO volume.
bool CheckFsInPrecedentSession(TSectorSource& src, std::uint32_t start, TPrecedentSessionScan& scan) {
  scan = {};
  // A short image still has its descriptors read: take what the source holds.
  std::uint32_t count = kScanSectors;
  // A source of 20 sectors scanned from 0 gives 20, not 32. A start at or past the end gives 0 and
  // fails below. An unknown size of 0 keeps the full count.
  if (const std::uint64_t held = src.SectorCount(); held > 0)
    count = held > start ? static_cast<std::uint32_t>(std::min<std::uint64_t>(held - start, count)) : 0;
  std::vector<std::uint8_t> area;
  if (count == 0 || !src.Read(start, count, area)) {
    scan.Log << QStringLiteral("Session start unreadable");
    return false;
  }
  ScanFirstSectors(area, start, scan);
  if (scan.Udf.Present) ScanUdf(src, start, scan);
  return scan.VolumeFound || scan.Udf.Readable();
}
