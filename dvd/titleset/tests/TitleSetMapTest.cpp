#include <gtest/gtest.h>

#include <chrono>

#include "dvd/titleset/TitleSetReAllocator.h"
#include "dvd/titleset/tests/DvdFixture.h"
#include "tests/support/QtPath.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using fenwix::test::MakeTempDir;
using fenwix::test::ReadFile;
using fenwix::test::WriteFile;

void Sparse(const fs::path& p, int64_t sectors) {
  WriteFile(p, "");
  fs::resize_file(p, static_cast<uintmax_t>(sectors) * 2048);
}

// A video manager of `sectors` sectors with one title per entry of titleSets.
void WriteVmg(const fs::path& dir, int sectors, std::vector<int> titleSets) {
  TVMG_PTT_SRPT_Table titles;
  titles.Allocfor(static_cast<int>(titleSets.size()));
  for (std::size_t j = 0; j < titleSets.size(); ++j) titles.SetTitleSetNumber(static_cast<int>(j), titleSets[j]);
  TIfo vmg;
  vmg.AllocVMGFromMultiTables(1, &titles, nullptr, nullptr, nullptr, nullptr);
  vmg.ResizeTable(sectors * 2048);
  vmg.SaveToFile(Q(dir / "VIDEO_TS.IFO"));
  vmg.SaveToFile(Q(dir / "VIDEO_TS.BUP"));
}

// A title set's IFO of at least `sectors` sectors: title cells starting at `cells`,
// VOBUs starting at `vobus` (sectors of the title VOBs), a time map of unit 1 s
// with one entry per VOBU, and the given menu and title VOB start fields.
void WriteVts(const fs::path& dir, int ts, int sectors, const std::vector<uint32_t>& cells,
              const std::vector<uint32_t>& vobus, uint32_t menuStart = 0, uint32_t titleStart = 0) {
  TCell_Address_Table cadt;
  cadt.AllocFor(static_cast<int>(cells.size()));
  for (std::size_t k = 0; k < cells.size(); ++k) cadt.SetCellStartSector(static_cast<int>(k), cells[k]);
  TVOBU_Address_Map map;
  map.AllocFor(static_cast<int>(vobus.size()));
  for (std::size_t k = 0; k < vobus.size(); ++k) map.SetVobuSector(static_cast<int>(k), vobus[k]);
  TTime_Map tmap;
  const int entries[] = {static_cast<int>(vobus.size())};
  tmap.AllocFor(entries);
  tmap.SetTimeUnit(0, 1);
  for (std::size_t k = 0; k < vobus.size(); ++k) tmap.SetMapEntry(0, static_cast<int>(k), vobus[k]);
  TIfo vts;
  vts.AllocVTSFromMultiTables(nullptr, nullptr, nullptr, cells.empty() ? nullptr : &tmap, nullptr, nullptr,
                              cells.empty() ? nullptr : &cadt, vobus.empty() ? nullptr : &map);
  if (vts.TableSize() < sectors * 2048) vts.ResizeTable(sectors * 2048);
  vts.SetStartSectorOfMenuVob(menuStart);
  vts.SetStartSectorOfTitleVob(titleStart);
  const QString name = QString::asprintf("VTS_%.2d_0", ts);
  vts.SaveToFile(Q(dir / (name + ".IFO").toStdString()));
  vts.SaveToFile(Q(dir / (name + ".BUP").toStdString()));
}

std::unique_ptr<TIfo> Load(const fs::path& file) {
  auto ifo = std::make_unique<TIfo>();
  ifo->LoadFromFile(Q(file));
  EXPECT_TRUE(ifo->GoodIFO()) << file;
  return ifo;
}

TEST(TitleSetMap, ContiguousLayoutAndReallocation) {
  const fs::path dir = MakeTempDir("vts");
  WriteVmg(dir, 10, {1});
  WriteFile(dir / "VIDEO_TS.VOB", "");
  WriteVts(dir, 1, 20, {}, {}, 5, 7);
  Sparse(dir / "VTS_01_0.VOB", 100);
  Sparse(dir / "VTS_01_1.VOB", 1000);

  const TTitleSetReAllocator map(Q(dir));
  EXPECT_TRUE(map.Path().endsWith(u'/'));
  EXPECT_EQ(2, map.TsCount());
  EXPECT_EQ(0, map.GetFirstSectorOfVTS(0));
  EXPECT_EQ(19, map.GetLastSectorOfVTS(0));
  EXPECT_EQ(9, map.GetLastSectorOfVTSI(0));
  EXPECT_EQ(20, map.GetFirstSectorOfVTS(1));
  EXPECT_EQ(19, map.GetLastSectorOfVTSI(1));
  EXPECT_EQ(100, map.GetVTSM_VOBS_Size(1));
  EXPECT_EQ(1159, map.GetLastSectorOfVTS(1));
  EXPECT_EQ(1160, map.Total_size_Sector());
  QStringList names;
  for (const QString& f : map.FileList()) names << f.mid(f.lastIndexOf(u'/') + 1);
  EXPECT_EQ(
      QStringList({"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.VOB", "VTS_01_1.VOB", "VTS_01_0.BUP"}),
      names);
  EXPECT_THROW(map.GetFirstSectorOfVTS(3), ERangeError);
  try {
    map.GetVTSM_VOBS_Size(-1);
    FAIL();
  } catch (const ERangeError& e) {
    EXPECT_STREQ("Index of of bounds", e.what());
  }

  auto vts = Load(dir / "VTS_01_0.IFO");
  EXPECT_TRUE(vts->ReallocateVTS());
  EXPECT_EQ(19u, vts->LastIfoSector());
  EXPECT_EQ(20u, vts->StartSectorOfMenuVob());
  EXPECT_EQ(120u, vts->StartSectorOfTitleVob());
  EXPECT_EQ(1139u, vts->LastSector());
  EXPECT_FALSE(vts->ReallocateVTS());
  auto vmg = Load(dir / "VIDEO_TS.IFO");
  EXPECT_TRUE(vmg->ReallocateVTS());
  EXPECT_EQ(9u, vmg->LastIfoSector());
  EXPECT_EQ(19u, vmg->LastSector());
  EXPECT_EQ(0u, vmg->StartSectorOfMenuVob());  // no menu VOB: stays "none"
  EXPECT_EQ(20u, vmg->VMG_PTT_SRPT.GetTitleSetStartSector(0));
  EXPECT_FALSE(vmg->ReallocateVTS());

  // GetIFO of 0 or less is the video manager.
  TTitleSetReAllocator again(Q(dir));
  EXPECT_FALSE(again.GetIFO(0)->VTS());
  EXPECT_EQ(again.GetIFO(-5)->TableSize(), 10 * 2048);
  EXPECT_TRUE(again.GetIFO(1)->VTS());
}

TEST(TitleSetMap, NoMenuVobKeepsItsZeroAndNamesAreFoundWithoutCase) {
  const fs::path dir = MakeTempDir("vts");
  WriteVmg(dir, 2, {1});
  WriteVts(dir, 1, 3, {}, {}, 0, 9);
  fs::rename(dir / "VTS_01_0.IFO", dir / "vts_01_0.ifo");
  Sparse(dir / "vts_01_1.vob", 50);
  const TTitleSetReAllocator map(Q(dir));
  EXPECT_EQ(2, map.TsCount());
  EXPECT_EQ(4 + 2 * 3 + 50 - 1, map.GetLastSectorOfVTS(1));
  auto vts = Load(dir / "vts_01_0.ifo");
  EXPECT_EQ(1, vts->TsIndex());
  EXPECT_TRUE(vts->ReallocateVTS());
  EXPECT_EQ(0u, vts->StartSectorOfMenuVob());
  EXPECT_EQ(3u, vts->StartSectorOfTitleVob());
  EXPECT_EQ(55u, vts->LastSector());
}

TEST(TitleSetMap, CheckAndReallocateStepsOverAGapAndReportsTheFailure) {
  const fs::path dir = MakeTempDir("gap");
  WriteVmg(dir, 2, {1, 2, 4});
  for (const int ts : {1, 2, 4}) {
    WriteVts(dir, ts, 2, {}, {}, 0, 1);
    Sparse(dir / QString::asprintf("VTS_%.2d_1.VOB", ts).toStdString(), 10);
  }
  const std::string before4 = ReadFile(dir / "VTS_04_0.IFO");
  TTitleSetReAllocator map(Q(dir));
  EXPECT_EQ(3, map.TsCount());
  EXPECT_EQ(-1, map.CheckAndReallocate());
  // Sets 1 and 2 were brought in line; 4 lies beyond the map and stays as it was.
  EXPECT_FALSE(Load(dir / "VTS_02_0.IFO")->ReallocateVTS());
  EXPECT_EQ(ReadFile(dir / "VTS_02_0.IFO"), ReadFile(dir / "VTS_02_0.BUP"));
  EXPECT_EQ(before4, ReadFile(dir / "VTS_04_0.IFO"));
  auto vmg = Load(dir / "VIDEO_TS.IFO");
  EXPECT_EQ(map.GetFirstSectorOfVTS(2), vmg->VMG_PTT_SRPT.GetTitleSetStartSector(1));
  EXPECT_EQ(0u, vmg->VMG_PTT_SRPT.GetTitleSetStartSector(2));
}

TEST(TitleSetMap, CheckAndReallocateRepairsABadIfoFromItsBackup) {
  const fs::path dir = MakeTempDir("bup");
  WriteVmg(dir, 2, {1});
  WriteVts(dir, 1, 2, {}, {}, 0, 1);
  Sparse(dir / "VTS_01_1.VOB", 10);
  TTitleSetReAllocator map(Q(dir));
  ASSERT_EQ(2, map.CheckAndReallocate());
  EXPECT_EQ(0, map.CheckAndReallocate());
  const std::string good = ReadFile(dir / "VTS_01_0.IFO");
  WriteFile(dir / "VTS_01_0.IFO", std::string(4096, 'x'));
  EXPECT_EQ(1, map.CheckAndReallocate());
  EXPECT_EQ(good, ReadFile(dir / "VTS_01_0.IFO"));
}

// dvdauthor lays its title sets out contiguously but pads the video manager to 32
// sectors; a contiguous image needs only the video manager rewritten.
TEST(TitleSetMap, DvdauthorFoldersNeedOnlyTheirVideoManagerMoved) {
  const fs::path root = MakeTempDir("dvdauthor"), dir = root / "VIDEO_TS";
  dvdtest::CopyFolder(dvdtest::DvdAuthorFolder() / "VIDEO_TS", dir);
  for (const char* name : {"VTS_01_0.IFO", "VTS_02_0.IFO"}) EXPECT_FALSE(Load(dir / name)->ReallocateVTS()) << name;
  EXPECT_EQ(32u, Load(dir / "VIDEO_TS.IFO")->VMG_PTT_SRPT.GetTitleSetStartSector(0));
  TTitleSetReAllocator map(Q(dir));
  EXPECT_EQ(3, map.TsCount());
  EXPECT_EQ(1, map.CheckAndReallocate());
  EXPECT_EQ(0, map.CheckAndReallocate());
  auto vmg = Load(dir / "VIDEO_TS.IFO");
  EXPECT_EQ(5u, vmg->LastSector());
  const uint32_t starts[] = {6, 6, static_cast<uint32_t>(6 + Load(dir / "VTS_01_0.IFO")->LastSector() + 1)};
  for (int j = 0; j < 3; ++j) EXPECT_EQ(starts[j], vmg->VMG_PTT_SRPT.GetTitleSetStartSector(j)) << j;
  EXPECT_EQ(map.Total_size_Sector(), int64_t{vmg->LastSector()} + 1 + Load(dir / "VTS_01_0.IFO")->LastSector() + 1 +
                                         Load(dir / "VTS_02_0.IFO")->LastSector() + 1);
  // libdvdread reads the moved folder alike.
  auto fields = dvdtest::DvdreadFields(root);
  EXPECT_EQ("5", fields["vmg.last_sector"]);
  EXPECT_EQ(std::to_string(starts[2]), fields["vmg.t2.start"]);
  EXPECT_EQ(std::to_string(Load(dir / "VTS_01_0.IFO")->LastSector()), fields["vts1.last_sector"]);
}

// Title set 1 after a 2-sector video manager: its IFO has 1 + 3 table sectors, so
// its title VOBs begin at sector 4 + 2 * ... (see base below).
struct TLayerBreakFolder {
  fs::path dir = MakeTempDir("lb");
  int64_t base = 0;  // first sector of the title VOBs
  TLayerBreakFolder(const std::vector<uint32_t>& cells, const std::vector<uint32_t>& vobus, int64_t vobSectors) {
    WriteVmg(dir, 2, {1});
    WriteVts(dir, 1, 1, cells, vobus);
    Sparse(dir / "VTS_01_1.VOB", vobSectors);
    const TTitleSetReAllocator map(Q(dir));
    base = map.GetFirstSectorOfVTS(1) + map.GetLastSectorOfVTSI(1) + 1;
  }
};

TEST(TitleSetLayerBreak, CellWithTheSmallestNeighboursElseAVobu) {
  // VOBUs of varying length; the cell at 300 has neighbours 20 + 10, the one at 600 40 + 40.
  const std::vector<uint32_t> vobus = {0, 100, 200, 280, 300, 310, 560, 600, 640, 700};
  const TLayerBreakFolder f({0, 300, 600}, vobus, 800);
  TTitleSetReAllocator map(Q(f.dir));
  uint32_t at = 12345;
  ASSERT_TRUE(map.GetLayerBreakCandidate(static_cast<uint32_t>(f.base + 1), static_cast<uint32_t>(f.base + 700), at));
  EXPECT_EQ(f.base + 300, at);
  EXPECT_EQ(2, map.LayerBreakCell());
  // Entry 4 of a map of 1 s units is the VOBU at 5 s: the time shown is one unit early.
  EXPECT_NEAR(4.0 / 86400, map.LayerBreakTime(), 1e-9);

  // With block boundaries, only starts on a multiple of 16 count. The title VOBs follow
  // the 2-sector video manager, its backup and the 4-sector IFO: 308 is not aligned, 608
  // is, so the cell at 600 wins over the better one at 300.
  ASSERT_EQ(8, f.base);
  map.SetCheckBlockBoundary(true);
  at = 0;
  ASSERT_TRUE(map.GetLayerBreakCandidate(static_cast<uint32_t>(f.base + 1), static_cast<uint32_t>(f.base + 700), at));
  EXPECT_EQ(f.base + 600, at);
  EXPECT_EQ(3, map.LayerBreakCell());
  // Below 600 no cell is aligned: the VOBUs at 200 (100 + 80) and 280 (80 + 20) are,
  // and 280 has the smaller neighbours.
  at = 0;
  ASSERT_TRUE(map.GetLayerBreakCandidate(static_cast<uint32_t>(f.base + 1), static_cast<uint32_t>(f.base + 500), at));
  EXPECT_EQ(f.base + 280, at);
  EXPECT_EQ(0, map.LayerBreakCell());

  // A window whose bounds both lie outside every title set finds nothing.
  map.SetCheckBlockBoundary(false);
  at = 7;
  EXPECT_FALSE(map.GetLayerBreakCandidate(0, 1, at));
  EXPECT_FALSE(map.GetLayerBreakCandidate(0, static_cast<uint32_t>(f.base + 100000), at));
  EXPECT_EQ(7u, at);
}

TEST(TitleSetLayerBreak, AlignedCellIsFoundOnBlockBoundaries) {
  // Cells at every sector 1..31 so that exactly one is aligned, whatever the base.
  std::vector<uint32_t> cells, vobus;
  for (uint32_t c = 0; c < 64; ++c) {
    cells.push_back(c);
    vobus.push_back(c);
  }
  const TLayerBreakFolder f(cells, vobus, 64);
  TTitleSetReAllocator map(Q(f.dir));
  map.SetCheckBlockBoundary(true);
  uint32_t at = 0;
  ASSERT_TRUE(map.GetLayerBreakCandidate(static_cast<uint32_t>(f.base + 1), static_cast<uint32_t>(f.base + 40), at));
  EXPECT_EQ(0u, at % 16);
  EXPECT_GT(map.LayerBreakCell(), 0);
  EXPECT_EQ(static_cast<int64_t>(at) - f.base + 1, map.LayerBreakCell());
}

// An end address of 0 or 3 leaves no entry; 0xFFFFFFFF is believed as far as the
// file goes, so whatever follows the table is read as entries, never more.
TEST(TitleSetLayerBreak, DamagedTablesEndQuickly) {
  for (const uint32_t end : {0u, 3u, 0xFFFFFFFFu}) {
    const TLayerBreakFolder f({0, 10}, {0, 10, 20}, 30);
    fs::path ifo = f.dir / "VTS_01_0.IFO";
    std::string bytes = ReadFile(ifo);
    TIfo parsed;
    parsed.LoadFromFile(Q(ifo));
    for (const uint32_t sector : {parsed.VTS_C_ADT_Sector(), parsed.VTS_VOBU_ADMAP_Sector()}) {
      const std::size_t at = sector * 2048 + (sector == parsed.VTS_C_ADT_Sector() ? 4 : 0);
      for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(end >> (24 - 8 * i));
    }
    WriteFile(ifo, bytes);
    TTitleSetReAllocator map(Q(f.dir));
    uint32_t at = 0;
    const auto start = std::chrono::steady_clock::now();
    const bool found =
        map.GetLayerBreakCandidate(static_cast<uint32_t>(f.base + 1), static_cast<uint32_t>(f.base + 30), at);
    EXPECT_EQ(end == 0xFFFFFFFFu, found) << end;
    if (found) {
      EXPECT_GT(at, f.base);
      EXPECT_LT(at, f.base + 30);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  }
}

TEST(TitleSetLayerBreak, TheNinetyNinthTitleSetIsSearched) {
  const fs::path dir = MakeTempDir("99");
  WriteVmg(dir, 2, {1});
  for (int ts = 1; ts <= 98; ++ts) {
    WriteVts(dir, ts, 1, {}, {});
    Sparse(dir / QString::asprintf("VTS_%.2d_1.VOB", ts).toStdString(), 1);
  }
  WriteVts(dir, 99, 1, {0, 20}, {0, 10, 20, 30});
  Sparse(dir / "VTS_99_1.VOB", 40);
  TTitleSetReAllocator map(Q(dir));
  ASSERT_EQ(99, map.TsCount());
  const int64_t base = map.GetFirstSectorOfVTS(99) + map.GetLastSectorOfVTSI(99) + 1;
  uint32_t at = 0;
  ASSERT_TRUE(map.GetLayerBreakCandidate(static_cast<uint32_t>(base + 1), static_cast<uint32_t>(base + 40), at));
  EXPECT_EQ(base + 20, at);
  EXPECT_EQ(2, map.LayerBreakCell());
}

}  // namespace
