#include "dvd/titleset/VmgTables.h"

#include "dvd/titleset/Ifo.h"

void TVMG_VTS_ATRT_Table::AllocFor(const std::vector<const TIfo*>& IFOs) {
  const int N = static_cast<int>(IFOs.size());
  ResizeTable(N * 780 + 8);
  SetBE16(0, static_cast<uint16_t>(N));
  SetBE32(4, static_cast<uint32_t>(TableSize() - 1));
  for (int i = 0; i < N; ++i) {
    const int64_t rec = N * 4 + 8 + 776 * int64_t{i};
    SetAttributeOffset(i, static_cast<uint32_t>(rec));
    SetBE32(rec, 775);
    uint8_t bytes[4 + 768] = {};
    if (const TIfo* ifo = IFOs[static_cast<std::size_t>(i)]) {
      ifo->ReadBytes(34, bytes, 4);
      ifo->ReadBytes(256, bytes + 4, 768);
    }
    WriteBytes(rec + 4, bytes, sizeof bytes);
  }
}
