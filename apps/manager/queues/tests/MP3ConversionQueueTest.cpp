// The conversion view's decisions without its widgets: what is queued, when the burn
// may go on, which files it names when it may not, and the MP3 folder between burns.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/queues/MP3ConversionQueue.h"
#include "apps/manager/queues/ManagerWorkQueues.h"
#include "foundation/settings/FenwixSettings.h"
#include "media/registry/AvRegistry.h"
#include "tests/support/RunTool.h"

namespace {

using fenwix::test::RunTool;

class MP3ConversionView : public ::testing::Test {
 protected:
  MP3ConversionView() {
    static const bool ready = ApplyAvRegistrations(true, false);
    EXPECT_TRUE(ready);
    settings.SetWe_MP3TempFolder(dir.path() + "/mp3temp");
    project.SetProjectMode(PROJECT_KIND_AUDIOMP3);
    project.OnBuildProgress = [this](TManagerBaseEntry*, TGenericProgressOp op, double, bool&) {
      if (op == Sc_MP3ConversionDone) ++mainWindowDone;
    };
    view.OnDone = [this] { ++done; };
  }
  QString Tone(const QString& name, double seconds) {
    QString path = dir.path() + "/src/" + name;
    QDir().mkpath(dir.path() + "/src");
    const auto r = RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                      QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds), path});
    EXPECT_EQ(r.code, 0) << r.err;
    return path;
  }
  TManagerFileEntry& Add(const QString& path) {
    auto* entry = project.RootDir().AddEntry(path, {});
    EXPECT_NE(entry, nullptr);
    return *static_cast<TManagerFileEntry*>(entry);
  }
  // The view's run until the queue reports its end.
  void Run() {
    ASSERT_TRUE(view.Start());
    queues.MP3Queue().WaitUntilIdle();
    EXPECT_FALSE(view.Running());
  }
  std::string ProbeBitRate(const QString& file) {
    return RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=bit_rate", "-of", "csv=p=0", file.toStdString()})
        .out;
  }

  QTemporaryDir dir;
  TFenwixSettings settings{QStringLiteral("\\Software\\Qel\\Fenwix\\5.0")};
  TFenwixProject project{settings};
  TManagerWorkQueues queues{project};
  TMP3ConversionQueue view{project, queues};
  int done = 0, mainWindowDone = 0;
};

TEST_F(MP3ConversionView, NoFileStartsNothing) {
  EXPECT_FALSE(view.Start());
  EXPECT_FALSE(view.Running());
  EXPECT_TRUE(view.FailureText().isEmpty());
}

TEST_F(MP3ConversionView, ConvertsAtEachBitRateAndGivesTheProgressEventBack) {
  TManagerFileEntry& a = Add(Tone("a.wav", 1.5));
  const QString out = settings.We_MP3TempFolder() + "a.mp3";
  for (const int rate : {128, 192, 224, 320}) {
    SCOPED_TRACE(rate);
    project.SetMP3TargetBitrateKps(rate);
    ASSERT_NO_FATAL_FAILURE(Run());
    EXPECT_EQ(done, 1);
    done = 0;
    EXPECT_TRUE(view.AllConverted());
    EXPECT_EQ(a.MP3ConversionStatus(), Cs_Converted) << "a new rate converts again";
    EXPECT_EQ(ProbeBitRate(out), std::to_string(rate * 1000) + "\n");
    EXPECT_EQ(TMP3ConversionQueue::StatusText(a), "a.wav : Ready!");
  }
  // The main window hears the project again once the view is done.
  bool cancel = false;
  project.OnBuildProgress(nullptr, Sc_MP3ConversionDone, 100, cancel);
  EXPECT_EQ(mainWindowDone, 1);

  // The same rate again: the file in the folder is used as it is.
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_EQ(a.MP3ConversionStatus(), Cs_AlreadyConverted);
  EXPECT_TRUE(view.AllConverted());
}

TEST_F(MP3ConversionView, AFailedFileStopsTheBurnAndIsNamed) {
  Add(Tone("good.wav", 1));
  const QString broken = dir.path() + "/src/broken.mp3";
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(3000, '\x7f'));
  f.close();
  TManagerFileEntry& bad = Add(broken);
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(view.AllConverted());
  EXPECT_TRUE(view.FailureText().contains(broken)) << view.FailureText().toStdString();
  EXPECT_FALSE(view.FailureText().contains("good.wav"));
  // Sorted by status: the converted file first, the failed one after it.
  ASSERT_EQ(view.Files().size(), 2);
  EXPECT_EQ(view.Files().back(), &bad);
  EXPECT_EQ(TMP3ConversionQueue::StatusText(bad), "broken.mp3 : Error while openning the file");
}

// A folder too small for the MP3 files: a tmpfs of 64 KiB (needs the right to mount).
TEST_F(MP3ConversionView, AFullMP3FolderStopsTheBurnNamingTheFile) {
  const QString small = dir.path() + "/small";
  QDir().mkpath(small);
  if (RunTool({"mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", small.toStdString()}).code != 0)
    GTEST_SKIP() << "no right to mount a small tmpfs here";
  settings.SetWe_MP3TempFolder(small + "/mp3");
  Add(Tone("short.wav", 1));
  const QString longer = Tone("long.wav", 20);  // about 320 KB at 128 kbit/s
  Add(longer);
  Run();
  RunTool({"umount", small.toStdString()});
  EXPECT_FALSE(view.AllConverted());
  EXPECT_TRUE(view.FailureText().contains(longer)) << view.FailureText().toStdString();
  EXPECT_FALSE(view.FailureText().contains("short.wav"));
}

TEST_F(MP3ConversionView, CancelHalfWayThenAgainConvertsTheUnfinishedFiles) {
  TManagerFileEntry& first = Add(Tone("first.wav", 1));
  TManagerFileEntry& second = Add(Tone("second.wav", 25));
  // Cancelled once the longer file is under way.
  view.OnEntryProgress = [&](TManagerFileEntry& e) {
    if (&e == &second && e.ConversionProgress() > 0.2) view.Cancel();
  };
  ASSERT_TRUE(view.Start());
  queues.MP3Queue().WaitUntilIdle();
  EXPECT_FALSE(view.Running());
  EXPECT_EQ(done, 0) << "a cancelled view is not done";
  EXPECT_EQ(second.MP3ConversionStatus(), Cs_Canceled);
  EXPECT_FALSE(view.AllConverted());
  EXPECT_FALSE(QFile::exists(settings.We_MP3TempFolder() + "second.mp3"));

  view.OnEntryProgress = nullptr;
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_TRUE(view.AllConverted());
  EXPECT_EQ(second.MP3ConversionStatus(), Cs_Converted);
  EXPECT_TRUE(first.MP3ConversionStatus() == Cs_Converted || first.MP3ConversionStatus() == Cs_AlreadyConverted);
}

}  // namespace
