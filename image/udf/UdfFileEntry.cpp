/*
 * Lays out the two descriptors that make up a UDF directory tree, the identifiers that name an
 * entry and the file entries that hold its times, size and data location, and turns a file entry
 * back into a record. The builder writes the variable parts first, since their lengths go into
 * fixed fields, and the tag last, since its CRC covers bytes already written. The 1.02-2.01 and
 * 2.50/2.60 layouts differ in field offsets, in where the creation time lives and in the
 * allocation descriptors used for files. The parser picks the layout by tag and checks the stored
 * lengths before it slices by them.
 */
#include "image/udf/UdfFileEntry.h"

#include <algorithm>
#include <stdexcept>

#include "image/iso/IsoBytes.h"
#include "image/udf/UdfPrimitives.h"
#include "platform/base/QelError.h"

namespace {

// ICB tag (ECMA-167 4/14.6) at byte 16 of a file entry.
void PutIcbTag(std::span<std::uint8_t> b, std::uint8_t fileType, std::uint16_t flags) {
  // Offsets count from the entry, not from the ICB tag, so tag byte 4 is written at 20. The low
  // three bits of the flags at 34 name the allocation descriptor kind, which ParseUdfFileEntry
  // reads back, so they must agree with what PutExtents wrote.
  PutLittleEndian16(b.subspan(20), 4);  // strategy 4
  PutLittleEndian16(b.subspan(24), 1);  // maximum entries
  b[27] = fileType;
  PutLittleEndian16(b.subspan(34), flags);
}

// Five bits each for other, group and owner. 0x1084 grants read to all three, and 0x14A5 adds
// execute, which on a folder means search.
std::uint32_t Permissions(std::uint8_t fileType) {
  return fileType == kUdfFileTypeFile || fileType == kUdfFileTypeRealTime ? 0x1084 : 0x14A5;
}

// Writes the allocation descriptors at b[at]; answers their total length.
std::size_t PutExtents(std::span<std::uint8_t> b, std::size_t at, bool longAd, std::int64_t length,
                       std::uint32_t firstBlock) {
  // Both kinds begin with a length and a block. The other eight bytes of a long descriptor keep
  // the sector's zeros, so it refers to partition 0.
  const std::size_t size = longAd ? 16 : 8;
  // Rounds up: 3 GiB is three full extents and 6144 bytes more, so four descriptors. A zero length
  // needs none.
  const std::int64_t count = (length + kUdfMaxExtentLength - 1) / kUdfMaxExtentLength;
  // Tested before any descriptor is written. After 164 bytes of attributes a 1.02 entry has 1708
  // bytes left, room for 213 short descriptors.
  if (length < 0 || at + static_cast<std::size_t>(count) * size > b.size())
    throw EQelBadInput("The file is too large for the allocation descriptors of one UDF file entry");
  std::uint32_t block = firstBlock;
  std::size_t pos = at;
  for (std::int64_t rest = length; rest > 0;) {
    const auto extent = static_cast<std::uint32_t>(std::min<std::int64_t>(rest, kUdfMaxExtentLength));
    PutLittleEndian32(b.subspan(pos), extent);
    PutLittleEndian32(b.subspan(pos + 4), block);
    // A full extent is a whole number of sectors (524287), so the next one starts exactly where it
    // ends. Only the last extent can end inside a sector.
    block += SectorCount(extent);
    rest -= extent;
    pos += size;
  }
  return pos - at;
}

// Extended attribute header and attributes of a 1.02 file entry (ECMA-167 4/14.10;
// UDF 3.3.4). Answers the length of the attribute space.
std::size_t PutExtendedAttributes(std::span<std::uint8_t> b, TUDF_Revision revision, std::uint32_t location, bool full,
                                  const TOn_Media_File_Time& times) {
  constexpr std::size_t kEa = 176;
  const std::size_t length = full ? 164 : 56;
  // Both offsets count from the start of the attribute space: 24 bytes of header and 32 of File
  // Times put the first implementation attribute at 56. The second offset, for application
  // attributes, equals the length of the space, as there are none.
  PutLittleEndian32(b.subspan(kEa + 16), 56);
  PutLittleEndian32(b.subspan(kEa + 20), full ? 164 : 56);
  // File Times attribute: the creation time.
  PutLittleEndian32(b.subspan(200), 5);
  b[204] = 1;
  PutLittleEndian32(b.subspan(208), 32);
  PutLittleEndian32(b.subspan(212), 12);
  PutLittleEndian32(b.subspan(216), 1);
  EncodeUdfTimestamp(b.subspan(220), times.Biais, true, times.Creation_time);
  if (full) {
    struct Attribute {
      std::size_t at, length, useLength;
      const char* id;
    };
    // The attributes must touch, because a reader steps from one to the next by length: 176 + 56 =
    // 232, 232 + 52 = 284, and 284 + 56 = 340, the end of the 164-byte space.
    for (const Attribute a : {Attribute{232, 52, 4, "*UDF FreeEASpace"}, Attribute{284, 56, 8, "*UDF DVD CGMS Info"}}) {
      PutLittleEndian32(b.subspan(a.at), 2048);
      b[a.at + 4] = 1;
      PutLittleEndian32(b.subspan(a.at + 8), static_cast<std::uint32_t>(a.length));
      PutLittleEndian32(b.subspan(a.at + 12), static_cast<std::uint32_t>(a.useLength));
      SetRegid(b.subspan(a.at + 16), a.id, revision);
      // The checksum covers the 48 bytes before it, so type, lengths and identifier must be in
      // place by now.
      PutLittleEndian16(b.subspan(a.at + 48), ByteSum16(b.subspan(a.at, 48)));
    }
  }
  // With a length of 24 the CRC covers the eight bytes of the two offsets set above.
  BuildUdfTag(b.subspan(kEa, 24), revision, kUdfTagExtendedAttributeHeader, 24, location);
  return length;
}

// Compares by subtraction, after testing at, so that a large n cannot wrap the sum.
std::span<const std::uint8_t> Need(std::span<const std::uint8_t> d, std::size_t at, std::size_t n) {
  if (at > d.size() || n > d.size() - at) throw EQelBadInput("UDF file entry is cut short");
  return d.subspan(at, n);
}

// Overwrites the zone in t on each call, so the last timestamp read decides Biais.
TDateTime Time(std::span<const std::uint8_t> d, std::size_t at, TOn_Media_File_Time& t) {
  int tz = 0;
  const TDateTime v = DecodeUdfTimestamp(Need(d, at, 12), tz);
  t.Biais = tz;
  return v;
}

// The first time of a File Times attribute (type 5, subtype 1), walking the attributes
// after the header; 0 when there is none. Every step is bounded by the attribute space.
TDateTime FileTimesCreation(std::span<const std::uint8_t> ea, TOn_Media_File_Time& t) {
  std::size_t at = 24;
  while (at + 12 <= ea.size()) {
    const std::uint32_t type = GetLittleEndian32(ea.subspan(at));
    const std::uint8_t subtype = ea[at + 4];
    const std::uint32_t length = GetLittleEndian32(ea.subspan(at + 8));
    // A length of at least 12 makes the walk advance, and one past the space ends it.
    if (length < 12 || length > ea.size() - at) break;
    // The 32 bytes asked for guarantee that the timestamp at 20 to 31 lies inside the attribute.
    if (type == 5 && subtype == 1 && length >= 32 && GetLittleEndian32(ea.subspan(at + 16)) != 0) {
      int tz = 0;
      const TDateTime v = DecodeUdfTimestamp(ea.subspan(at + 20, 12), tz);
      t.Biais = tz;
      return v;
    }
    at += length;
  }
  return 0;
}

}  // namespace

std::size_t BuildUdfFileIdentifier(std::span<std::uint8_t> buf, TUDF_Revision revision, std::uint32_t location,
                                   std::uint32_t uniqueId, std::uint32_t icbBlock, bool isFolder,
                                   const std::optional<QString>& name) {
  std::uint8_t nameBytes[255];
  // 255 bytes at most: 254 one-byte or 127 two-byte characters after the id.
  const std::size_t used = name ? WriteCompressedName(nameBytes, sizeof nameBytes, *name) : 0;
  // A 6-character Latin-1 name uses 7 bytes: 38 + 7 = 45, padded to 48. A parent entry has no name
  // and takes 40.
  const std::size_t length = 38 + used + static_cast<std::size_t>(PadToMultiple(38 + used, 4));
  if (buf.size() < length) throw std::out_of_range("file identifier does not fit");
  // Clears just this identifier, padding included, so bytes after it in buf are left alone.
  std::fill_n(buf.begin(), length, 0);
  PutLittleEndian16(buf.subspan(16), 1);
  // Bit 1 marks a folder and bit 3 the parent entry.
  buf[18] = static_cast<std::uint8_t>((isFolder ? 2 : 0) | (name ? 0 : 8));
  buf[19] = static_cast<std::uint8_t>(used);
  PutLittleEndian32(buf.subspan(20), 2048);
  PutLittleEndian32(buf.subspan(24), icbBlock);
  // Partition reference of the ICB: with a metadata partition the file entries live in partition
  // 1, otherwise in 0.
  PutLittleEndian16(buf.subspan(28), IsUdfMetadataRevision(revision) ? 1 : 0);
  PutLittleEndian32(buf.subspan(32), uniqueId);
  std::copy_n(nameBytes, used, buf.begin() + 38);
  BuildUdfTag(buf.first(length), revision, kUdfTagFileIdentifier, length, location);
  return length;
}

void BuildUdfFileEntry(TUdfSector buf, TUDF_Revision revision, std::uint32_t location, bool extendedAttributes,
                       std::uint64_t uniqueId, std::uint16_t linkCount, std::uint8_t fileType,
                       const TOn_Media_File_Time& times, std::int64_t informationLength, std::uint32_t firstDataBlock) {
  std::span<std::uint8_t> b = buf;
  const auto length64 = static_cast<std::uint64_t>(informationLength);
  const auto blocks = static_cast<std::uint64_t>(SectorCount64(informationLength));
  auto put64 = [&](std::size_t at, std::uint64_t v) {
    PutLittleEndian32(b.subspan(at), static_cast<std::uint32_t>(v));
    PutLittleEndian32(b.subspan(at + 4), static_cast<std::uint32_t>(v >> 32));
  };
  if (IsUdfClassicRevision(revision)) {
    // The attributes come first because their length fixes where the allocation descriptors start.
    // If PutExtents then throws, the sector is already partly filled.
    const std::size_t eaLength = PutExtendedAttributes(b, revision, location, extendedAttributes, times);
    const std::size_t adLength = PutExtents(b, 176 + eaLength, false, informationLength, firstDataBlock);
    // The real-time type is recorded as a plain file in these revisions.
    PutIcbTag(b, fileType == kUdfFileTypeRealTime ? kUdfFileTypeFile : fileType, 32);
    // All ones in the user and group ids means that no owner is specified.
    PutLittleEndian32(b.subspan(36), 0xFFFFFFFF);
    PutLittleEndian32(b.subspan(40), 0xFFFFFFFF);
    PutLittleEndian32(b.subspan(44), Permissions(fileType));
    PutLittleEndian16(b.subspan(48), linkCount);
    put64(56, length64);
    put64(64, blocks);
    EncodeUdfTimestamp(b.subspan(72), times.Biais, true, times.Access_time);
    EncodeUdfTimestamp(b.subspan(84), times.Biais, true, times.modification_time);
    EncodeUdfTimestamp(b.subspan(96), times.Biais, true, times.attributes_time);
    PutLittleEndian32(b.subspan(108), 1);
    SetImplementationId(b.subspan(128));
    put64(160, uniqueId);
    PutLittleEndian32(b.subspan(168), static_cast<std::uint32_t>(eaLength));
    PutLittleEndian32(b.subspan(172), static_cast<std::uint32_t>(adLength));
    BuildUdfTag(b, revision, kUdfTagFileEntry, 176 + eaLength + adLength, location);
  } else if (IsUdfMetadataRevision(revision)) {
    // A short descriptor refers to the partition holding the entry itself, which suits a folder.
    // File data lies outside the metadata partition, so files take long descriptors, and flags 33
    // instead of 32 say so.
    const bool longAd = fileType == kUdfFileTypeFile || fileType == kUdfFileTypeRealTime;
    const std::size_t adLength = PutExtents(b, 216, longAd, informationLength, firstDataBlock);
    PutIcbTag(b, fileType, longAd ? 33 : 32);
    PutLittleEndian32(b.subspan(36), 0xFFFFFFFF);
    PutLittleEndian32(b.subspan(40), 0xFFFFFFFF);
    PutLittleEndian32(b.subspan(44), Permissions(fileType));
    PutLittleEndian16(b.subspan(48), linkCount);
    put64(56, length64);
    // Object size, equal to the information length. This layout has the field in addition, which
    // moves the later ones by eight bytes.
    put64(64, length64);
    put64(72, blocks);
    EncodeUdfTimestamp(b.subspan(80), times.Biais, true, times.Access_time);
    EncodeUdfTimestamp(b.subspan(92), times.Biais, true, times.modification_time);
    // The creation time has its own field here, so no attributes are written and their length at
    // 208 stays zero.
    EncodeUdfTimestamp(b.subspan(104), times.Biais, true, times.Creation_time);
    EncodeUdfTimestamp(b.subspan(116), times.Biais, true, times.attributes_time);
    PutLittleEndian32(b.subspan(128), 1);
    SetImplementationId(b.subspan(168));
    put64(200, uniqueId);
    PutLittleEndian32(b.subspan(212), static_cast<std::uint32_t>(adLength));
    BuildUdfTag(b, revision, kUdfTagExtendedFileEntry, 216 + adLength, location);
  }
}

std::optional<TUdfFileEntryInfo> ParseUdfFileEntry(std::span<const std::uint8_t> d) {
  if (d.size() < 16) return std::nullopt;
  const std::uint16_t tag = GetLittleEndian16(d);
  if (tag != kUdfTagFileEntry && tag != kUdfTagExtendedFileEntry) return std::nullopt;
  const bool extended = tag == kUdfTagExtendedFileEntry;
  const std::size_t fixed = extended ? 216 : 176;
  // From here on the fixed fields can be read without further checks.
  Need(d, 0, fixed);

  TUdfFileEntryInfo info;
  info.IsFolder = d[27] == kUdfFileTypeDirectory;
  info.LinkCount = GetLittleEndian16(d.subspan(48));
  info.UniqueId = GetLittleEndian32(d.subspan(extended ? 200 : 160));
  const std::uint32_t eaLength = GetLittleEndian32(d.subspan(extended ? 208 : 168));
  const std::uint32_t adLength = GetLittleEndian32(d.subspan(extended ? 212 : 172));
  // The attribute length is tested first so that the second subtraction cannot wrap.
  if (eaLength > d.size() - fixed || adLength > d.size() - fixed - eaLength)
    throw EQelBadInput("UDF file entry: its attribute or allocation lengths pass the sector");

  auto& t = info.Times;
  if (extended) {
    t.Access_time = Time(d, 80, t);
    t.modification_time = Time(d, 92, t);
    t.Creation_time = Time(d, 104, t);
    t.attributes_time = Time(d, 116, t);
  } else {
    t.Access_time = Time(d, 72, t);
    t.modification_time = Time(d, 84, t);
    t.attributes_time = Time(d, 96, t);
    // The 1.02 layout has no creation field, so the modification time stands in unless a File
    // Times attribute supplies one.
    t.Creation_time = t.modification_time;
    // FileTimesCreation may change the zone even when its time decodes to 0, so the zone is kept
    // for that case.
    const int bias = t.Biais;
    if (const TDateTime created = FileTimesCreation(d.subspan(fixed, eaLength), t); created != 0)
      t.Creation_time = created;
    else
      t.Biais = bias;
  }

  const auto ads = d.subspan(fixed + eaLength, adLength);
  const unsigned kind = GetLittleEndian16(d.subspan(34)) & 7;
  // Kind 3 means the descriptor area holds the file's bytes themselves.
  if (kind == 3) {
    info.EmbeddedData.assign(ads.begin(), ads.end());
    info.Length = static_cast<std::int64_t>(ads.size());
    return info;
  }
  if (kind > 1) throw EQelBadInput("UDF file entry: unsupported allocation descriptor kind");
  const std::size_t size = kind == 1 ? 16 : 8;
  for (std::size_t at = 0; at + size <= ads.size(); at += size) {
    const std::uint32_t raw = GetLittleEndian32(ads.subspan(at));
    // The top two bits are the extent type: 0x40000800 is type 1 with 2048 bytes, which is skipped
    // below.
    const std::uint32_t length = raw & 0x3FFFFFFF;
    const unsigned type = raw >> 30;
    // Tested before the type, so a zero length ends the list whatever its type bits say.
    if (length == 0) break;  // ECMA-167 4/12: a zero length ends the descriptors
    if (type == 3) throw EQelBadInput("UDF file entry: its allocation descriptors continue in another extent");
    if (type != 0) continue;  // allocated or not, but not recorded: holds no data
    Tfile_fragment f;
    f.LBA = GetLittleEndian32(ads.subspan(at + 4));
    f.alloc_len = SectorCount(length);
    f.Len = length;
    info.Extents.push_back(f);
    info.Length += length;
  }
  return info;
}
