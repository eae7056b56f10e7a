#include "dvd/titleset/PttSrptTables.h"

#include "dvd/titleset/IfoFieldEncodings.h"

void TVMG_PTT_SRPT_Table::SetTableBase(TIfoPart* Store, int64_t Offset) {
  TIfoPart::SetTableBase(Store, Offset);
  if (Empty()) {
    SetTableSize(0);
    return;
  }
  const int64_t entriesEnd = NumberOfTitles() * int64_t{12} + 8;
  if (EndAddress() >= entriesEnd) SetBE32(4, static_cast<uint32_t>(entriesEnd - 1));
  SetDerivedTableSize(RoundUpToSector(int64_t{EndAddress()} + 1));
}

void TVMG_PTT_SRPT_Table::Allocfor(int N) {
  const int32_t size = N * 12 + 8;
  ResizeTable(size);
  SetBE16(0, static_cast<uint16_t>(N));
  SetBE32(4, static_cast<uint32_t>(size - 1));
  for (int i = 0; i < N; ++i) {
    SetNumberOfAngles(i, 1);
    SetNumberOfChapters(i, 1);
    SetTitleSetNumber(i, i + 1);
    SetTitleNumberInTitleSet(i, 1);
  }
}

void TVTS_PTT_SRPT_Table::SetTableBase(TIfoPart* Store, int64_t Offset) {
  TIfoPart::SetTableBase(Store, Offset);
  SetDerivedTableSize(Empty() ? 0 : RoundUpToSector(int64_t{EndAddress()} + 1));
}

void TVTS_PTT_SRPT_Table::AllocFor(int N, int TTU) {
  const int32_t size = N * 4 + 8 + TTU * 4;
  ResizeTable(size);
  SetBE32(4, static_cast<uint32_t>(size - 1));
  SetBE16(0, static_cast<uint16_t>(N));
  SetTitleOffset(0, static_cast<uint32_t>(N * 4 + 8));
  for (int j = 0; j < TTU; ++j) {
    SetPttProgramChain(j, 1);
    SetPttProgram(j, j + 1);
  }
}
