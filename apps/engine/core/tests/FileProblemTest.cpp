// A source file that changes between the scan and the build of an ISO image file: the
// problem dialog decides when Fs_WarnOnFileChange is on, the image tree's own choice
// when it is off.
#include <gtest/gtest.h>

#include <optional>

#include "apps/engine/buffer/tests/QueuePoster.h"
#include "apps/engine/core/EngineRun.h"
#include "apps/engine/core/AnswerWindow.h"
#include "apps/engine/core/tests/ProjectMaker.h"
#include "apps/manager/project/ProjectKinds.h"
#include "foundation/settings/FenwixSettings.h"
#include "image/tree/ImageTree.h"
#include "image/tree/VolumeParameters.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

const std::string kContent(5000, 'A');

struct ProblemWindow : TAnswerWindow {
  std::optional<bool> answer;  // none: the dialog is not expected
  std::vector<int> asked;      // the problem types shown
  bool AskFileProblem(const QString& FileName, int Type, bool Fix) override {
    EXPECT_TRUE(FileName.endsWith(QStringLiteral("data.bin"))) << FileName.toStdString();
    asked.push_back(Type);
    return answer.value_or(Fix);
  }
};

// Scans the folder, then changes data.bin before the image is built into iso.
class ChangingFileRun : public TEngineRun {
 public:
  ChangingFileRun(ProblemWindow& w, QueuePoster& p, fs::path folder, const fs::path& iso, std::string changed)
      : TEngineRun(w, p, TCmdLine(QStringList{QStringLiteral("tarvex")}),
                   QStringLiteral("\\Software\\Qel\\Fenwix\\5.0")),
        folder_(std::move(folder)),
        changed_(std::move(changed)) {
    w.SetRun(*this);
    FIsoTargetFile = QString::fromStdString(iso.string());
  }

 protected:
  void LoadProject() override {
    InstallTestProject(FProject, Settings(), PROJECT_KIND_CREATEISO, false);
    UdfImage->IncludeIso = UdfImage->IncludeJoliet = true;
    SetVolumeLabel(UdfImage->Volume(), QStringLiteral("CHANGED"));
    ProjectLoaded(UdfImage->ScanList({QString::fromStdString(folder_.string())}, false, false));
  }
  bool ChooseDestination() override { return InitWriteEngine(nullptr); }
  bool CheckProjectSize() override {
    fenwix::test::WriteFile(folder_ / "data.bin", changed_);
    return true;
  }

 private:
  fs::path folder_;
  std::string changed_;
};

// data.bin as 7-Zip reads it from the image; none when the image cannot be read.
std::optional<std::string> ReadBack(const fs::path& iso) {
  const fs::path out = fenwix::test::MakeTempDir("out");
  if (fenwix::test::RunTool({"7z", "x", "-y", "-o" + out.string(), iso.string()}).code != 0 ||
      !fs::exists(out / "data.bin"))
    return std::nullopt;
  return fenwix::test::ReadFile(out / "data.bin");
}

struct ProblemCase {
  const char* name;
  bool warn;        // Fs_WarnOnFileChange
  bool treeGoesOn;  // the image tree's ContinueOnFileError
  std::optional<bool> answer;
  std::string changed;                  // data.bin after the scan
  int askedType;                        // 0: not asked
  std::optional<std::string> readBack;  // none: no image made
};

void PrintTo(const ProblemCase& c, std::ostream* os) { *os << c.name; }

class FileProblem : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(FileProblem, DialogOrTheTreesChoiceDecides) {
  const ProblemCase& c = GetParam();
  const fs::path folder = fenwix::test::MakeTempDir("src");
  fenwix::test::WriteFile(folder / "data.bin", kContent);
  const fs::path iso = fenwix::test::MakeTempDir("iso") / "changed.iso";
  QueuePoster poster;
  ProblemWindow w;
  w.answer = c.answer;
  ChangingFileRun run(w, poster, folder, iso, c.changed);
  run.Settings().SetFs_WarnOnFileChange(c.warn);
  run.ImageTree().ContinueOnFileError = c.treeGoesOn;
  run.Show();
  run.FirstActivation();
  EXPECT_TRUE(w.Closed());
  EXPECT_EQ(w.asked, c.askedType ? std::vector<int>{c.askedType} : std::vector<int>{});
  if (!c.readBack) {
    EXPECT_EQ(run.CompletionStatus(), 2);
    EXPECT_FALSE(fs::exists(iso));
    return;
  }
  EXPECT_EQ(run.CompletionStatus(), 0);
  const auto data = ReadBack(iso);
  ASSERT_TRUE(data) << "7z cannot read " << iso;
  EXPECT_EQ(*data, *c.readBack);
}

INSTANTIATE_TEST_SUITE_P(
    WarnOnFileChange, FileProblem,
    ::testing::Values(ProblemCase{"OnFixCutsABiggerFile", true, false, true, kContent + "ZZZZ", 2, kContent},
                      ProblemCase{"OnAbortStopsTheBuild", true, true, false, kContent + "ZZZZ", 2, std::nullopt},
                      ProblemCase{"OnFixPadsASmallerFile", true, false, true, std::string(3000, 'B'), 3,
                                  std::string(3000, 'B') + std::string(2000, '\0')},
                      ProblemCase{"OffTheTreeFails", false, false, std::nullopt, kContent + "ZZZZ", 0, std::nullopt},
                      ProblemCase{"OffTheTreeGoesOn", false, true, std::nullopt, kContent + "ZZZZ", 0, kContent}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
