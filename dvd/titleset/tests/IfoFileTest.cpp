#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QRegularExpression>

#include "dvd/titleset/DvdVideoFileName.h"
#include "dvd/titleset/Ifo.h"
#include "dvd/titleset/tests/DvdFixture.h"
#include "tests/support/QtPath.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using fenwix::test::MakeTempDir;
using fenwix::test::ReadFile;
using fenwix::test::WriteFile;

// A title-set IFO of `sectors` sectors whose sector fields (200-228) point at sector 1.
std::string VtsBytes(int sectors) {
  std::string b(static_cast<std::size_t>(sectors) * 2048, '\0');
  b.replace(0, 12, "DVDVIDEO-VTS");
  for (int field = 200; field <= 228; field += 4) b[static_cast<std::size_t>(field) + 3] = 1;
  return b;
}

void SetBE32(std::string& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
}

TEST(IfoFile, GoodIfoNeedsAWholeSectorAndBoundTables) {
  const fs::path dir = MakeTempDir("ifo");
  const struct {
    const char* what;
    std::string bytes;
    bool good;
  } cases[] = {
      {"padded", VtsBytes(2), true},
      {"2047 bytes", std::string(VtsBytes(1)).substr(0, 2047), false},
      {"2048 bytes, tables past the end", VtsBytes(1), false},
      {"byte 32 set",
       [] {
         auto b = VtsBytes(2);
         b[32] = 1;
         return b;
       }(),
       false},
      {"other header",
       [] {
         auto b = VtsBytes(2);
         b[11] = 'X';
         return b;
       }(),
       false},
      {"sector with bit 20",
       [] {
         auto b = VtsBytes(2);
         SetBE32(b, 212, 0x00100000);
         return b;
       }(),
       false},
      {"sector wrapping to 0",
       [] {
         auto b = VtsBytes(2);
         SetBE32(b, 212, 0x00200000);
         return b;
       }(),
       false},
      {"sector wrapping to 1",
       [] {
         auto b = VtsBytes(2);
         SetBE32(b, 212, 0x00400001);
         return b;
       }(),
       false},
  };
  for (const auto& c : cases) {
    WriteFile(dir / "VTS_01_0.IFO", c.bytes);
    TIfo ifo;
    ifo.LoadFromFile(Q(dir / "VTS_01_0.IFO"));
    EXPECT_EQ(c.good, ifo.GoodIFO()) << c.what;
  }
  std::string b = VtsBytes(2);
  SetBE32(b, 212, 0x00100000);
  SetBE32(b, 200, 0);
  WriteFile(dir / "VTS_07_0.BUP", b);
  TIfo ifo;
  ifo.LoadFromFile(Q(dir / "VTS_07_0.BUP"));
  EXPECT_EQ(7, ifo.TsIndex());
  EXPECT_EQ(Q(dir / "VTS_07_0.BUP"), ifo.FileName());
  EXPECT_TRUE(ifo.DummyIfo());
  EXPECT_TRUE(ifo.VTS_PTT_SRPT.Empty());  // sector 0: no table, and the next ones bind
  EXPECT_FALSE(ifo.VTS_PGCI_Table.Empty());
  EXPECT_FALSE(ifo.VTSM_PGCI_UT_Table.Empty());
  EXPECT_TRUE(ifo.VTS_TMAPTI_Table.Empty());
  EXPECT_TRUE(ifo.VTS_VOBU_ADMAP_Table.Empty());
  TIfo missing;
  missing.LoadFromFile(Q(dir / "none.IFO"));
  EXPECT_FALSE(missing.GoodIFO());
  EXPECT_EQ(0, missing.TableSize());
}

TEST(IfoFile, DvdVideoFileNames) {
  const struct {
    const char* name;
    bool expected;
  } cases[] = {
      {"D:\\x\\VTS_12_3.VOB", true},     {"VIDEO_TS.BUP", true},
      {"VTS_01_0.IFO.TMP", true},        {"/media/VTS_01_1.VOB", true},
      {"vts_01_0.ifo", false},           {"VTS_1_0.IFO", false},
      {"VIDEO_TS.DAT", false},           {"VTS_0A_1.VOB", false},
      {"/x/VTS_02_3.VOB/readme", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, IsDvdVideoFileName(QString::fromUtf8(c.name))) << c.name;
}

TEST(IfoFile, AssemblesTitleSetsAndVideoManagers) {
  TVTS_PTT_SRPT_Table ptt;
  ptt.ResizeTable(100);
  ptt.SetBE32(96, 0x01020304);
  TIfoPart pgci;
  pgci.ResizeTable(3000);
  pgci.SetByte(2999, 0x77);
  TIfo vts;
  vts.AllocVTSFromMultiTables(&ptt, &pgci, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(vts.VTS());
  EXPECT_EQ(1u, vts.VTS_PTT_SRPT_Sector());
  EXPECT_EQ(2u, vts.VTS_PGCI_Sector());
  EXPECT_EQ(0u, vts.VTS_TMAPTI_Sector());
  EXPECT_EQ(8192, vts.TableSize());
  EXPECT_EQ(3u, vts.LastIfoSector());
  EXPECT_EQ(2047u, vts.VTS_MAT_EndByte());
  EXPECT_EQ(0x01020304u, vts.GetBE32(2048 + 96));
  EXPECT_EQ(0x77, vts.GetByte(2 * 2048 + 2999));
  for (int64_t at = 2048 + 100; at < 4096; ++at) ASSERT_EQ(0, vts.GetByte(at)) << at;
  for (int64_t at = 4096 + 3000; at < 8192; ++at) ASSERT_EQ(0, vts.GetByte(at)) << at;

  for (const int commands : {1, 3, 200}) {
    TVMG_PTT_SRPT_Table titles;
    titles.Allocfor(2);
    TIfo vmg;
    vmg.AllocVMGFromMultiTables(commands, &titles, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(vmg.VTS());
    EXPECT_EQ(1024u, vmg.FP_PGC_Start());
    EXPECT_EQ(1u, vmg.VMG_TT_SRPT_Sector());
    EXPECT_EQ(2, vmg.VMG_PTT_SRPT.NumberOfTitles());
    EXPECT_EQ(QStringLiteral("QEL SOFTWARE"), vmg.VMGProviderID());
    // A first-play chain ends inside the first sector, whatever count is asked for.
    const int kept = std::min(commands, 97);
    EXPECT_EQ(kept, vmg.FP_PGC_Table.CtNumberOfPreCommands());
    EXPECT_EQ(1267u + 8u * static_cast<unsigned>(kept), vmg.VMGI_MAT_EndByte());
    EXPECT_LT(vmg.VMGI_MAT_EndByte(), 2048u);
    EXPECT_EQ(0x30, vmg.GetByte(1024 + 236 + 8));
    EXPECT_FALSE(vmg.OutOfRange());
  }
}

TEST(IfoFile, VobuAtTimeAndDuration) {
  TVOBU_Address_Map map;
  map.AllocFor(4);
  for (int i = 0; i < 4; ++i) map.SetVobuSector(i, static_cast<uint32_t>(10 * i));
  TIfo vts;
  vts.AllocVTSFromMultiTables(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &map);
  vts.VTS_VOBU_ADMAP_Table.SetTableAtOffset(int64_t{vts.VTS_VOBU_ADMAP_Sector()} * 2048);
  vts.VTS_VOBS_Attributes.SetStandard(1);
  EXPECT_EQ(10u, vts.VobuSectorAtTime(false, 0.5 / 86400));
  EXPECT_EQ(30u, vts.VobuSectorAtTime(false, 1.0));
  EXPECT_EQ(0u, vts.VobuSectorAtTime(true, 1.0));  // no menu map
  EXPECT_DOUBLE_EQ(4 * 12.0 / 25 / 86400, vts.RoughtDuration());
}

TEST(IfoFile, SavesWithoutFollowingLinksAndTemporaryFilesAreUnique) {
  const fs::path dir = MakeTempDir("save");
  WriteFile(dir / "VTS_01_0.IFO", VtsBytes(2));
  TIfo ifo;
  ifo.LoadFromFile(Q(dir / "VTS_01_0.IFO"));
  ASSERT_TRUE(ifo.GoodIFO());
  WriteFile(dir / "victim", "keep");
  fs::create_symlink(dir / "victim", dir / "link.IFO");
  EXPECT_THROW(ifo.SaveToFile(Q(dir / "link.IFO")), EQelIoError);
  EXPECT_EQ("keep", ReadFile(dir / "victim"));

  const fs::path tmp = MakeTempDir("tmp");
  const QString a = ifo.SaveToTempFile(Q(tmp)), b = ifo.SaveToTempFile(Q(tmp));
  EXPECT_NE(a, b);
  EXPECT_TRUE(IsDvdVideoFileName(a)) << a.toStdString();
  for (const QString& f : {a, b}) {
    struct stat st {};
    ASSERT_EQ(0, ::stat(f.toLocal8Bit().constData(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777u);
    EXPECT_EQ(VtsBytes(2), ReadFile(f.toStdString()));
  }
}

// Our reading of a volume, under the keys DvdreadDump prints.
struct TOurFields {
  std::map<std::string, std::string> f;

  template <typename V>
  void Put(const std::string& k, V v) {
    f[k] = std::to_string(v);
  }
  void Time(const std::string& k, const TIfoPart& part, int64_t at) {
    char t[9];
    std::snprintf(t, sizeof t, "%02x%02x%02x%02x", part.GetByte(at), part.GetByte(at + 1), part.GetByte(at + 2),
                  part.GetByte(at + 3));
    f[k] = t;
  }
  void Video(const std::string& p, const TIFOVideoAttributes& v) {
    Put(p + ".mpeg", v.CodingMode());
    Put(p + ".format", v.Standard());
    Put(p + ".aspect", v.AspectRatio());
    // libdvdread takes the resolution one bit lower than this system and dvdauthor
    // do (its picture_size is bits 3-2 of byte 1, its bit_rate bit 4): compared raw.
    Put(p + ".size", (v.GetByte(1) >> 2) & 3);
    Put(p + ".cbr", (v.GetByte(1) >> 4) & 1);
    Put(p + ".film", v.Film());
    Put(p + ".letterboxed", v.LetterBoxed());
  }
  void Pgc(const std::string& p, TPGC_Table& g) {
    Put(p + ".programs", g.NumberOfPrograms());
    Put(p + ".cells", g.NumberOfCells());
    Time(p + ".time", g, 4);
    for (int i = 0; g.OffsetToProgramMap() && i < g.NumberOfPrograms(); ++i)
      Put(p + ".map" + std::to_string(i), g.ProgramMapEntry(i));
    for (int i = 0; g.OffsetToCellPlaybackInfoTable() && i < g.NumberOfCells(); ++i) {
      const std::string c = p + ".cell" + std::to_string(i);
      Put(c + ".first", g.GetCellFirstSector(i));
      Put(c + ".last", g.GetCellLastSector(i));
      Time(c + ".time", g, g.OffsetToCellPlaybackInfoTable() + 24 * i + 4);
    }
    if (g.OffsetToCommand()) Put(p + ".pre", g.CtNumberOfPreCommands());
  }
  void Cadt(const std::string& p, const TCell_Address_Table& c) {
    if (c.Empty()) return;
    Put(p + ".vobs", c.NumberOfVOBs());
    Put(p + ".count", c.NumberOfCells());
    for (int i = 0; i < c.NumberOfCells(); ++i) Put(p + std::to_string(i), c.GetCellStartSector(i));
  }
  void Vobus(const std::string& p, const TVOBU_Address_Map& m) {
    if (m.Empty()) return;
    Put(p + ".count", m.Count());
    for (int i = 0; i < m.Count(); ++i) Put(p + std::to_string(i), m.GetVobuSector(i));
  }

  // The manager's information file, then that of title set n.
  void Vmg(TIfo& vmg) {
    Put("vmg.last_sector", vmg.LastSector());
    Put("vmg.ifo_last_sector", vmg.LastIfoSector());
    Put("vmg.version", vmg.GetByte(33));
    Put("vmg.title_sets", vmg.VMGNumberOfTitleSets());
    f["vmg.provider"] = vmg.VMGProviderID().toStdString();
    Put("vmg.mat_end", vmg.VMGI_MAT_EndByte());
    Put("vmg.fp_pgc", vmg.FP_PGC_Start());
    Put("vmg.menu_vobs", vmg.StartSectorOfMenuVob());
    Video("vmg.video", vmg.VMG_VOBS_Attributes);
    Pgc("vmg.fp", vmg.FP_PGC_Table);
    Put("vmg.titles", vmg.VMG_PTT_SRPT.NumberOfTitles());
    for (int j = 0; j < vmg.VMG_PTT_SRPT.NumberOfTitles(); ++j) {
      const std::string t = "vmg.t" + std::to_string(j);
      Put(t + ".angles", vmg.VMG_PTT_SRPT.NumberOfAngles(j));
      Put(t + ".ptts", vmg.VMG_PTT_SRPT.NumberOfChapters(j));
      Put(t + ".vts", vmg.VMG_PTT_SRPT.GetTitleSetNumber(j));
      Put(t + ".ttn", vmg.VMG_PTT_SRPT.TitleNumberInTitleSet(j));
      Put(t + ".start", vmg.VMG_PTT_SRPT.GetTitleSetStartSector(j));
    }
  }
  void Vts(int n, TIfo& vts) {
    EXPECT_EQ(n, vts.TsIndex());
    const std::string p = "vts" + std::to_string(n);
    Put(p + ".last_sector", vts.LastSector());
    Put(p + ".ifo_last_sector", vts.LastIfoSector());
    Put(p + ".menu_vobs", vts.StartSectorOfMenuVob());
    Put(p + ".title_vobs", vts.StartSectorOfTitleVob());
    Put(p + ".mat_end", vts.VTS_MAT_EndByte());
    Put(p + ".category", vts.VTSCategory());
    Video(p + ".video", vts.VTS_VOBS_Attributes);
    const TVTS_PTT_SRPT_Table& ptt = vts.VTS_PTT_SRPT;
    Put(p + ".ptt.titles", ptt.NumberOfTitles());
    for (int t = 0; t < ptt.NumberOfTitles(); ++t) {
      const uint32_t from = ptt.TitleOffset(t);
      const uint32_t to = t + 1 < ptt.NumberOfTitles() ? ptt.TitleOffset(t + 1) : ptt.EndAddress() + 1;
      for (uint32_t at = from, k = 0; at < to; at += 4, ++k)
        f[p + ".ptt" + std::to_string(t) + "." + std::to_string(k)] =
            std::to_string(ptt.GetBE16(at)) + "/" + std::to_string(ptt.GetBE16(at + 2));
    }
    Put(p + ".pgcs", vts.VTS_PGCI_Table.NumberOfProgramChains());
    for (int i = 0; i < vts.VTS_PGCI_Table.PGC_Tables_Count(); ++i)
      Pgc(p + ".pgc" + std::to_string(i), *vts.VTS_PGCI_Table.PGC_Table(i));
    if (!vts.VTSM_PGCI_UT_Table.Empty()) {
      Put(p + ".menu.units", vts.VTSM_PGCI_UT_Table.NumberOfLanguageUnits());
      for (int u = 0; u < vts.VTSM_PGCI_UT_Table.NumberOfLanguageUnits(); ++u)
        Put(p + ".menu.u" + std::to_string(u) + ".pgcs", vts.VTSM_PGCI_UT_Table.GetUnitPgcCount(u));
    }
    Cadt(p + ".cadt", vts.VTS_C_ADT_Table);
    Vobus(p + ".vobu", vts.VTS_VOBU_ADMAP_Table);
    Cadt(p + ".menu.cadt", vts.VTSM_C_ADT_Table);
    Vobus(p + ".menu.vobu", vts.VTSM_VOBU_ADMAP_Table);
    const TTime_Map& tm = vts.VTS_TMAPTI_Table;
    if (!tm.Empty()) {
      Put(p + ".tmaps", tm.NumberOfProgramChains());
      for (int i = 0; i < tm.NumberOfProgramChains(); ++i) {
        const std::string m = p + ".tmap" + std::to_string(i);
        Put(m + ".unit", tm.GetTimeUnit(i));
        Put(m + ".count", tm.GetEntryCount(i));
        for (int e = 0; e < tm.GetEntryCount(i); ++e)
          Put(m + ".e" + std::to_string(e), static_cast<uint32_t>(tm.GetMapEntry(i, e)));
      }
    }
    EXPECT_FALSE(vts.OutOfRange()) << n;
  }
};

std::map<std::string, std::string> OurFields(const fs::path& videoTs) {
  TOurFields fields;
  TIfo vmg;
  vmg.LoadFromFile(Q(videoTs / "VIDEO_TS.IFO"));
  EXPECT_TRUE(vmg.GoodIFO());
  fields.Vmg(vmg);
  for (int n = 1; n <= vmg.VMGNumberOfTitleSets(); ++n) {
    TIfo vts;
    vts.LoadFromFile(Q(videoTs / QString::asprintf("VTS_%.2d_0.IFO", n).toStdString()));
    EXPECT_TRUE(vts.GoodIFO()) << n;
    fields.Vts(n, vts);
  }
  EXPECT_FALSE(vmg.OutOfRange());
  return fields.f;
}

TEST(IfoFileOracle, EveryFieldAsLibdvdreadReadsIt) {
  const fs::path volume = dvdtest::DvdAuthorFolder();
  const auto theirs = dvdtest::DvdreadFields(volume);
  ASSERT_GT(theirs.size(), 100u);
  const auto ours = OurFields(volume / "VIDEO_TS");
  for (const auto& [key, value] : theirs) {
    const auto it = ours.find(key);
    ASSERT_NE(ours.end(), it) << key;
    EXPECT_EQ(value, it->second) << key;
  }
  EXPECT_EQ(theirs.size(), ours.size());
}

TEST(IfoFileOracle, TitlesAsLsdvdShowsThem) {
  const fs::path volume = dvdtest::DvdAuthorFolder();
  const std::string listing = dvdtest::LsdvdOutput(volume);
  TIfo vmg;
  vmg.LoadFromFile(Q(volume / "VIDEO_TS" / "VIDEO_TS.IFO"));
  const QRegularExpression title(
      QStringLiteral(R"(Title: (\d+), Length: (\d+):(\d+):(\d+)\.(\d+) Chapters: (\d+), Cells: (\d+))"));
  int seen = 0;
  for (auto it = title.globalMatch(QString::fromStdString(listing)); it.hasNext(); ++seen) {
    const auto m = it.next();
    const int j = m.captured(1).toInt() - 1;
    EXPECT_EQ(m.captured(6).toInt(), vmg.VMG_PTT_SRPT.NumberOfChapters(j));
    TIfo vts;
    vts.LoadFromFile(Q(volume / "VIDEO_TS" /
                       QString::asprintf("VTS_%.2d_0.IFO", vmg.VMG_PTT_SRPT.GetTitleSetNumber(j)).toStdString()));
    TPGC_Table& pgc = *vts.VTS_PGCI_Table.PGC_Table(vmg.VMG_PTT_SRPT.TitleNumberInTitleSet(j) - 1);
    EXPECT_EQ(m.captured(7).toInt(), pgc.NumberOfCells());
    const int64_t ms = ((m.captured(2).toLongLong() * 60 + m.captured(3).toInt()) * 60 + m.captured(4).toInt()) * 1000 +
                       m.captured(5).toInt();
    const uint32_t frames = pgc.PlaybackTime();
    EXPECT_EQ(ms, int64_t{frames} * 1000 / pgc.Fps());
    EXPECT_EQ(25, pgc.Fps());
    EXPECT_TRUE(listing.find("Width: " + std::to_string(vts.VTS_VOBS_Attributes.Width())) != std::string::npos);
  }
  EXPECT_EQ(3, seen);
}

TEST(IfoFileOracle, LoadSaveReloadIsByteForByte) {
  const fs::path videoTs = dvdtest::DvdAuthorFolder() / "VIDEO_TS";
  const fs::path out = MakeTempDir("resave");
  for (const char* name : {"VIDEO_TS.IFO", "VTS_01_0.IFO", "VTS_02_0.BUP"}) {
    TIfo ifo;
    ifo.LoadFromFile(Q(videoTs / name));
    ASSERT_TRUE(ifo.GoodIFO()) << name;
    ifo.SaveToFile(Q(out / name));
    EXPECT_EQ(ReadFile(videoTs / name), ReadFile(out / name)) << name;
    TIfo again;
    again.LoadFromFile(Q(out / name));
    EXPECT_TRUE(again.GoodIFO());
    EXPECT_EQ(ifo.TableSize(), again.TableSize());
  }
}

}  // namespace
