// A DVD-Video image burnt to a DVD+R DL whose IFOs disagree with its file entries gets no
// layer break of its own. The engine looks for one in every image it burns to that disc,
// whatever its size, so a small image shows the refusal.
#include <gtest/gtest.h>

#include <fstream>

#include "apps/engine/core/tests/WriteRunSupport.h"
#include "apps/manager/project/ProjectKinds.h"
#include "dvd/titleset/tests/DvdFixture.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace enginetest;
using fenwix::test::RunTool;

// A title set's VOB split in two at a sector boundary, as dvdauthor splits larger
// ones: the IFOs address the parts as one run of sectors.
void SplitTitleVob(const fs::path& vts) {
  const fs::path first = vts / "VTS_01_1.VOB";
  const std::string bytes = fenwix::test::ReadFile(first);
  const size_t half = bytes.size() / 2 / 2048 * 2048;
  fenwix::test::WriteFile(first, bytes.substr(0, half));
  fenwix::test::WriteFile(vts / "VTS_01_2.VOB", bytes.substr(half));
}

// A -sort file that moves the first title VOB away from the second leaves the IFOs'
// addresses of the title VOBs wrong for the image: no break is proposed and the log
// says why.
TEST(ImageLayerBreak, SortedImageWhoseIfosDisagreeGetsNoBreak) {
  StartedLog log;
  const fs::path work = fs::canonical(fenwix::test::MakeTempDir("sortlb"));
  const fs::path folder = work / "dvd", vts = folder / "VIDEO_TS";
  dvdtest::CopyFolder(dvdtest::DvdAuthorFolder(), folder);
  SplitTitleVob(vts);
  const fs::path sort = work / "sort.txt";
  std::ofstream(sort) << (vts / "VTS_01_1.VOB").string() << " 50\n" << (vts / "VTS_01_0.IFO").string() << " 10\n";
  const fs::path image = work / "sorted.iso";
  const auto made = RunTool(
      {"genisoimage", "-quiet", "-dvd-video", "-R", "-sort", sort.string(), "-o", image.string(), folder.string()});
  ASSERT_EQ(made.code, 0) << made.err;
  const auto lba = dvdtest::IsoinfoLbas(image);
  ASSERT_TRUE(lba.count("VTS_01_1.VOB") && lba.count("VTS_01_0.IFO")) << "isoinfo listed no DVD files";
  ASSERT_LT(lba.at("VTS_01_1.VOB"), lba.at("VTS_01_0.IFO")) << "the sort file was not applied";

  Recorder rec("dvd+r-dl");
  Window w;
  SchedulerPoster poster;
  WriteRun run(w, poster, &rec, PROJECT_KIND_BURNISO, {}, Fs::IsoJoliet, false);
  run.SetIsoFile(image);
  RunToEnd(rec, run, w);
  const std::string all = log.All();
  ASSERT_FALSE(w.FailedLook()) << all;
  EXPECT_EQ(run.MediaStats().Msr.Success, 1) << all;
  // The drive then takes the engine's half-way default, not a break of the image.
  EXPECT_FALSE(log.Contains(QStringLiteral("matching layer break"))) << all;
  // The reason names the title set's file that lies elsewhere than its IFO says.
  EXPECT_TRUE(log.Contains(QStringLiteral("ISO image gets no layer break: VTS_01_"))) << all;
}

}  // namespace
