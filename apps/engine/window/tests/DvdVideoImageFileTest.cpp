// Tarvex without a screen writes a DVD-Video folder into an ISO file: the image's IFO
// pointers name where its title sets really lie, as libdvdread and isoinfo read them,
// and isoinfo reads its files back as they should be.
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "dvd/titleset/tests/DvdFixture.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

std::string SectorStart(const fs::path& image, int64_t sector, size_t bytes) {
  std::ifstream in(image, std::ios::binary);
  in.seekg(sector * 2048);
  std::string data(bytes, '\0');
  in.read(data.data(), std::streamsize(bytes));
  return data;
}

// dvdauthor pads a VMG without a menu: written as it is, its title-set sectors would
// point into VOB data of the image, where the files lie closer together.
TEST(DvdVideoImageFile, TitleSetPointersMatchTheImage) {
  const fs::path work = fenwix::test::MakeTempDir("dvdiso");
  dvdtest::CopyFolder(dvdtest::DvdAuthorFolder(), work / "dvd");
  const fs::path image = work / "dvd.iso", answers = work / "answers.txt";
  fenwix::test::WriteFile(answers, "Folder=" + (work / "dvd").string() + "\nVideoDvd=Yes\nWriter=ISO\nImageFile=" +
                                       image.string() + "\nVolumeName=DVDISO\n");
  const auto run = fenwix::test::RunTool({FENWIX_TARVEX, "-answers=" + answers.string()},
                                         fenwix::test::ToolOptions().Env("QT_QPA_PLATFORM", "offscreen").MergeErr());
  ASSERT_EQ(run.code, 0) << run.out;

  const auto lbas = dvdtest::IsoinfoLbas(image);
  ASSERT_EQ(lbas.count("VIDEO_TS.IFO"), 1u);
  const auto fields = dvdtest::DvdreadFields(image);
  ASSERT_EQ(fields.count("vmg.titles"), 1u) << "libdvdread cannot open the image's VMG";
  const int titles = std::stoi(fields.at("vmg.titles"));
  ASSERT_GT(titles, 1);
  for (int t = 0; t < titles; ++t) {
    SCOPED_TRACE("title " + std::to_string(t + 1));
    const int vts = std::stoi(fields.at("vmg.t" + std::to_string(t) + ".vts"));
    const std::string ifo = "VTS_0" + std::to_string(vts) + "_0.IFO";
    ASSERT_EQ(lbas.count(ifo), 1u);
    EXPECT_EQ(std::stoll(fields.at("vmg.t" + std::to_string(t) + ".start")), lbas.at(ifo) - lbas.at("VIDEO_TS.IFO"));
    EXPECT_EQ(SectorStart(image, lbas.at(ifo), 12), "DVDVIDEO-VTS");
  }
  // Every title set opens, and each cell of its titles starts with a pack header.
  for (int vts = 1; fields.count("vts" + std::to_string(vts) + ".cadt.count"); ++vts) {
    const std::string p = "vts" + std::to_string(vts);
    const int64_t vobs = lbas.at("VTS_0" + std::to_string(vts) + "_0.IFO") + std::stoll(fields.at(p + ".title_vobs"));
    const int cells = std::stoi(fields.at(p + ".cadt.count"));
    for (int c = 0; c < cells; ++c) {
      const int64_t sector = vobs + std::stoll(fields.at(p + ".cadt" + std::to_string(c)));
      EXPECT_EQ(SectorStart(image, sector, 4), std::string("\0\0\1\xBA", 4)) << p << " cell " << c;
    }
  }
  // isoinfo reads every VOB back as the folder holds it, and each backup as its IFO.
  const auto extracted = [&](const std::string& name) {
    return fenwix::test::RunTool({"isoinfo", "-i", image.string(), "-x", "/VIDEO_TS/" + name + ";1"}).out;
  };
  int vobs = 0;
  for (const auto& e : fs::directory_iterator(work / "dvd" / "VIDEO_TS")) {
    const std::string name = e.path().filename().string();
    SCOPED_TRACE(name);
    if (e.path().extension() == ".VOB") {
      ++vobs;
      EXPECT_TRUE(extracted(name) == fenwix::test::ReadFile(e.path()));
    } else if (e.path().extension() == ".BUP") {
      const std::string ifo = extracted(e.path().stem().string() + ".IFO");
      EXPECT_FALSE(ifo.empty());
      EXPECT_TRUE(extracted(name) == ifo);
    }
  }
  EXPECT_GE(vobs, 3);
}

}  // namespace
