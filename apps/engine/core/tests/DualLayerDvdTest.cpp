// A DVD-Video title set larger than one layer written to a DVD+R DL: the layer break
// the image proposes from the IFO cell table reaches the drive, and outside readers
// read the exported disc, layer 1 included. Gigabytes move: this test is labelled long.
#include <gtest/gtest.h>

#include <QString>
#include <map>
#include <regex>

#include "apps/engine/core/tests/WriteRunSupport.h"
#include "apps/manager/project/ProjectKinds.h"
#include "drive/write/WriteEngine.h"
#include "dvd/titleset/tests/DvdFixture.h"
#include "platform/vrec/MediumState.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace enginetest;
using fenwix::test::RunTool;

// The first sector of a file of an image, as isoinfo lists it; -1 when not listed.
int64_t ExtentOf(const fs::path& image, const std::string& dir, const std::string& name) {
  const std::string listing = RunTool({"isoinfo", "-l", "-i", image.string()}).out;
  const std::regex line(R"(\[\s*(\d+)\s+\d+\]\s+)" + name + R"(;1)");
  const size_t at = listing.find("Directory listing of /" + dir + "/");
  std::smatch m;
  if (at == std::string::npos) return -1;
  const std::string part = listing.substr(at);
  return std::regex_search(part, m, line) ? std::stoll(m[1]) : -1;
}

// Seconds of an "hh:mm:ss" text.
int Seconds(const std::string& hms) {
  return std::stoi(hms.substr(0, 2)) * 3600 + std::stoi(hms.substr(3, 2)) * 60 + std::stoi(hms.substr(6, 2));
}

constexpr int kCells = 72;  // of about one minute each: 4.4 GB, more than the 2 086 912 sectors of a layer

// Frames before the 0-based cell i: long and short cells alternate.
int FramesBefore(int i) { return (i + 1) / 2 * dvdtest::kLongCellFrames + i / 2 * dvdtest::kShortCellFrames; }

// Sectors of the VOBUs before and after a cell start, from libdvdread's tables.
int64_t NeighbourSectors(const std::map<std::string, std::string>& fields, int cell) {
  const int64_t start = std::stoll(fields.at("vts1.cadt" + std::to_string(cell)));
  const int count = std::stoi(fields.at("vts1.vobu.count"));
  const auto vobu = [&](int k) { return std::stoll(fields.at("vts1.vobu" + std::to_string(k))); };
  for (int k = 1; k + 1 < count; ++k)
    if (vobu(k) == start) return vobu(k + 1) - vobu(k - 1);
  return -1;
}

// What libdvdread and lsdvd read of the disc, and the VOBs on both layers byte for byte.
void ExpectDiscReadsAsTheFolder(const fs::path& disc, const fs::path& folder, const fs::path& work,
                                const std::map<std::string, std::string>& source) {
  const auto read = dvdtest::DvdreadFields(disc);
  for (int i = 0; i < kCells; ++i) {
    const std::string key = "vts1.cadt" + std::to_string(i);
    ASSERT_EQ(read.count(key), 1u) << "libdvdread cannot read the disc";
    EXPECT_EQ(read.at(key), source.at(key));
  }
  const std::string lsdvd = dvdtest::LsdvdOutput(disc);
  const int seconds = FramesBefore(kCells) / 25;
  EXPECT_NE(
      lsdvd.find(QString::asprintf("Title: 01, Length: %.2d:%.2d:%.2d", seconds / 3600, seconds / 60 % 60, seconds % 60)
                     .toStdString()),
      std::string::npos)
      << lsdvd;
  EXPECT_NE(lsdvd.find("Cells: " + std::to_string(kCells)), std::string::npos) << lsdvd;
  for (int n = 1; n <= 5; ++n) {
    const std::string name = "VTS_01_" + std::to_string(n) + ".VOB";
    const fs::path copy = work / name;
    ASSERT_EQ(
        RunTool({"7z", "x", "-so", disc.string(), "VIDEO_TS/" + name}, fenwix::test::ToolOptions().OutputFile(copy))
            .code,
        0)
        << name;
    EXPECT_EQ(RunTool({"cmp", copy.string(), (folder / "VIDEO_TS" / name).string()}).code, 0) << name;
    fs::remove(copy);
  }
}

TEST(DualLayerDvd, LayerBreakAtACellStartOfTheIfoCellTable) {
  StartedLog log;
  const fs::path work = fenwix::test::MakeTempDir("long");
  const fs::path folder = dvdtest::LongTitleFolder(work, kCells);
  const auto source = dvdtest::DvdreadFields(folder);
  ASSERT_EQ(source.count("vts1.cadt.count"), 1u) << "libdvdread cannot read the folder";
  ASSERT_EQ(source.at("vts1.cadt.count"), std::to_string(kCells));

  Recorder rec("dvd+r-dl");
  rec.KeepWrittenData(false);
  rec.Scheduler().SetPatience(std::chrono::minutes(40), 1 << 30);
  Window w;
  SchedulerPoster poster;
  int64_t sessionStart = -1;
  {
    WriteRun run(w, poster, &rec, PROJECT_KIND_VIDEODVD, folder, Fs::DvdVideo, false);
    RunToEnd(rec, run, w);
    ASSERT_FALSE(w.FailedLook()) << log.All();
    EXPECT_EQ(run.MediaStats().Msr.Success, 1) << log.All();
    EXPECT_GT(run.Tree().ProposedLayerBreakSector(), 0) << log.All();
    EXPECT_EQ(run.WriteEngine()->RecommendedLayerBreak, run.Tree().ProposedLayerBreakSector());
    sessionStart = run.WriteEngine()->FirstSectorIndex;
  }
  const fenwix::platform::vrec::MediumState state = rec.State();
  const int64_t layerBreak = state.layerBreak;
  ASSERT_GT(layerBreak, 0) << "the drive received no layer break\n" << log.All();
  EXPECT_EQ(layerBreak % 16, 0);
  EXPECT_GE(2 * (layerBreak - sessionStart), state.RecordedEnd() - sessionStart) << "less than half on layer 0";
  EXPECT_LE(layerBreak, state.capacity / 2);

  const fs::path disc = Export(rec, "dl.iso");
  // The break is where a cell of the cell table starts: the cell's sector in the title
  // plus the title's first sector on the disc (the session starts at 0 on a blank disc,
  // so the directory's sectors are the disc's).
  EXPECT_EQ(sessionStart, 0);
  const int64_t vob = ExtentOf(disc, "VIDEO_TS", "VTS_01_1.VOB");
  ASSERT_GT(vob, 0);
  int cell = 0;
  for (int i = 0; i < kCells && cell == 0; ++i)
    if (vob + std::stoll(source.at("vts1.cadt" + std::to_string(i))) == layerBreak) cell = i + 1;
  ASSERT_GT(cell, 1) << "the break " << layerBreak << " is at no cell start\n" << log.All();
  std::smatch m;
  const std::string all = log.All();
  ASSERT_TRUE(std::regex_search(all, m, std::regex(R"(Optimal Layer Break is in cell (\d+), around (\d\d:\d\d:\d\d))")))
      << all;
  EXPECT_EQ(std::stoi(m[1]), cell);
  // The cell follows a short one, whose last VOBU is small: its neighbours are fewer
  // sectors than those of the cells around it, which follow long ones.
  EXPECT_EQ((cell - 1) % 2, 0) << "cell " << cell << " follows a long cell";
  const int64_t neighbours = NeighbourSectors(source, cell - 1);
  ASSERT_GT(neighbours, 0);
  for (const int other : {cell - 2, cell}) {
    if (other >= 1 && other < kCells) {
      EXPECT_LT(neighbours, NeighbourSectors(source, other)) << other + 1;
    }
  }
  // The time comes from the title's time map, whose entries are a time unit apart,
  // and reads one unit early.
  const int unit = std::stoi(source.at("vts1.tmap0.unit"));
  const int startSeconds = FramesBefore(cell - 1) / 25;
  EXPECT_LE(Seconds(m[2]), startSeconds + 1);
  EXPECT_GE(Seconds(m[2]), startSeconds - unit);

  ExpectDiscReadsAsTheFolder(disc, folder, work, source);
  fs::remove_all(work);
  fs::remove(disc);
}

}  // namespace
