// Choosing the writer over the recorder's discs: what each disc state is asked, what
// is refused (the tray opened, the dialog kept), and what reaches the write step.
#include <gtest/gtest.h>

#include <QFile>
#include <filesystem>

#include "apps/engine/core/tests/StepRun.h"
#include "apps/manager/project/FenwixProject.h"
#include "apps/engine/core/tests/RecorderDiscs.h"
#include "foundation/settings/FenwixSettings.h"
#include "platform/vrec/VirtualRecorder.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using fenwix::test::Recorder;

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

// A loaded data project of one folder; bigBytes adds a sparse file of that size.
struct Destination {
  TAnswerWindow window;
  QueuePoster poster;
  Recorder rec;
  std::unique_ptr<StepRun> run;

  Destination(const std::string& medium, int64_t bigBytes = 0) : rec(medium) {
    const fs::path dir = fenwix::test::MakeTempDir("project") / "Holiday";
    fenwix::test::WriteFile(dir / "a.txt", std::string(5000, 'a'));
    if (bigBytes > 0) {
      QFile big(Q(dir / "big.bin"));
      EXPECT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(bigBytes));
    }
    run = std::make_unique<StepRun>(window, poster, QStringList{}, &rec.Drive());
    window.Answers().Set(QStringLiteral("Folder"), Q(dir));
    EXPECT_TRUE(run->Load());
    window.Answers().Set(QStringLiteral("Writer"), QStringLiteral("R"));
  }
  bool TrayOpen() const { return rec.State().trayOpen; }
};

TEST(Destination, BlankDiscTakenWithoutQuestions) {
  StartedLog log;
  Destination d("dvd+r");
  d.run->Settings().SetLab_NameChoice(4);
  ASSERT_TRUE(d.run->ChooseDestination()) << log.Lines().join('\n').toStdString();
  EXPECT_TRUE(d.window.Asked().empty());
  EXPECT_EQ(d.run->WriterLetter(), 'R');
  EXPECT_NE(d.run->WriteEngine(), nullptr);
  EXPECT_TRUE(d.run->TemporaryImageFile().contains("FenwixImage"));
  EXPECT_EQ(d.run->VolumeName(), "Holiday_20110305");
  EXPECT_FALSE(d.TrayOpen());
  EXPECT_FALSE(d.rec.State().locked);  // a run that ends here leaves the tray free
  EXPECT_TRUE(log.HasStart("Detected media $001")) << log.Lines().join('\n').toStdString();
  EXPECT_TRUE(d.run->CheckProjectSize());
  EXPECT_EQ(d.run->RequiredSize(), 5000);
}

TEST(Destination, NoDiscAndTooSmallAreRefused) {
  StartedLog log;
  Destination none("dvd+r");
  fenwix::platform::vrec::UpdateDriveState(none.rec.Folder(), [](auto& s, auto&) { s.medium.clear(); });
  EXPECT_FALSE(none.run->ChooseDestination());
  EXPECT_EQ(none.window.StepCaption(), "Please insert a writable media.");

  Destination small("cd-r", 800LL * 1024 * 1024);
  EXPECT_FALSE(small.run->ChooseDestination());
  EXPECT_EQ(small.window.StepCaption(), "This media doesn't have enough free space.");
  EXPECT_TRUE(log.HasStart("Opening tray: media (CD-R) doesn't have enough free sectors"));
  EXPECT_TRUE(small.TrayOpen());
}

TEST(Destination, AppendableDiscOnlyForAMultisessionProject) {
  StartedLog log;
  Destination data("dvd+r");
  WriteSession(data.rec, true);
  EXPECT_FALSE(data.run->ChooseDestination());
  EXPECT_TRUE(data.TrayOpen());
  EXPECT_TRUE(data.window.Asked().empty());

  Destination ms("dvd+r");
  WriteSession(ms.rec, true);
  ms.run->Project().SetProjectMode(PROJECT_KIND_MULTISESSION);
  ASSERT_TRUE(ms.run->ChooseDestination());
  EXPECT_GT(ms.run->TrackStart(), 0);
  EXPECT_FALSE(ms.TrayOpen());
}

// The answer file's SwitchToMultisession is taken only over a previous session that
// can be read: adding to one that cannot would lose its files, so the data project
// stays as it is and the appendable disc is refused.
TEST(Destination, AnswerFileSwitchesToMultisessionOnlyOverAReadableSession) {
  StartedLog log;
  for (const bool readable : {true, false}) {
    SCOPED_TRACE(readable ? "readable session" : "unreadable session");
    Destination d("dvd+r");
    if (readable)
      WriteReadableSession(d.rec);
    else
      WriteSession(d.rec, true);
    d.window.Answers().Set(TQuestion::SwitchToMultisession, TAnswer::Yes);
    EXPECT_EQ(d.run->ChooseDestination(), readable) << log.Lines().join('\n').toStdString();
    EXPECT_EQ(d.run->Project().ProjectMode(), readable ? PROJECT_KIND_MULTISESSION : PROJECT_KIND_DATA);
    EXPECT_EQ(d.window.Asked(),
              readable ? std::vector<TQuestion>{TQuestion::SwitchToMultisession} : std::vector<TQuestion>{});
    EXPECT_EQ(d.TrayOpen(), !readable);
  }
}

TEST(Destination, ClosedDiscIsRefused) {
  StartedLog log;
  Destination d("dvd+r");
  WriteSession(d.rec, false);
  EXPECT_FALSE(d.run->ChooseDestination());
  EXPECT_EQ(d.window.StepCaption(), "This media is not empty/writable. Use another media.");
  EXPECT_TRUE(d.TrayOpen());
}

TEST(Destination, RewritableWithDataErasedOnlyAfterYes) {
  StartedLog log;
  for (TAnswer answer : {TAnswer::No, TAnswer::Cancel, TAnswer::Yes}) {
    SCOPED_TRACE(int(answer));
    Destination d("dvd+rw");
    WriteRewritable(d.rec);
    const std::vector<uint8_t> before = d.rec.Read(0, 64);
    d.window.Answers().Set(TQuestion::EraseMedia, answer);
    EXPECT_EQ(d.run->ChooseDestination(), answer == TAnswer::Yes);
    // Asked once, though both the capacity check and the OK want the answer.
    EXPECT_EQ(d.window.Asked(), std::vector<TQuestion>{TQuestion::EraseMedia});
    EXPECT_EQ(d.TrayOpen(), answer == TAnswer::No);
    if (answer == TAnswer::Yes) {
      EXPECT_TRUE(DiscIsBlank(d.rec));
    } else {
      d.rec.Drive().CloseTray(true, 5);
      d.rec.Drive().Ready(5);
      EXPECT_EQ(d.rec.Read(0, 64), before);
    }
  }
}

TEST(Destination, IsoFileNeedsAName) {
  StartedLog log;
  Destination d("dvd+r");
  d.window.Answers().Set(QStringLiteral("Writer"), QStringLiteral("ISO"));
  EXPECT_FALSE(d.run->ChooseDestination());  // no name given: nothing built
  const QString iso = Q(fenwix::test::MakeTempDir("iso") / "out.iso");
  d.window.Answers().Set(QStringLiteral("ImageFile"), iso);
  ASSERT_TRUE(d.run->ChooseDestination());
  EXPECT_EQ(d.run->Project().ProjectMode(), PROJECT_KIND_CREATEISO);
  EXPECT_EQ(d.run->TemporaryImageFile(), iso);
  EXPECT_EQ(d.run->WriteEngine(), nullptr);
  EXPECT_EQ(d.run->WriterLetter(), 0);
}

TEST(Destination, EditedVolumeNameIsWritten) {
  StartedLog log;
  Destination d("dvd+r");
  d.window.Answers().Set(QStringLiteral("VolumeName"), QStringLiteral("MY_DISC"));
  ASSERT_TRUE(d.run->ChooseDestination());
  EXPECT_EQ(d.run->VolumeName(), "MY_DISC");
  EXPECT_TRUE(log.Has("Volume name: \"MY_DISC\""));
}

}  // namespace
