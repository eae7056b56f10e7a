#include <gtest/gtest.h>

#include <QString>

#include "dvd/titleset/DvdVideoFileName.h"
#include "dvd/titleset/TitleSetReAllocator.h"
#include "foundation/streams/QelFileStream.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

TEST(DvdVideoFileName, Table) {
  const struct {
    const char* name;
    bool expected;
  } cases[] = {
      {"VIDEO_TS.IFO", true},      {"VIDEO_TS.VOB", true},     {"VIDEO_TS.BUP", true},
      {"VTS_01_1.VOB", true},      {"VTS_99_0.IFO", true},     {"VTS_1_1.VOB", false},
      {"vts_01_1.vob", false},     {"VTS_01_1.TXT", false},    {"VTS_0A_1.VOB", false},
      {"/media/dvd/VIDEO_TS/VTS_02_3.VOB", true},              {"C:\\DVD\\VIDEO_TS\\VTS_02_0.BUP", true},
      {"/media/VTS_02_3.VOB/readme", false},                   {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, IsDvdVideoFileName(QString::fromUtf8(c.name))) << c.name;
}

std::string IfoBytes(const char* id, std::size_t sectors, std::uint32_t tableSector) {
  std::string b(sectors * 2048, '\0');
  b.replace(0, 12, id);
  b[15] = static_cast<char>(sectors * 3);  // last sector of the set
  b[31] = static_cast<char>(sectors - 1);  // last sector of the IFO
  b[0xC8 + 3] = static_cast<char>(tableSector);
  return b;
}

TEST(TitleSetReAllocator, MapsTheFolderInDiscOrderAndStopsAtAGap) {
  const fs::path dir = fenwix::test::MakeTempDir("vts");
  fenwix::test::WriteFile(dir / "VIDEO_TS.IFO", IfoBytes("DVDVIDEO-VMG", 2, 0));
  fenwix::test::WriteFile(dir / "VIDEO_TS.VOB", std::string(3 * 2048, 'v'));
  fenwix::test::WriteFile(dir / "VIDEO_TS.BUP", IfoBytes("DVDVIDEO-VMG", 2, 0));
  // A lower-case copy is found too: names the suite expects are looked up without case.
  fenwix::test::WriteFile(dir / "vts_01_0.ifo", IfoBytes("DVDVIDEO-VTS", 1, 0));
  fenwix::test::WriteFile(dir / "VTS_01_1.VOB", std::string(10 * 2048 + 1, 't'));
  fenwix::test::WriteFile(dir / "VTS_01_2.VOB", std::string(4 * 2048, 't'));
  fenwix::test::WriteFile(dir / "VTS_01_0.BUP", IfoBytes("DVDVIDEO-VTS", 1, 0));
  // Title set 3 without 2 is not reached.
  fenwix::test::WriteFile(dir / "VTS_03_0.IFO", IfoBytes("DVDVIDEO-VTS", 1, 0));

  const auto map = TTitleSetReAllocator::Create(QString::fromStdString(dir.string()));
  EXPECT_TRUE(map->Path().endsWith(u'/'));
  ASSERT_EQ(2, map->TsCount());
  EXPECT_EQ(0, map->FirstSectorOfVTS()[0]);
  EXPECT_EQ(3, map->VTSM_VOBS_Size()[0]);
  EXPECT_EQ(6, map->LastSectorOfVTS()[0]);
  EXPECT_EQ(7, map->FirstSectorOfVTS()[1]);
  EXPECT_EQ(7, map->LastSectorOfVTSI()[1]);
  EXPECT_EQ(7 + 1 + 11 + 4 + 1 - 1, map->LastSectorOfVTS()[1]);
  EXPECT_EQ(17, map->Total_size_Sector()[1]);

  const auto vmg = map->GetIFO(0);
  EXPECT_EQ(TIfo::TKind::VideoManager, vmg->Kind());
  const auto vts = map->GetIFO(1);
  EXPECT_EQ(TIfo::TKind::TitleSet, vts->Kind());
  EXPECT_EQ(0u, vts->LastIfoSector());
  EXPECT_TRUE(map->GetIFO(2)->IsDummy());
}

TEST(Ifo, BadTablesMakeADummyAndSizesAreBounded) {
  const fs::path dir = fenwix::test::MakeTempDir("ifo");
  const struct {
    std::string bytes;
    TIfo::TKind kind;
  } cases[] = {
      {IfoBytes("DVDVIDEO-VTS", 2, 1), TIfo::TKind::TitleSet},
      {IfoBytes("DVDVIDEO-VTS", 2, 9), TIfo::TKind::Dummy},  // table past the bytes held
      {IfoBytes("DVDVIDEO-XXX", 2, 0), TIfo::TKind::Dummy},
      {std::string(100, 'D'), TIfo::TKind::Dummy},
  };
  for (const auto& c : cases) {
    fenwix::test::WriteFile(dir / "x.ifo", c.bytes);
    auto s = TQelFileStream::Create_to_read(QString::fromStdString((dir / "x.ifo").string()));
    TIfo ifo;
    // Asking for more than the file holds reads what is there.
    ifo.LoadFromIsoImageStream(*s, s->GetSize() + 4096);
    EXPECT_EQ(c.kind, ifo.Kind());
    EXPECT_EQ(c.bytes.size(), ifo.Data().size());
  }
  auto s = TQelFileStream::Create_to_read(QString::fromStdString((dir / "x.ifo").string()));
  TIfo ifo;
  EXPECT_THROW(ifo.LoadFromIsoImageStream(*s, -1), EQelBadInput);
  EXPECT_THROW(ifo.LoadFromIsoImageStream(*s, 1LL << 40), EQelBadInput);
}

}  // namespace
