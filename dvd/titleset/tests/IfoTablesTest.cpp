#include <gtest/gtest.h>

#include "dvd/titleset/AddressTables.h"
#include "dvd/titleset/IfoFieldEncodings.h"
#include "dvd/titleset/ProgramChainTables.h"
#include "dvd/titleset/PttSrptTables.h"

namespace {

// A file image of 8 sectors that tables are bound into.
struct TFile : TIfoPart {
  TFile() { ResizeTable(8 * 2048); }
};

TEST(IfoTablesTitleSearch, EndAddressCorrected) {
  TFile file;
  file.SetBE16(2048, 3);
  file.SetBE32(2048 + 4, 0x7FF);
  TVMG_PTT_SRPT_Table t(&file);
  t.SetTableAtOffset(2048);
  EXPECT_EQ(43u, file.GetBE32(2048 + 4));
  EXPECT_EQ(2048, t.TableSize());
  t.Allocfor(2);
  EXPECT_EQ(32, t.TableSize());
  EXPECT_EQ(2, t.GetTitleSetNumber(1));
  EXPECT_EQ(1, t.TitleNumberInTitleSet(1));
}

TEST(IfoTablesProgramChain, SizesFromTheHeader) {
  TFile file;
  TPGC_Table plain(&file);
  plain.SetTableAtOffset(2048);
  EXPECT_EQ(236, plain.TableSize());
  EXPECT_EQ(25, plain.Fps());  // frame byte 0x00 binds as 25

  const int64_t at = 4096;
  file.SetByte(at + 2, 5);
  file.SetByte(at + 3, 4);
  file.SetByte(at + 7, 0xC0);
  file.SetBE16(at + 228, 236);
  file.SetBE16(at + 236, 2);
  file.SetBE16(at + 230, 252);
  file.SetBE16(at + 232, 258);
  file.SetBE16(at + 234, 354);
  TPGC_Table pgc(&file);
  pgc.SetTableAtOffset(at);
  EXPECT_EQ(236 + 16 + 96 + 6 + 24, pgc.TableSize());
  EXPECT_EQ(30, pgc.Fps());
  pgc.SetCtNumberOfCellCommands(1);
  pgc.SetCtNumberOfPostCommands(3);
  EXPECT_EQ(55, pgc.CtEndAddress());
}

TEST(IfoTablesProgramChain, CellsAndTimes) {
  TPGC_Table pgc;
  pgc.ResizeTable(PgcTableSize(2, 2, 0));
  pgc.LayoutNew(2, 2, 0);
  pgc.SetCellFirstSector(0, 0);
  pgc.SetCellLastSector(0, 99);
  pgc.SetCellFirstSector(1, 100);
  pgc.SetCellLastSector(1, 149);
  const uint8_t tenSeconds[4] = {0x00, 0x00, 0x10, 0x40}, twentySeconds[4] = {0x00, 0x00, 0x20, 0xC0};
  pgc.WriteBytes(pgc.OffsetToCellPlaybackInfoTable() + 4, tenSeconds, 4);
  pgc.WriteBytes(pgc.OffsetToCellPlaybackInfoTable() + 24 + 4, twentySeconds, 4);
  EXPECT_EQ(1, pgc.CellIndexOfSector(149));
  EXPECT_EQ(-1, pgc.CellIndexOfSector(150));
  EXPECT_EQ(0, pgc.CellStartTimeAsAvTimeStamp(0));
  EXPECT_EQ(30000000, pgc.CellStartTimeAsAvTimeStamp(2));
  const uint8_t twoHours[4] = {0x02, 0x00, 0x00, 0xC0};
  pgc.WriteBytes(pgc.OffsetToCellPlaybackInfoTable() + 4, twoHours, 4);
  EXPECT_EQ(7200000000LL, pgc.CellPlaybackTimeAsAVTimeStamp(0));
}

TEST(IfoTablesMenu, SharedProgramChainCountedOnce) {
  TFile file;
  const int64_t at = 2048;
  file.SetBE16(at, 2);  // two language units
  file.SetBE32(at + 4, 0x7FF);
  file.SetBE32(at + 12, 24);       // unit 0 at 24
  file.SetBE32(at + 20, 40);       // unit 1 at 40
  file.SetBE16(at + 24, 1);        // one chain each ...
  file.SetBE32(at + 24 + 12, 32);  // ... at table byte 56
  file.SetBE16(at + 40, 1);
  file.SetBE32(at + 40 + 12, 16);  // the same byte 56
  TMenu_Program_Chain_Table menu(&file);
  menu.SetTableAtOffset(at);
  ASSERT_EQ(2, menu.PGC_Tables_Count());
  EXPECT_EQ(menu.PGC_Table(0)->BaseOffset(), menu.PGC_Table(1)->BaseOffset());
  EXPECT_EQ(2 * 8 + 8 + 2 * 16 + 236 - 1, static_cast<int>(file.GetBE32(at + 4)));
  EXPECT_EQ(2048, menu.TableSize());
}

TEST(IfoTablesAddresses, CountsOfDamagedEndAddresses) {
  TFile file;
  TVOBU_Address_Map map(&file);
  TCell_Address_Table cells(&file);
  const struct {
    uint32_t end;
    int vobus, cells;
  } cases[] = {{3, 0, 0}, {11, 2, 0}, {19, 4, 1}, {0, 0, 0}, {6, 0, 0}, {0xFFFFFFFF, (2048 - 4) / 4, (2048 - 8) / 12}};
  for (const auto& c : cases) {
    file.SetBE32(int64_t{7} * 2048, c.end);
    file.SetBE32(7 * 2048 + 4, c.end);
    map.SetTableAtOffset(int64_t{7} * 2048);
    EXPECT_EQ(c.vobus, map.Count()) << c.end;
    cells.SetTableAtOffset(7 * 2048 - 4);
    EXPECT_EQ(c.cells, cells.NumberOfCells()) << c.end;
  }
  TVOBU_Address_Map unbound;
  EXPECT_EQ(0, unbound.Count());
  map.AllocFor(3);
  map.SetVobuSector(0, 0);
  map.SetVobuSector(1, 40);
  map.SetVobuSector(2, 40);
  EXPECT_EQ(2, map.IndexOf(40));
  EXPECT_EQ(-1, map.IndexOf(41));
}

TEST(IfoTablesTitle, BuildersLayOutTheirChains) {
  TTitle_Program_Chain_Table one;
  one.AllocFor(1);
  EXPECT_EQ(286, one.TableSize());
  ASSERT_EQ(1, one.PGC_Tables_Count());
  EXPECT_EQ(16, one.PGC_Table(0)->BaseOffset());
  EXPECT_EQ(1, one.PGC_Table(0)->CellId(0));
  one.AllocFor(0);  // sized for one program at least: the chain fits
  EXPECT_EQ(286, one.TableSize());
  EXPECT_FALSE(one.OutOfRange());

  TFile file;
  const uint8_t programs[] = {2, 1}, cells[] = {3, 1}, commands[] = {0, 0};
  TTitle_Program_Chain_Table built;
  built.AllocFor(2, programs, cells, commands);
  EXPECT_FALSE(built.OutOfRange());
  file.WriteBytes(2048, built.TableBase(), built.TableSize());
  TTitle_Program_Chain_Table bound(&file);
  bound.SetTableAtOffset(2048);
  ASSERT_EQ(2, bound.PGC_Tables_Count());
  EXPECT_EQ(2048, bound.TableSize());
  EXPECT_EQ(built.TableSize() - 1, static_cast<int>(bound.EndAddress()));
  EXPECT_EQ(3, bound.PGC_Table(0)->NumberOfCells());
  EXPECT_EQ(0x02000000u, bound.PgcCategory(1));
}

TEST(IfoTablesTimeMap, TimeAtSector) {
  TTime_Map map;
  const int entries[] = {3};
  map.AllocFor(entries);
  map.SetTimeUnit(0, 1);
  map.SetMapEntry(0, 0, 100);
  map.SetMapEntry(0, 1, 200);
  map.SetMapEntry(0, 2, 300);
  // Below the first entry the time is negative: (Sector / e - 1) time units.
  EXPECT_DOUBLE_EQ((50.0 / 100 - 1) / 86400, map.TimeAtSector(50));
  EXPECT_DOUBLE_EQ((50.0 / 100 + 0) / 86400, map.TimeAtSector(150));
  EXPECT_EQ(0, map.TimeAtSector(300));
  TTime_Map empty;
  EXPECT_EQ(0, empty.TimeAtSector(5));
}

}  // namespace
