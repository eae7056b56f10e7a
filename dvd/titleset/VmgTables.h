#pragma once
// Tables of the video manager carried without size rules of their own: parental
// management, title-set attributes and text data.

#include <vector>

#include "dvd/titleset/IfoPart.h"

class TIfo;

class TVMG_PTL_MAIT_Table : public TIfoPart {
 public:
  using TIfoPart::TIfoPart;
  int NumberOfCountries() const { return GetBE16(0); }
  int NumberOfTitleSets() const { return GetBE16(2); }
  uint32_t EndAddress() const { return GetBE32(4); }
};

class TVMG_VTS_ATRT_Table : public TIfoPart {
 public:
  using TIfoPart::TIfoPart;
  int NumberOfTitleSets() const { return GetBE16(0); }
  uint32_t EndAddress() const { return GetBE32(4); }
  uint32_t GetAttributeOffset(int ts) const { return GetBE32(8 + 4 * int64_t{ts}); }
  void SetAttributeOffset(int ts, uint32_t v) { SetBE32(8 + 4 * int64_t{ts}, v); }
  void SetAttributeEndAddress(int ts, uint32_t v) { SetBE32(GetAttributeOffset(ts), v); }

  // One 776-byte record per title set: end address, category, attributes of its IFO.
  void AllocFor(const std::vector<const TIfo*>& IFOs);
};

class TVMG_TXTDT_MG_Table : public TIfoPart {
 public:
  using TIfoPart::TIfoPart;
};
