#include "dvd/titleset/VmgTables.h"

#include "dvd/titleset/Ifo.h"

void TVMG_VTS_ATRT_Table::AllocFor(const std::vector<const TIfo*>& IFOs) {
  const int N = static_cast<int>(IFOs.size());
  namespace F = VtsAtrtField;
  ResizeTable(static_cast<int32_t>(OffsetAt(N) + F::RecordSize * N));
  SetBE16(F::NumberOfTitleSets, static_cast<uint16_t>(N));
  SetBE32(F::EndAddress, static_cast<uint32_t>(TableSize() - 1));
  for (int i = 0; i < N; ++i) {
    const int64_t rec = OffsetAt(N) + F::RecordSize * i;
    SetAttributeOffset(i, static_cast<uint32_t>(rec));
    SetBE32(rec + F::RecordEndAddress, static_cast<uint32_t>(F::RecordSize - 1));
    uint8_t bytes[F::RecordSize - F::RecordCategory] = {};
    if (const TIfo* ifo = IFOs[static_cast<std::size_t>(i)]) {
      ifo->ReadBytes(VtsiMatField::Category, bytes, F::RecordAttributes - F::RecordCategory);
      ifo->ReadBytes(F::AttributesInIfo, bytes + F::RecordAttributes - F::RecordCategory, F::AttributesLength);
    }
    WriteBytes(rec + F::RecordCategory, bytes, sizeof bytes);
  }
}
