#pragma once
// The building blocks of every UDF descriptor: tag, CRC, extents, entity
// identifiers, character set, timestamps, compressed names and dstrings.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <span>

#include "image/udf/UdfTypes.h"

// CRC-16 of ECMA-167 7.2.6: polynomial 0x1021, initial 0, most significant bit first.
std::uint16_t UdfDescriptorCrc(std::span<const std::uint8_t> bytes);

// Fills the 16-byte tag at the start of buffer over a complete body of length bytes.
// CRC length: length - 16 below 512, else 496.
void BuildUdfTag(std::span<std::uint8_t> buffer, TUDF_Revision revision, std::uint16_t tagId, std::size_t length,
                 std::uint32_t location);
// True when the tag at src has a correct checksum and, within src, a correct CRC.
bool UdfTagIsValid(std::span<const std::uint8_t> src);

void SetExtentAd(std::span<std::uint8_t> dst, std::uint32_t location, std::uint32_t length);
// CS0 "OSTA Compressed Unicode", 64 bytes.
void SetCs0Charspec(std::span<std::uint8_t> dst);
// 32-byte entity identifier: flags 0, at most 23 bytes of text, the revision as suffix.
void SetRegid(std::span<std::uint8_t> dst, const char* text, TUDF_Revision revision);
// The implementation identifier this builder records ("*QelSoftware").
void SetImplementationId(std::span<std::uint8_t> dst);

// 12-byte timestamp (ECMA-167 1/7.3). With local set, value + tzMinutes is recorded
// as type 1 with that zone; a zero value writes zeros.
void EncodeUdfTimestamp(std::span<std::uint8_t> dst, int tzMinutes, bool local, TDateTime value);
// The recorded time in UTC (0 when invalid); tzMinutes receives the zone field.
TDateTime DecodeUdfTimestamp(std::span<const std::uint8_t> src, int& tzMinutes);

// OSTA CS0 compressed names: id 8 is one byte a character (Latin-1, code points 0-255),
// id 16 is UTF-16 big-endian and is used exactly when a character is above U+00FF.
bool NeedsUnicodeCompression(const QString& text);
std::size_t CompressedNameSize(const QString& text);
// Writes id and name into exactly n bytes (zero-filled), shortening the text to fit
// while keeping its extension; answers the bytes used (id included), 0 for an empty text.
std::size_t WriteCompressedName(std::span<std::uint8_t> buf, std::size_t n, const QString& text);
// A dstring of n bytes: the compressed name and, in the last byte, its length.
void WriteDString(std::span<std::uint8_t> buf, const QString& text, std::size_t n);
// Decodes a compressed name of count bytes (id included), clipped to src.
QString ReadCompressedName(std::span<const std::uint8_t> src, std::size_t count);

// The first n units of a text, one fewer where the cut would split a surrogate pair.
QString LeftKeepingPairs(const QString& text, qsizetype n);
QByteArray LeftKeepingPairs(const QByteArray& text, qsizetype n);
// A text longer than n characters cut to n, the part from its last "." kept whole;
// no surrogate pair is split.
QString ShortenKeepingExtension(const QString& text, qsizetype n);
QByteArray ShortenKeepingExtension(const QByteArray& text, qsizetype n);

constexpr std::uint32_t SectorCount(std::uint32_t bytes) {
  return static_cast<std::uint32_t>((std::uint64_t{bytes} + kUdfSectorSize - 1) / kUdfSectorSize);
}
constexpr std::int64_t SectorCount64(std::int64_t bytes) {
  return (bytes + static_cast<std::int64_t>(kUdfSectorSize) - 1) / static_cast<std::int64_t>(kUdfSectorSize);
}
constexpr std::int64_t PadToMultiple(std::int64_t a, std::int64_t b) { return (b - a % b) % b; }
std::uint16_t ByteSum16(std::span<const std::uint8_t> bytes);
// Eight upper-case hexadecimal digits of value in the MS-DOS date-time layout.
QString DosTimeHex(TDateTime value);

void InitMediaTimesNow(TOn_Media_File_Time& t);
void SetAllMediaTimes(TOn_Media_File_Time& t, TDateTime value);
// Fills unknown times and makes the creation time the earliest; true when that moved it.
bool NormaliseMediaTimes(TOn_Media_File_Time& t);
