// An existing DVD-Video image burnt to a DVD+R DL: the layer break comes from where the
// image's file entries put the title sets, checked against the IFOs. The images are made
// by genisoimage -dvd-video from a dvdauthor folder larger than a layer (dvdauthor pads
// a VMG without a menu to 32 sectors, so the title sets do not lie end to end).
// Gigabytes move: this test is labelled long.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include "apps/engine/core/tests/WriteRunSupport.h"
#include "apps/manager/project/ProjectKinds.h"
#include "dvd/titleset/tests/DvdFixture.h"
#include "platform/vrec/MediumState.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace enginetest;
using fenwix::test::RunTool;

constexpr int kImageCells = 72;  // 4.4 GB: more than the 2 086 912 sectors of a layer

class ImageLayerBreak : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    work_ = fenwix::test::MakeTempDir("isolb");
    folder_ = fs::canonical(dvdtest::LongTitleFolder(work_, kImageCells));
  }
  static void TearDownTestSuite() { fs::remove_all(work_); }

  static fs::path Genisoimage(const std::string& name, const std::vector<std::string>& options) {
    fs::path image = work_ / name;
    std::vector<std::string> argv{"genisoimage", "-quiet", "-dvd-video", "-R", "-o", image.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(folder_.string());
    const auto r = RunTool(argv, fenwix::test::ToolOptions().TimeoutMs(1800000));
    EXPECT_TRUE(r.finished && r.code == 0) << r.err;
    return image;
  }

  // Tarvex's burn-ISO run of the image onto a blank DVD+R DL; the disc's state after it.
  static fenwix::platform::vrec::MediumState Burn(Recorder& rec, const fs::path& image, const StartedLog& log) {
    rec.KeepWrittenData(false);
    rec.Scheduler().SetPatience(std::chrono::minutes(40), 1 << 30);
    Window w;
    SchedulerPoster poster;
    WriteRun run(w, poster, &rec, PROJECT_KIND_BURNISO, {}, Fs::IsoJoliet, false);
    run.SetIsoFile(image);
    RunToEnd(rec, run, w);
    EXPECT_FALSE(w.FailedLook()) << log.All();
    EXPECT_EQ(run.MediaStats().Msr.Success, 1) << log.All();
    return rec.State();
  }

  static inline fs::path work_, folder_;
};

// The break logged and sent is a VOBU start counted from the title VOB's extent as
// isoinfo lists it, on a 16-sector boundary, with a navigation pack in the image there.
TEST_F(ImageLayerBreak, PaddedVmgImageBreaksAtAVobuStartOfItsFileEntries) {
  StartedLog log;
  const fs::path image = Genisoimage("padded.iso", {});
  const auto lba = dvdtest::IsoinfoLbas(image);
  ASSERT_TRUE(lba.count("VTS_01_0.IFO") && lba.count("VTS_01_1.VOB")) << "isoinfo listed no DVD files";
  const int64_t vmgFiles = 2 * int64_t(fs::file_size(folder_ / "VIDEO_TS" / "VIDEO_TS.IFO")) / 2048;
  ASSERT_GT(lba.at("VTS_01_0.IFO") - lba.at("VIDEO_TS.IFO"), vmgFiles) << "the VMG is not padded";
  const auto fields = dvdtest::DvdreadFields(image);
  ASSERT_EQ(fields.count("vts1.vobu.count"), 1u) << "libdvdread cannot read the image";
  const int64_t titleVob = lba.at("VTS_01_0.IFO") + std::stoll(fields.at("vts1.title_vobs"));
  ASSERT_EQ(lba.at("VTS_01_1.VOB"), titleVob);
  std::set<int64_t> vobuStarts;
  for (int k = 0; k < std::stoi(fields.at("vts1.vobu.count")); ++k)
    vobuStarts.insert(titleVob + std::stoll(fields.at("vts1.vobu" + std::to_string(k))));

  Recorder rec("dvd+r-dl");
  const auto state = Burn(rec, image, log);
  std::smatch m;
  const std::string all = log.All();
  ASSERT_TRUE(std::regex_search(all, m, std::regex(R"(ISO image has a matching layer break found at (\d+))"))) << all;
  const int64_t logged = std::stoll(m[1]);
  EXPECT_EQ(state.layerBreak, logged) << "the drive did not receive the break logged";
  EXPECT_EQ(vobuStarts.count(logged), 1u) << logged << " is no VOBU start of the image";
  EXPECT_EQ(logged % 16, 0);
  const int64_t sectors = int64_t(fs::file_size(image) / 2048);
  EXPECT_GE(2 * logged, sectors) << "less than half on layer 0";
  std::ifstream in(image, std::ios::binary);
  in.seekg(logged * 2048);
  char pack[42] = {};
  ASSERT_TRUE(in.read(pack, sizeof pack));
  EXPECT_EQ(std::string("\0\0\1\xBF", 4), std::string(pack + 38, 4)) << "no navigation pack at " << logged;
  EXPECT_FALSE(log.Contains(QStringLiteral("Volume name"))) << "the image keeps its own volume name\n" << all;

  // libdvdread opens every IFO of the disc and reads it as the image.
  const fs::path disc = Export(rec, "padded-disc.iso");
  EXPECT_EQ(dvdtest::DvdreadFields(disc), fields);
  fs::remove(disc);
  fs::remove(image);
}

}  // namespace
