/*
 * Turns the raw bytes of a UDF file entry into the extents or embedded data a folder or file read
 * needs. The tag selects the header size, both area lengths are checked against the bytes held,
 * and the low three flag bits then decide how the allocation area is taken. No sector is read
 * here, so block numbers stay relative to their partition and the caller has to map them.
 */
#include "image/read/UdfAllocation.h"

#include "image/iso/IsoBytes.h"
#include "image/udf/UdfTypes.h"

std::optional<TUdfAllocation> ReadUdfAllocation(std::span<const std::uint8_t> d, std::uint16_t ownPartitionRef) {
  if (d.size() < 16) return std::nullopt;
  const std::uint16_t tag = GetLittleEndian16(d);
  if (tag != kUdfTagFileEntry && tag != kUdfTagExtendedFileEntry) return std::nullopt;
  const bool extended = tag == kUdfTagExtendedFileEntry;
  const std::size_t fixed = extended ? 216 : 176;
  if (d.size() < fixed) return std::nullopt;
  const std::uint32_t eaLength = GetLittleEndian32(d.subspan(extended ? 208 : 168));
  const std::uint32_t adLength = GetLittleEndian32(d.subspan(extended ? 212 : 172));
  // The first test has to come first, or subtracting eaLength in the second could wrap. With 2048
  // bytes and a 176-byte header, an eaLength of 1000 leaves adLength at most 872.
  if (eaLength > d.size() - fixed || adLength > d.size() - fixed - eaLength) return std::nullopt;

  TUdfAllocation a;
  a.FileType = d[27];
  const std::uint64_t length =
      std::uint64_t{GetLittleEndian32(d.subspan(56))} | std::uint64_t{GetLittleEndian32(d.subspan(60))} << 32;
  a.InformationLength = length > INT64_MAX ? INT64_MAX : static_cast<std::int64_t>(length);
  const auto ads = d.subspan(fixed + eaLength, adLength);
  const unsigned kind = GetLittleEndian16(d.subspan(34)) & 7;
  if (kind == 3) {
    a.Embedded = true;
    a.EmbeddedData.assign(ads.begin(), ads.end());
    return a;
  }
  if (kind > 1) {
    a.Truncated = true;  // extended descriptors: not written by UDF writers
    return a;
  }
  const std::size_t size = kind == 1 ? 16 : 8;
  for (std::size_t at = 0; at + size <= ads.size(); at += size) {
    const std::uint32_t raw = GetLittleEndian32(ads.subspan(at));
    // The top two bits are the type and the low 30 the length: 0x40000800 is type 1 with 2048
    // bytes.
    const std::uint32_t bytes = raw & 0x3FFFFFFF;
    const unsigned type = raw >> 30;
    if (bytes == 0) break;  // ECMA-167 4/12: a zero length ends the descriptors
    if (type == 3) {
      a.Truncated = true;
      break;
    }
    if (type != 0) continue;  // allocated or not, but not recorded: no data to point at
    TUdfExtentRef e;
    e.Block = GetLittleEndian32(ads.subspan(at + 4));
    e.Length = bytes;
    e.PartitionRef = kind == 1 ? GetLittleEndian16(ads.subspan(at + 8)) : ownPartitionRef;
    a.Extents.push_back(e);
  }
  return a;
}
