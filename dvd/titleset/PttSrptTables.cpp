#include "dvd/titleset/PttSrptTables.h"

#include "dvd/titleset/IfoFieldEncodings.h"

void TVMG_PTT_SRPT_Table::SetTableBase(TIfoPart* Store, int64_t Offset) {
  TIfoPart::SetTableBase(Store, Offset);
  if (Empty()) {
    SetTableSize(0);
    return;
  }
  const int64_t entriesEnd = Entry(NumberOfTitles());
  if (EndAddress() >= entriesEnd) SetBE32(TtSrptField::EndAddress, static_cast<uint32_t>(entriesEnd - 1));
  SetDerivedTableSize(RoundUpToSector(int64_t{EndAddress()} + 1));
}

void TVMG_PTT_SRPT_Table::Allocfor(int N) {
  const auto size = static_cast<int32_t>(Entry(N));
  ResizeTable(size);
  SetBE16(TtSrptField::NumberOfTitles, static_cast<uint16_t>(N));
  SetBE32(TtSrptField::EndAddress, static_cast<uint32_t>(size - 1));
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
  const auto parts = TitleOffsetAt(N);
  const auto size = static_cast<int32_t>(parts + VtsPttSrptField::PartSize * TTU);
  ResizeTable(size);
  SetBE32(VtsPttSrptField::EndAddress, static_cast<uint32_t>(size - 1));
  SetBE16(VtsPttSrptField::NumberOfTitles, static_cast<uint16_t>(N));
  SetTitleOffset(0, static_cast<uint32_t>(parts));
  for (int j = 0; j < TTU; ++j) {
    SetPttProgramChain(j, 1);
    SetPttProgram(j, j + 1);
  }
}
