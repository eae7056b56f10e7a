#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "dvd/titleset/TitleSetReAllocator.h"
#include "dvd/titleset/tests/DvdFixture.h"
#include "foundation/streams/FileCluster.h"
#include "foundation/streams/FileClusterStream.h"
#include "image/dvdvideo/ImageTitlesetReallocator.h"
#include "image/dvdvideo/LayerBreakInIsofile.h"
#include "image/tree/FileEntry.h"
#include "image/tree/tests/TreeFixture.h"
#include "tests/support/QtPath.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using fenwix::test::MakeTempDir;
using fenwix::test::WriteFile;

// A DVD-Video session as the writing engine builds it: ISO 9660 and UDF 1.02.
void SetDvdVideoSession(TImageTree& tree) {
  tree.IncludeIso = true;
  tree.IncludeIsoFileVersion = true;
  tree.IncludeUdf = true;
  tree.IncludeJoliet = false;
  tree.SetUDF_Rev(UDF_102);
}

// genisoimage -dvd-video of the folder holding VIDEO_TS, with further options.
void Genisoimage(const fs::path& folder, const fs::path& image, const std::vector<std::string>& options) {
  std::vector<std::string> argv{"genisoimage", "-quiet", "-dvd-video", "-o", image.string()};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(folder.string());
  const auto r = fenwix::test::RunTool(argv, fenwix::test::ToolOptions().TimeoutMs(60000));
  ASSERT_TRUE(r.finished && r.code == 0) << r.err;
}

TEST(DvdVideoImage, ReallocatedFolderPlaysFromTheImage) {
  const fs::path source = MakeTempDir("src");
  dvdtest::CopyFolder(dvdtest::DvdAuthorFolder() / "VIDEO_TS", source / "VIDEO_TS");
  WriteFile(source / "readme.txt", "a file before the DVD-Video folder");
  TTitleSetReAllocator folderMap(Q(source / "VIDEO_TS"));
  ASSERT_EQ(1, folderMap.CheckAndReallocate());

  TImageTree tree;
  SetDvdVideoSession(tree);
  treetest::ScanInto(tree.rootdir(), source);
  const fs::path image = MakeTempDir("iso") / "dvd.iso";
  ASSERT_GT(treetest::BuildImage(tree, image), 0);

  // libdvdread reads from the image what it reads from the folder, and lsdvd lists it.
  const auto fromFolder = dvdtest::DvdreadFields(source), fromImage = dvdtest::DvdreadFields(image);
  ASSERT_GT(fromImage.size(), 100u);
  EXPECT_EQ(fromFolder, fromImage);
  const std::string listing = dvdtest::LsdvdOutput(image);
  EXPECT_NE(std::string::npos, listing.find("Title: 03, Length: 00:00:03.000 Chapters: 02, Cells: 02")) << listing;

  // Every sector field names its file's sector, counted from the IFO it lies in.
  const auto lba = dvdtest::IsoinfoLbas(image);
  ASSERT_TRUE(lba.count("VIDEO_TS.IFO")) << "isoinfo listed no DVD files";
  const int64_t vmg = lba.at("VIDEO_TS.IFO");
  TIfo ifo;
  ifo.LoadFromFile(Q(source / "VIDEO_TS" / "VIDEO_TS.IFO"));
  EXPECT_EQ(lba.at("VIDEO_TS.BUP") - vmg, int64_t{ifo.LastIfoSector()} + 1);
  for (int j = 0; j < ifo.VMG_PTT_SRPT.NumberOfTitles(); ++j) {
    const int ts = ifo.VMG_PTT_SRPT.GetTitleSetNumber(j);
    EXPECT_EQ(lba.at(QString::asprintf("VTS_%.2d_0.IFO", ts).toStdString()) - vmg,
              ifo.VMG_PTT_SRPT.GetTitleSetStartSector(j));
  }
  for (const int ts : {1, 2}) {
    const auto name = [&](const char* f) { return QString::asprintf(f, ts).toStdString(); };
    TIfo vts;
    vts.LoadFromFile(Q(source / "VIDEO_TS" / name("VTS_%.2d_0.IFO")));
    const int64_t at = lba.at(name("VTS_%.2d_0.IFO"));
    if (lba.count(name("VTS_%.2d_0.VOB"))) {
      EXPECT_EQ(lba.at(name("VTS_%.2d_0.VOB")) - at, vts.StartSectorOfMenuVob());
    }
    EXPECT_EQ(lba.at(name("VTS_%.2d_1.VOB")) - at, vts.StartSectorOfTitleVob());
    EXPECT_EQ(lba.at(name("VTS_%.2d_0.BUP")) - at, int64_t{vts.LastSector()} - vts.LastIfoSector());
  }

  // The map read back from the image holds the same layout at the image's sectors.
  TImageTree read;
  read.rfs_OnlyVideoDvdFiles = true;
  auto stream = TFileCluster::CreateSpannedReaderStream(Q(image));
  ASSERT_TRUE(read.ReadFileSystem(*stream, 0));
  TDirEntry* videoTs = read.rootdir().FindAnyDirEntry(QStringLiteral("VIDEO_TS"), true);
  ASSERT_NE(nullptr, videoTs);
  TImageTitlesetReallocator imageMap(videoTs, Q(image));
  EXPECT_EQ(folderMap.TsCount(), imageMap.TsCount());  // both end at the first missing title set
  EXPECT_EQ(vmg, imageMap.GetFirstSectorOfVTS(0));
  for (const int ts : {1, 2}) {
    EXPECT_EQ(folderMap.GetFirstSectorOfVTS(ts) + vmg, imageMap.GetFirstSectorOfVTS(ts));
    EXPECT_EQ(folderMap.GetLastSectorOfVTS(ts) + vmg, imageMap.GetLastSectorOfVTS(ts));
    EXPECT_EQ(folderMap.GetVTSM_VOBS_Size(ts), imageMap.GetVTSM_VOBS_Size(ts));
    const auto fromImageIfo = imageMap.GetIFO(ts);
    ASSERT_NE(nullptr, fromImageIfo);
    EXPECT_TRUE(fromImageIfo->GoodIFO());
    EXPECT_EQ(folderMap.GetIFO(ts)->LastSector(), fromImageIfo->LastSector());
  }
  EXPECT_EQ(nullptr, imageMap.GetIFO(5));
}

TEST(DvdVideoImage, NoBreakWithoutAReadableVideoFolder) {
  const fs::path dir = MakeTempDir("nolb");
  WriteFile(dir / "garbage.iso", std::string(1 << 20, 'g'));
  const fs::path data = dir / "data";
  WriteFile(data / "a.txt", "no video here");
  TImageTree tree;
  SetDvdVideoSession(tree);
  treetest::ScanInto(tree.rootdir(), data);
  ASSERT_GT(treetest::BuildImage(tree, dir / "data.iso"), 0);
  for (const char* name : {"garbage.iso", "data.iso", "missing.iso"}) {
    const TLayerBreakInIsofile lb(Q(dir / name), 0);
    EXPECT_FALSE(lb.LayerBreakFound()) << name;
    EXPECT_EQ(4173824, lb.MediaSectorSize());
  }
  TImageTitlesetReallocator empty(nullptr, Q(dir));
  EXPECT_EQ(1, empty.TsCount());
}

// A title set too large for one layer of a DVD+R DL, of sparse VOB files: its cell 2
// starts where the VOBUs around it are smallest, in the middle of both windows.
TEST(DvdVideoImage, LayerBreakOfADualLayerSessionIsFoundAgainInItsImage) {
  const fs::path source = MakeTempDir("dl"), videoTs = source / "VIDEO_TS";
  constexpr uint32_t kVobSectors = 420000, kVobs = 5, kTotal = kVobSectors * kVobs;
  constexpr uint32_t kTarget = 1500000;
  std::vector<uint32_t> vobus;
  for (uint32_t v = 0; v < kTotal; v += 1000) {
    if (v == kTarget - 1000) {
      vobus.insert(vobus.end(), {v, kTarget - 100, kTarget, kTarget + 100});
      continue;
    }
    if (v == kTarget) continue;
    vobus.push_back(v);
  }
  {
    TVMG_PTT_SRPT_Table titles;
    titles.Allocfor(1);
    TIfo vmg;
    vmg.AllocVMGFromMultiTables(1, &titles, nullptr, nullptr, nullptr, nullptr);
    fs::create_directories(videoTs);
    vmg.SaveToFile(Q(videoTs / "VIDEO_TS.IFO"));
    vmg.SaveToFile(Q(videoTs / "VIDEO_TS.BUP"));
    TCell_Address_Table cells;
    cells.AllocFor(2);
    cells.SetCellStartSector(1, kTarget);
    TVOBU_Address_Map map;
    map.AllocFor(static_cast<int>(vobus.size()));
    for (std::size_t k = 0; k < vobus.size(); ++k) map.SetVobuSector(static_cast<int>(k), vobus[k]);
    TIfo vts;
    vts.AllocVTSFromMultiTables(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &cells, &map);
    vts.SetStartSectorOfTitleVob(vts.LastIfoSector() + 1);
    vts.SaveToFile(Q(videoTs / "VTS_01_0.IFO"));
    vts.SaveToFile(Q(videoTs / "VTS_01_0.BUP"));
    for (uint32_t k = 1; k <= kVobs; ++k) {
      const fs::path vob = videoTs / QString::asprintf("VTS_01_%u.VOB", k).toStdString();
      WriteFile(vob, "");
      fs::resize_file(vob, uintmax_t{kVobSectors} * 2048);
    }
    // The VMG's title search pointer names where the title set lies.
    TTitleSetReAllocator(Q(videoTs)).CheckAndReallocate();
  }
  TImageTree tree;
  SetDvdVideoSession(tree);
  tree.SetDiscSize(4173824);
  treetest::ScanInto(tree.rootdir(), source);
  const fs::path image = MakeTempDir("dliso") / "dl.iso";
  ASSERT_GT(treetest::BuildImage(tree, image), 0);
  const int32_t proposed = tree.ProposedLayerBreakSector();
  ASSERT_GT(proposed, 0);
  EXPECT_EQ(0, proposed % 16);
  const TFileEntry* first = tree.FindMediaFile(QStringLiteral("VIDEO_TS\\VTS_01_1.VOB"));
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(int64_t{first->MediaStartLba()} + kTarget, proposed);
  EXPECT_LT(proposed, (4173824 - 256) / 2);
  EXPECT_GE(proposed, (tree.TotalVolumeSize() + 256) / 2);
  EXPECT_LT(tree.LayerBreakGap(), 16u);

  const TLayerBreakInIsofile lb(Q(image), 0);
  ASSERT_TRUE(lb.LayerBreakFound());
  EXPECT_EQ(static_cast<uint32_t>(proposed), lb.LayerBreakLba());
  EXPECT_EQ(fs::file_size(image), static_cast<uintmax_t>(lb.Isosize()));
}

// dvdauthor pads a VMG without a menu to 32 sectors and genisoimage -dvd-video lays the
// files out as the IFOs say, so the title sets do not lie end to end. The break is a
// VOBU start as libdvdread reads it from the image, and the image holds a navigation
// pack there. (With Rock Ridge, the small fixture has a VOBU on a 16-sector boundary
// inside the window.)
TEST(DvdVideoImage, LayerBreakOfAPaddedImageIsAVobuStartOfTheImage) {
  const fs::path folder = dvdtest::DvdAuthorFolder(), image = MakeTempDir("pad") / "dvd.iso";
  Genisoimage(folder, image, {"-R"});
  const auto lba = dvdtest::IsoinfoLbas(image);
  ASSERT_TRUE(lba.count("VTS_01_0.IFO")) << "isoinfo listed no DVD files";
  const int64_t vmgFiles = 2 * int64_t(fs::file_size(folder / "VIDEO_TS" / "VIDEO_TS.IFO")) / 2048;
  ASSERT_GT(lba.at("VTS_01_0.IFO") - lba.at("VIDEO_TS.IFO"), vmgFiles) << "the VMG is not padded";

  const auto fields = dvdtest::DvdreadFields(image);
  ASSERT_FALSE(fields.empty());
  std::set<int64_t> vobuStarts;
  for (const int ts : {1, 2}) {
    const std::string p = "vts" + std::to_string(ts);
    const int64_t base =
        lba.at(QString::asprintf("VTS_%.2d_0.IFO", ts).toStdString()) + std::stoll(fields.at(p + ".title_vobs"));
    ASSERT_EQ(lba.at(QString::asprintf("VTS_%.2d_1.VOB", ts).toStdString()), base);
    for (int k = 0; k < std::stoi(fields.at(p + ".vobu.count")); ++k)
      vobuStarts.insert(base + std::stoll(fields.at(p + ".vobu" + std::to_string(k))));
  }

  // The window is the second half of the image.
  const auto sectors = static_cast<int32_t>(fs::file_size(image) / 2048);
  const TLayerBreakInIsofile lb(Q(image), 2 * sectors);
  ASSERT_TRUE(lb.LayerBreakFound()) << lb.NoBreakReason().toStdString();
  EXPECT_TRUE(lb.NoBreakReason().isEmpty());
  const int64_t at = lb.LayerBreakLba();
  EXPECT_EQ(1u, vobuStarts.count(at)) << at;
  EXPECT_EQ(0, at % 16);
  EXPECT_GE(at, sectors / 2);
  EXPECT_LT(at, sectors);
  std::ifstream in(image, std::ios::binary);
  in.seekg(at * 2048);
  char pack[42] = {};
  ASSERT_TRUE(in.read(pack, sizeof pack));
  EXPECT_EQ(std::string("\0\0\1\xBA", 4), std::string(pack, 4)) << "no pack header at " << at;
  EXPECT_EQ(std::string("\0\0\1\xBF", 4), std::string(pack + 38, 4)) << "no navigation pack at " << at;
}

// A -sort file that moves the title VOBs leaves the IFOs pointing elsewhere than the
// files lie: no break is proposed, and the reason names the title set.
TEST(DvdVideoImage, NoBreakWhereTheIfosDisagreeWithTheImage) {
  const fs::path dir = MakeTempDir("sort"), folder = dir / "dvd";
  dvdtest::CopyFolder(dvdtest::DvdAuthorFolder(), folder);
  const fs::path vts = fs::canonical(folder) / "VIDEO_TS";
  std::ofstream(dir / "sort.txt") << (vts / "VTS_02_1.VOB").string() << " 50\n"
                                  << (vts / "VTS_01_1.VOB").string() << " 10\n";
  const fs::path image = dir / "sorted.iso";
  Genisoimage(fs::canonical(folder), image, {"-R", "-sort", (dir / "sort.txt").string()});
  const auto lba = dvdtest::IsoinfoLbas(image);
  ASSERT_LT(lba.at("VTS_02_1.VOB"), lba.at("VTS_01_1.VOB")) << "the sort file was not applied";

  const auto sectors = static_cast<int32_t>(fs::file_size(image) / 2048);
  const TLayerBreakInIsofile lb(Q(image), 2 * sectors);
  EXPECT_FALSE(lb.LayerBreakFound()) << lb.LayerBreakLba();
  EXPECT_TRUE(lb.NoBreakReason().contains(QStringLiteral("title set"))) << lb.NoBreakReason().toStdString();
}

}  // namespace
