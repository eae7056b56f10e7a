#include "image/iso/IsoRecords.h"

#include <algorithm>
#include <stdexcept>

#include "image/iso/IsoBytes.h"
#include "image/iso/RecordFields.h"
#include "platform/base/QelError.h"

namespace {

namespace D = IsoDirField;
namespace P = IsoPathField;

std::size_t EvenUp(std::size_t n) { return n + (n & 1); }

}  // namespace

void PutIsoRecordDate(std::span<std::uint8_t, 7> dst, TDateTime utc, int biasMinutes) {
  std::fill(dst.begin(), dst.end(), 0);
  if (utc == 0) return;
  int units = biasMinutes / 15;
  if (biasMinutes < -2047 || biasMinutes > 2047 || units < -48 || units > 52) {
    units = 0;
    biasMinutes = 0;
  }
  const auto local = RecordFields(utc + biasMinutes / 1440.0);
  if (!local || local->year < 1900) return;
  dst[0] = static_cast<std::uint8_t>((local->year - 1900) & 0xFF);
  dst[1] = static_cast<std::uint8_t>(local->month);
  dst[2] = static_cast<std::uint8_t>(local->day);
  dst[3] = static_cast<std::uint8_t>(local->hour);
  dst[4] = static_cast<std::uint8_t>(local->minute);
  dst[5] = static_cast<std::uint8_t>(local->second);
  dst[6] = static_cast<std::uint8_t>(static_cast<std::int8_t>(units));
}

TDateTime GetIsoRecordDate(std::span<const std::uint8_t, 7> src, int* biasMinutes) {
  const int offset = static_cast<std::int8_t>(src[6]) * 15;
  if (biasMinutes) *biasMinutes = offset;
  const TDateTime local = EncodeDateTime(1900 + src[0], src[1], src[2], src[3], src[4], src[5]);
  return local == 0 ? 0 : local - offset / 1440.0;
}

std::size_t IsoDirRecordLength(std::size_t identifierLength, bool cgms) {
  return EvenUp(D::Identifier + identifierLength) + (cgms ? kIsoCgmsBytes : 0);
}

std::size_t WriteIsoDirRecord(std::span<std::uint8_t> dst, const TIsoDirRecordFields& f) {
  const std::size_t length = IsoDirRecordLength(f.Identifier.size(), f.Cgms);
  if (f.Identifier.size() > 255 || length > 255 || dst.size() < length)
    throw std::out_of_range("directory record does not fit");
  std::fill_n(dst.begin(), length, 0);
  dst[D::Length] = static_cast<std::uint8_t>(length);
  PutBothEndian32(dst.subspan(D::Extent), f.Extent);
  PutBothEndian32(dst.subspan(D::DataLength), f.DataLength);
  PutIsoRecordDate(dst.subspan(D::RecordingDate).first<7>(), f.ModifiedUtc, f.BiasMinutes);
  dst[D::Flags] = f.Flags;
  PutBothEndian16(dst.subspan(D::VolumeSequenceNumber), 1);
  dst[D::IdentifierLength] = static_cast<std::uint8_t>(f.Identifier.size());
  std::copy(f.Identifier.begin(), f.Identifier.end(), dst.begin() + D::Identifier);
  if (f.Cgms) {
    // The six CGMS bytes sit in the system use area, where readers look for SUSP
    // entries: a padding entry (SUSP 5.2, "PD") of six bytes is skipped by all of them,
    // and its two padding bytes stay zero (copying permitted).
    const std::size_t at = length - kIsoCgmsBytes;
    dst[at] = 'P';
    dst[at + 1] = 'D';
    dst[at + 2] = static_cast<std::uint8_t>(kIsoCgmsBytes);
    dst[at + 3] = 1;
  }
  return length;
}

TIsoDirRecordInfo ReadIsoDirRecord(std::span<const std::uint8_t> src) {
  if (src.size() < 34 || src[D::Length] < 34 || src[D::Length] > src.size())
    throw EQelBadInput("ISO 9660 directory record is cut short");
  const std::size_t length = src[D::Length];
  const std::size_t idLength = src[D::IdentifierLength];
  if (D::Identifier + idLength > length)
    throw EQelBadInput("ISO 9660 directory record identifier runs past the record");
  TIsoDirRecordInfo r;
  r.Length = static_cast<std::uint8_t>(length);
  r.ExtAttrLength = src[D::ExtAttrLength];
  r.Extent = GetLittleEndian32(src.subspan(D::Extent));
  r.DataLength = GetLittleEndian32(src.subspan(D::DataLength));
  r.RecordedUtc = GetIsoRecordDate(src.subspan(D::RecordingDate).first<7>(), &r.BiasMinutes);
  r.Flags = src[D::Flags];
  r.VolumeSequenceNumber = GetLittleEndian16(src.subspan(D::VolumeSequenceNumber));
  r.Identifier.assign(src.begin() + D::Identifier, src.begin() + D::Identifier + idLength);
  return r;
}

std::size_t IsoPathTableEntryLength(std::size_t identifierLength) {
  return EvenUp(P::Identifier + std::max<std::size_t>(identifierLength, 1));
}

std::size_t WriteIsoPathTableEntry(std::span<std::uint8_t> dst, TPathTableOrder order, std::uint32_t location,
                                   std::uint16_t parent, std::span<const std::uint8_t> identifier) {
  const std::size_t length = IsoPathTableEntryLength(identifier.size());
  if (identifier.size() > 255 || dst.size() < length) throw std::out_of_range("path table entry does not fit");
  std::fill_n(dst.begin(), length, 0);
  dst[P::IdentifierLength] = static_cast<std::uint8_t>(std::max<std::size_t>(identifier.size(), 1));
  if (order == TPathTableOrder::LittleEndian) {
    PutLittleEndian32(dst.subspan(P::Location), location);
    PutLittleEndian16(dst.subspan(P::Parent), parent);
  } else {
    PutBigEndian32(dst.subspan(P::Location), location);
    PutBigEndian16(dst.subspan(P::Parent), parent);
  }
  std::copy(identifier.begin(), identifier.end(), dst.begin() + P::Identifier);
  return length;
}
