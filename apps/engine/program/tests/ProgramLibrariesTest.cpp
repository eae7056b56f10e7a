// Tarvex itself, run without a screen: a data job loads neither the window libraries
// (Qt Widgets, nor Qt Gui), the media libraries (FFmpeg, the AAC decoder's libfaad),
// the sound output's libasound nor the network (its web module, Qt Network): the
// dynamic loader's own account, LD_DEBUG=files, says what was loaded. And
// a translation file beside the program sends the run through the window module, which
// writes the same image.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

struct TJob {
  fs::path answers, image;
};

// A folder of two small files to be written into an ISO file.
TJob TwoFileIsoJob() {
  fs::path dir = fenwix::test::MakeTempDir("job");
  fenwix::test::WriteFile(dir / "source" / "a.txt", "first\n");
  fenwix::test::WriteFile(dir / "source" / "b.txt", "second\n");
  TJob job{dir / "answers.txt", dir / "out.iso"};
  fenwix::test::WriteFile(job.answers, "Folder=" + (dir / "source").string() +
                                           "\nWriter=ISO\nImageFile=" + job.image.string() + "\nVolumeName=LEAN\n");
  return job;
}

fenwix::test::ToolResult RunJob(const fs::path& tarvex, const TJob& job) {
  return fenwix::test::RunTool({tarvex.string(), "-answers=" + job.answers.string()},
                               fenwix::test::ToolOptions().Env("LD_DEBUG", "files").MergeErr());
}

// Whether the loader's lines name a file whose name starts with library ("file=libz.so.1",
// "file=/opt/x/libz.so.1").
bool Loaded(const std::string& loaderLines, const std::string& library) {
  for (size_t at = loaderLines.find("file="); at != std::string::npos; at = loaderLines.find("file=", at + 1)) {
    const size_t end = loaderLines.find_first_of(" ;\n", at);
    const std::string path = loaderLines.substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5);
    if (fs::path(path).filename().string().rfind(library, 0) == 0) return true;
  }
  return false;
}

TEST(ProgramLibraries, ADataJobWithoutAScreenLoadsOnlyWhatItCalls) {
  const TJob job = TwoFileIsoJob();
  const auto run = RunJob(FENWIX_TARVEX, job);
  ASSERT_EQ(run.code, 0) << run.out.substr(run.out.size() > 4000 ? run.out.size() - 4000 : 0);
  EXPECT_GT(fs::file_size(job.image), 0u);
  EXPECT_TRUE(Loaded(run.out, "libQt6Core.so")) << "the loader's account is missing";
  for (const char* library : {"TarvexWindow.so", "libQt6Widgets.so", "libQt6Gui.so", "libavcodec.so", "libavformat.so",
                              "libswscale.so", "libfaad.so", "libasound.so", "TarvexWeb.so", "libQt6Network.so"})
    EXPECT_FALSE(Loaded(run.out, library)) << library;
}

// Copies of the program (and of its module where there is one) in a folder of their own.
fs::path ProgramFolder(bool withModule, bool withTranslation) {
  fs::path dir = fenwix::test::MakeTempDir("program");
  const fs::path built = fs::path(FENWIX_TARVEX).parent_path();
  fs::copy_file(FENWIX_TARVEX, dir / "Tarvex");
  if (withModule) fs::copy_file(built / "TarvexWindow.so", dir / "TarvexWindow.so");
  if (withTranslation) fenwix::test::WriteFile(dir / "Lang" / "Tarvex_Test.ini", "; no entries\r\n");
  return dir;
}

TEST(ProgramLibraries, ATranslationFileBesideTheProgramRunsTheJobThroughTheWindowModule) {
  const TJob job = TwoFileIsoJob();
  const auto run = RunJob(ProgramFolder(true, true) / "Tarvex", job);
  ASSERT_EQ(run.code, 0) << run.out.substr(run.out.size() > 4000 ? run.out.size() - 4000 : 0);
  EXPECT_GT(fs::file_size(job.image), 0u);
  EXPECT_TRUE(Loaded(run.out, "TarvexWindow.so"));
}

TEST(ProgramLibraries, AMissingWindowModuleIsNamedAndTheStartRefused) {
  const TJob job = TwoFileIsoJob();
  const auto run =
      fenwix::test::RunTool({(ProgramFolder(false, true) / "Tarvex").string(), "-answers=" + job.answers.string()},
                            fenwix::test::ToolOptions().MergeErr());
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.out.find("Tarvex: its window cannot be loaded"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("TarvexWindow.so"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(job.image));
}

}  // namespace
