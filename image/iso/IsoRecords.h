#pragma once
// Directory records (ECMA-119 9.1) and path-table entries (9.4) as this system writes
// them, and a bounded reader of directory records for images made elsewhere.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/system/DateTime.h"

namespace IsoDirField {
inline constexpr std::size_t Length = 0, ExtAttrLength = 1, Extent = 2, DataLength = 10;
inline constexpr std::size_t RecordingDate = 18, DateLength = 7, Flags = 25;
inline constexpr std::size_t FileUnitSize = 26, InterleaveGap = 27;
inline constexpr std::size_t VolumeSequenceNumber = 28, IdentifierLength = 32;
inline constexpr std::size_t Identifier = 33;
static_assert(RecordingDate + DateLength == Flags);
}  // namespace IsoDirField

namespace IsoPathField {
inline constexpr std::size_t IdentifierLength = 0, ExtAttrLength = 1, Location = 2;
inline constexpr std::size_t Parent = 6, Identifier = 8;
}  // namespace IsoPathField

// File flags (9.1.6).
inline constexpr std::uint8_t kIsoFlagHidden = 1, kIsoFlagDirectory = 2, kIsoFlagMultiExtent = 0x80;

// Identifier caps that keep every record within 254 bytes. A folder's path-table
// identifier must be the same as its directory record's, so both use these caps.
inline constexpr std::size_t kIsoIdentifierCap = 220, kIsoIdentifierCapCgms = 214;
inline constexpr std::size_t kJolietIdentifierCapChars = 110, kJolietIdentifierCapCharsCgms = 107;
inline constexpr std::size_t kIsoCgmsBytes = 6;

// The seven-byte recording date: the UTC time shifted to local by biasMinutes (minutes
// east of UTC of the system that recorded it) with that offset in 15-minute units.
// A bias outside -2047..2047, or one the offset byte cannot hold (ECMA-119 allows
// -48..+52 units), records UTC with offset 0. A zero time writes seven zero bytes.
void PutIsoRecordDate(std::span<std::uint8_t, 7> dst, TDateTime utc, int biasMinutes);
// The UTC time of a recording date, and its offset in minutes; 0 for a zero or invalid date.
TDateTime GetIsoRecordDate(std::span<const std::uint8_t, 7> src, int* biasMinutes = nullptr);

struct TIsoDirRecordFields {
  std::uint32_t Extent = 0;
  std::uint32_t DataLength = 0;
  TDateTime ModifiedUtc = 0;
  int BiasMinutes = 0;
  std::uint8_t Flags = 0;
  // The identifier bytes (8-bit ISO name or UTF-16 big-endian Joliet name; 0 for ".",
  // 1 for ".."), at most 255 bytes.
  std::span<const std::uint8_t> Identifier;
  // Six bytes of copy management after the identifier, written as a SUSP padding entry.
  bool Cgms = false;
};

// (33 + identifier length rounded up to even) + 6 with CGMS.
std::size_t IsoDirRecordLength(std::size_t identifierLength, bool cgms);
// Writes one record at the start of dst and answers its length. Raises
// std::out_of_range when dst is too short or the record would pass 255 bytes.
std::size_t WriteIsoDirRecord(std::span<std::uint8_t> dst, const TIsoDirRecordFields& fields);

// A record read back. Offsets and lengths are checked against the bytes held.
struct TIsoDirRecordInfo {
  std::uint8_t Length = 0;
  std::uint8_t ExtAttrLength = 0;
  std::uint32_t Extent = 0;
  std::uint32_t DataLength = 0;
  TDateTime RecordedUtc = 0;
  int BiasMinutes = 0;
  std::uint8_t Flags = 0;
  std::uint16_t VolumeSequenceNumber = 0;
  std::vector<std::uint8_t> Identifier;
};
// Reads the record at the start of src. Raises EQelBadInput for a record shorter than
// 34 bytes, longer than src, or whose identifier does not fit in it.
TIsoDirRecordInfo ReadIsoDirRecord(std::span<const std::uint8_t> src);

// Path-table parent numbers are 16 bits: at most this many folders, the root included.
inline constexpr std::size_t kIsoPathTableMaxFolders = 65535;

enum class TPathTableOrder { LittleEndian, BigEndian };  // L table, M table

// 8 + identifier length (an empty one counts as 1) rounded up to even.
std::size_t IsoPathTableEntryLength(std::size_t identifierLength);
// Writes one entry; an empty identifier writes the root's single 0 byte. Raises
// std::out_of_range when dst is too short or the identifier passes 255 bytes.
std::size_t WriteIsoPathTableEntry(std::span<std::uint8_t> dst, TPathTableOrder order, std::uint32_t location,
                                   std::uint16_t parent, std::span<const std::uint8_t> identifier);
