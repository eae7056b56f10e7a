#pragma once
// Tables of the video manager carried without size rules of their own: parental
// management, title-set attributes and text data.

#include <vector>

#include "dvd/titleset/IfoPart.h"

class TIfo;

// The parental management information table (PTL_MAIT): its header only.
namespace PtlMaitField {
inline constexpr int64_t NumberOfCountries = 0, NumberOfTitleSets = 2, EndAddress = IfoTableField::EndAddress;
}  // namespace PtlMaitField

// The title-set attribute table (VMG_VTS_ATRT): the common header, a 4-byte offset per
// title set, then one record per set: its end address, the set's category and the
// attributes of its IFO (bytes 256 to 1023 of VTSI_MAT).
namespace VtsAtrtField {
inline constexpr int64_t NumberOfTitleSets = IfoTableField::Count, EndAddress = IfoTableField::EndAddress;
inline constexpr int64_t Offsets = IfoTableField::Entries, OffsetSize = 4;
inline constexpr int64_t RecordEndAddress = 0, RecordCategory = 4, RecordAttributes = 8;
inline constexpr int64_t AttributesInIfo = 256, AttributesLength = 768, RecordSize = 776;
static_assert(RecordAttributes + AttributesLength == RecordSize);
}  // namespace VtsAtrtField

class TVMG_PTL_MAIT_Table : public TIfoPart {
 public:
  using TIfoPart::TIfoPart;
  int NumberOfCountries() const { return GetBE16(PtlMaitField::NumberOfCountries); }
  int NumberOfTitleSets() const { return GetBE16(PtlMaitField::NumberOfTitleSets); }
  uint32_t EndAddress() const { return GetBE32(PtlMaitField::EndAddress); }
};

class TVMG_VTS_ATRT_Table : public TIfoPart {
 public:
  using TIfoPart::TIfoPart;
  int NumberOfTitleSets() const { return GetBE16(VtsAtrtField::NumberOfTitleSets); }
  uint32_t EndAddress() const { return GetBE32(VtsAtrtField::EndAddress); }
  uint32_t GetAttributeOffset(int ts) const { return GetBE32(OffsetAt(ts)); }
  void SetAttributeOffset(int ts, uint32_t v) { SetBE32(OffsetAt(ts), v); }
  void SetAttributeEndAddress(int ts, uint32_t v) {
    SetBE32(int64_t{GetAttributeOffset(ts)} + VtsAtrtField::RecordEndAddress, v);
  }

  // One record per title set: end address, category, attributes of its IFO.
  void AllocFor(const std::vector<const TIfo*>& IFOs);

 private:
  static int64_t OffsetAt(int64_t ts) { return VtsAtrtField::Offsets + VtsAtrtField::OffsetSize * ts; }
};

class TVMG_TXTDT_MG_Table : public TIfoPart {
 public:
  using TIfoPart::TIfoPart;
};
