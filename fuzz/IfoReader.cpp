#include "fuzz/IfoReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <string>

#include "dvd/titleset/TitleSetReAllocator.h"
#include "foundation/streams/tests/MemoryStream.h"
#include "fuzz/FuzzPlace.h"
#include "image/dvdvideo/ImageTitlesetReallocator.h"
#include "image/tree/ImageTree.h"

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

const QString& WorkFolder() {
  if (FuzzPlace().isEmpty()) std::abort();
  return FuzzPlace();
}

void WriteFile(const QString& path, const std::string& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
    std::abort();
}

// The input as the IFO file of a folder, brought in line with the folder's layout.
void ReallocateInFolder(const std::string& bytes, bool vts) {
  const QString name = WorkFolder() + (vts ? "/VTS_01_0.IFO" : "/VIDEO_TS.IFO");
  WriteFile(name, bytes);
  TIfo ifo;
  ifo.LoadFromFile(name);
  try {
    (void)ifo.ReallocateVTS();
  } catch (const EQelError&) {
    // A title set outside the folder's map is refused: that is the contract.
  }
  QFile::remove(name);
}

// A two-sector video manager whose one title lies in title set 1 at sector 2.
std::string VideoManager() {
  TVMG_PTT_SRPT_Table titles;
  titles.Allocfor(1);
  titles.SetTitleSetStartSector(0, 2);
  TIfo vmg;
  vmg.AllocVMGFromMultiTables(1, &titles, nullptr, nullptr, nullptr, nullptr);
  TTestMemoryStream out;
  vmg.SaveToStream(out);
  return out.Bytes();
}

// An image of the video manager and, from sector 2, the input as VTS_01_0.IFO, its
// title VOBs where the input says: the image's map reads both IFOs back from it.
void SearchImage(const std::string& bytes) {
  static const std::string vmg = VideoManager();
  const QString image = WorkFolder() + "/dvd.iso";
  std::string content = vmg;
  content.resize(std::size_t{2} * 2048);
  content += bytes;
  WriteFile(image, content);
  TTestMemoryStream in(bytes);
  TIfo vts;
  vts.LoadFromIsoImageStream(in, in.GetSize());
  const uint32_t titleVobs = 2 + (vts.StartSectorOfTitleVob() & 0xFFFFF);

  TImageTree tree;
  TDirEntry& dir = tree.rootdir();
  const auto add = [&](const char* name, uint32_t lba, int64_t size) {
    const auto sectors = static_cast<uint32_t>((size + 2047) / 2048);
    dir.AddFile(QString(), 0, TOn_Media_File_Time{}, QString::fromLatin1(name), {{lba, sectors, size}}, size);
  };
  const auto size = static_cast<int64_t>(bytes.size());
  add("VIDEO_TS.IFO", 0, int64_t(vmg.size()));
  add("VTS_01_0.IFO", 2, size);
  add("VTS_01_1.VOB", titleVobs, int64_t{512} * 2048);
  add("VTS_01_2.VOB", titleVobs + 512, 2048);
  add("VTS_01_0.BUP", titleVobs + 513, size);
  TImageTitlesetReallocator map(&dir, image);
  uint32_t at = 0;
  map.SetCheckBlockBoundary(size % 2 == 0);
  map.GetLayerBreakCandidate(0, 0xFFFFFFFFu, at);
  (void)map.GetIFO(2);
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
    ReallocateInFolder(bytes, ifo.VTS());
    if (ifo.VTS()) SearchImage(bytes);
  }
  return 0;
}
