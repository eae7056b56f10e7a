#include "fuzz/IfoReader.h"

#include <string>

#include "dvd/titleset/TitleSetReAllocator.h"
#include "foundation/streams/tests/MemoryStream.h"

namespace {

// A map of one title set whose IFO is the input: the search reads its tables.
class TInputMap : public TTitleSetReAllocator {
 public:
  TInputMap(const std::string& bytes) : TTitleSetReAllocator(QString(), TNoUpdate{}), FBytes(bytes) {
    FTsCount = 1;
    FLastSectorOfVTSI[1] = 0;
    FLastSectorOfVTS[1] = 0x7FFFFFFF;
  }
  std::unique_ptr<TIfo> GetIFO(int) override {
    TTestMemoryStream s(FBytes);
    auto ifo = std::make_unique<TIfo>();
    ifo->LoadFromIsoImageStream(s, s.GetSize());
    return ifo;
  }

 private:
  const std::string& FBytes;
};

void WalkPgc(TPGC_Table& pgc) {
  (void)pgc.PlaybackTime();
  (void)pgc.PlaybackTimeAsText();
  (void)pgc.PlaybackTimeAsTime();
  (void)pgc.CellStartTimeAsAvTimeStamp(pgc.NumberOfCells());
  (void)pgc.CellIndexOfSector(pgc.GetCellFirstSector(0));
  for (int i = 0; i < pgc.NumberOfPrograms(); ++i) (void)pgc.ProgramMapEntry(i);
  uint8_t clut[64];
  pgc.CopyClut(clut);
}

void Walk(TIfo& ifo) {
  WalkPgc(ifo.FP_PGC_Table);
  for (TProgramChainList* list :
       {static_cast<TProgramChainList*>(&ifo.VMGM_PGCI_UT_Table), static_cast<TProgramChainList*>(&ifo.VTS_PGCI_Table),
        static_cast<TProgramChainList*>(&ifo.VTSM_PGCI_UT_Table)})
    for (int i = 0; i < list->PGC_Tables_Count(); ++i) WalkPgc(*list->PGC_Table(i));
  for (int j = 0; j < ifo.VMG_PTT_SRPT.TitlesHeld(); ++j) (void)ifo.VMG_PTT_SRPT.GetTitleSetStartSector(j);
  for (const TCell_Address_Table* c : {&ifo.VMGM_C_ADT_Table, &ifo.VTSM_C_ADT_Table, &ifo.VTS_C_ADT_Table})
    for (int k = 0; k < c->NumberOfCells(); ++k) (void)c->GetCellStartSector(k);
  for (const TVOBU_Address_Map* m : {&ifo.VMGM_VOBU_ADMAP_Table, &ifo.VTSM_VOBU_ADMAP_Table, &ifo.VTS_VOBU_ADMAP_Table})
    (void)m->IndexOf(m->GetVobuSector(m->Count() / 2));
  (void)ifo.VTS_TMAPTI_Table.TimeAtSector(ifo.VTS_VOBU_ADMAP_Table.GetVobuSector(0));
  (void)ifo.VobuSectorAtTime(false, 0.001);
  (void)ifo.VobuSectorAtTime(true, 1.0);
  (void)ifo.RoughtDuration();
  (void)ifo.VTS_VOBS_Attributes.ResolutionAsString();
  (void)ifo.VMGProviderID();
}

}  // namespace

int FuzzIfoReader(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TTestMemoryStream in(bytes);
  TIfo ifo;
  ifo.LoadFromIsoImageStream(in, in.GetSize());
  Walk(ifo);
  if (ifo.GoodIFO()) {
    TTestMemoryStream out;
    ifo.SaveToStream(out);
    TInputMap map(bytes);
    uint32_t at = 0;
    map.SetCheckBlockBoundary(size % 2 == 0);
    map.GetLayerBreakCandidate(0, 0xFFFFFFFFu, at);
  }
  return 0;
}
