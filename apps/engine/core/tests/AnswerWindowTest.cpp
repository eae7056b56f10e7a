// The answer-file window: the file's names without regard to case, a missing answer
// cancelled, and every question of a run answered without a screen.
#include "apps/engine/core/AnswerWindow.h"

#include <gtest/gtest.h>

#include "foundation/log/Log.h"
#include "tests/support/TestEnvironment.h"

namespace {

TEST(THeadlessAnswers, NamesWithoutCaseAndMissingAnswersCancel) {
  const auto file = fenwix::test::MakeTempDir("answers") / "answers.txt";
  // One line for each form the parser meets: a comment, spaces around the equals sign, names in
  // other cases, a value that is neither yes nor no, and a line without an equals sign, which must
  // not make Load fail.
  fenwix::test::WriteFile(file, "# a run\nwriter = R\nERASEMEDIA=yes\nVideoDvd=No\nBluRay=maybe\nnot a line\n");
  THeadlessAnswers a;
  QString error;
  ASSERT_TRUE(a.Load(QString::fromStdString(file.string()), error));
  EXPECT_EQ(a.Value("Writer"), "R");
  EXPECT_EQ(a.Answer(TQuestion::EraseMedia), TAnswer::Yes);
  EXPECT_EQ(a.Answer(TQuestion::VideoDvd), TAnswer::No);
  // "maybe" is present but not understood, and gives the same Cancel as SizeLimit, which the file
  // lacks.
  EXPECT_EQ(a.Answer(TQuestion::BluRay), TAnswer::Cancel);
  EXPECT_EQ(a.Answer(TQuestion::SizeLimit), TAnswer::Cancel);
  EXPECT_FALSE(a.Value("Folder"));
  EXPECT_FALSE(a.Load("/nonexistent/answers", error));
}

TEST(TAnswerWindow, AnswersEveryQuestionFromTheFile) {
  TCustomLog log;
  log.Start();
  const auto dir = fenwix::test::MakeTempDir("answers");
  fenwix::test::WriteFile(
      dir / "answers.txt",
      "Folder=/somewhere\nEraseMedia=No\nVideoDvd=yes\nImageFile=/out/disc.iso\nVolumeName=LABEL\n");
  THeadlessAnswers answers;
  QString error;
  ASSERT_TRUE(answers.Load(QString::fromStdString((dir / "answers.txt").string()), error));
  TAnswerWindow w(answers);
  QString folder;
  EXPECT_TRUE(w.AskFolder(folder));
  EXPECT_EQ(folder, "/somewhere");
  // The file's No must win although the last argument is true.
  EXPECT_EQ(w.Ask(TQuestion::EraseMedia, "erase?", true), TAnswer::No);
  EXPECT_EQ(w.Ask(TQuestion::VideoDvd, "dvd?", true), TAnswer::Yes);
  EXPECT_EQ(w.Ask(TQuestion::SizeLimit, "big?", false), TAnswer::Cancel);
  // Questions are recorded in the order asked, including SizeLimit, which the file left
  // unanswered; the folder request before them adds no entry.
  EXPECT_EQ(w.Asked(), (std::vector<TQuestion>{TQuestion::EraseMedia, TQuestion::VideoDvd, TQuestion::SizeLimit}));
  QString iso;
  EXPECT_TRUE(w.AskImageFile(iso));
  EXPECT_EQ(iso, "/out/disc.iso");
  // The label goes in as the proposal and comes back replaced by the file's VolumeName.
  QString label = "proposal";
  EXPECT_TRUE(w.AskText("Volume name", "Please enter a disc volume name", label));
  EXPECT_EQ(label, "LABEL");
  // Without a run, closing closes.
  w.CloseWindow();
  EXPECT_TRUE(w.Closed());
}

// A changed source file: the file's FileProblem, else the image tree's choice (logged).
TEST(TAnswerWindow, FileProblemFromTheFileOrTheTreesChoice) {
  TCustomLog log;
  log.Start();
  TAnswerWindow aborting;
  aborting.Answers().Set("FileProblem", "Abort");
  // The last argument is the tree's choice: true would go on, but the Abort set here overrides it.
  EXPECT_FALSE(aborting.AskFileProblem("/src/a.bin", 2, true));
  TAnswerWindow silent;
  // With no FileProblem set, the result follows the last argument, except for problem 255 below,
  // which stays false even with true.
  EXPECT_TRUE(silent.AskFileProblem("/src/a.bin", 3, true));
  EXPECT_FALSE(silent.AskFileProblem("/src/a.bin", 3, false));
  EXPECT_FALSE(silent.AskFileProblem("/src/a.bin", 255, true)) << "as the dialog: no fix for an abort";
  bool logged = false;
  // The unlocalised text is searched first, so a translated message doesn't hide the match;
  // records without one fall back to the localised text.
  for (const TLogRecord& r : log.LogEvents().LockList())
    logged |= (r.Unlocalised.isEmpty() ? r.localised : r.Unlocalised).contains("does not answer FileProblem");
  EXPECT_TRUE(logged);
}

}  // namespace
