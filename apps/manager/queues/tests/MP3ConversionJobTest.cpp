#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/queues/ManagerWorkQueues.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/system/OwnTemporaryFolder.h"
#include "media/registry/AvRegistry.h"
#include "tests/support/RunTool.h"

namespace {

using fenwix::test::RunTool;

class MP3Conversion : public ::testing::Test {
 protected:
  MP3Conversion() {
    static const bool ready = ApplyAvRegistrations(true, false);
    EXPECT_TRUE(ready);
    settings.SetWe_MP3TempFolder(dir.path() + "/mp3temp");
    project.SetProjectMode(PROJECT_KIND_AUDIOMP3);
    project.OnBuildProgress = [this](TManagerBaseEntry* entry, TGenericProgressOp op, double, bool&) {
      events.push_back({entry, op});
      if (op == Sc_MP3EntryConversionProgress && cancelOnProgress) queues.MP3Queue().Post(nullptr);
    };
  }
  QString Tone(const QString& name, int seconds) {
    QString path = dir.path() + "/src/" + name;
    QDir().mkpath(dir.path() + "/src");
    const auto r = RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                      QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds), path});
    EXPECT_EQ(r.code, 0) << r.err;
    return path;
  }
  TManagerFileEntry& Add(TManagerFolderEntry& folder, const QString& path) {
    auto* entry = folder.AddEntry(path, {});
    EXPECT_NE(entry, nullptr);
    return *static_cast<TManagerFileEntry*>(entry);
  }
  int Count(TGenericProgressOp op, TManagerBaseEntry* entry) const {
    int n = 0;
    for (const auto& e : events) n += e.op == op && e.entry == entry;
    return n;
  }
  // Files in the MP3 folder, partial ones included; not the marker of the suite's own folder.
  QStringList TempFiles() const {
    QStringList files;
    QDirIterator it(settings.We_MP3TempFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(settings.We_MP3TempFolder()).relativeFilePath(it.next());
    files.removeAll(QStringLiteral(".fenwix-temporary"));
    files.sort();
    return files;
  }

  struct TEvent {
    TManagerBaseEntry* entry;
    TGenericProgressOp op;
  };
  QTemporaryDir dir;
  TFenwixSettings settings{QStringLiteral("\\Software\\Qel\\Fenwix\\5.0")};
  TFenwixProject project{settings};
  TManagerWorkQueues queues{project};
  std::vector<TEvent> events;
  bool cancelOnProgress = false;
};

TEST_F(MP3Conversion, ConvertsAtTheProjectBitRateWithDistinctNamesAndReusesTheResult) {
  project.SetMP3TargetBitrateKps(192);
  TManagerFolderEntry* folder = project.RootDir().NewFolder("Music");
  TManagerFileEntry& flac = Add(*folder, Tone("a.flac", 1));
  TManagerFileEntry& wav = Add(*folder, Tone("a.wav", 1));
  TManagerFileEntry& ogg = Add(project.RootDir(), Tone("b.ogg", 1));
  for (auto* e : {&flac, &wav, &ogg}) ASSERT_TRUE(queues.ThreadedConvertToMP3(*e));
  queues.MP3Queue().WaitUntilIdle();
  for (auto* e : {&flac, &wav, &ogg}) {
    EXPECT_EQ(e->MP3ConversionStatus(), Cs_Converted) << e->OriginalPath().toStdString();
    EXPECT_EQ(Count(Sc_MP3EntryConversionDone, e), 1);
  }
  EXPECT_EQ(Count(Sc_MP3ConversionDone, &project.RootDir()), 1);
  EXPECT_EQ(TempFiles(), (QStringList{"Music/a.flac.mp3", "Music/a.wav.mp3", "b.mp3"}));
  // The folder the conversion made is the suite's own: Tarvex empties it after the burn.
  EXPECT_TRUE(IsOwnTemporaryFolder(settings.We_MP3TempFolder()));
  const auto probe = RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,bit_rate", "-of", "csv=p=0",
                              (settings.We_MP3TempFolder() + "Music/a.wav.mp3").toStdString()});
  EXPECT_EQ(probe.out, "mp3,192000\n");
  // The hand-off list names the same files.
  EXPECT_TRUE(ogg.GetFileListLine(true).startsWith(settings.We_MP3TempFolder() + "b.mp3"));

  ASSERT_TRUE(queues.ThreadedConvertToMP3(ogg));
  queues.MP3Queue().WaitUntilIdle();
  EXPECT_EQ(ogg.MP3ConversionStatus(), Cs_AlreadyConverted);
}

TEST_F(MP3Conversion, UnreadableSourceAndNamesLeavingTheFolderConvertNothing) {
  const QString broken = dir.path() + "/broken.wav";
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("RIFF not really");
  f.close();
  TManagerFileEntry& bad = Add(project.RootDir(), broken);
  // A loaded project can hold target names that the editor refuses.
  TManagerFolderEntry* up = project.RootDir().NewFolder("up");
  up->SetStoredTargetName("..");
  TManagerFileEntry& escaping = Add(*up, Tone("c.wav", 1));
  TManagerFileEntry& slashed = Add(project.RootDir(), Tone("d.wav", 1));
  slashed.SetStoredTargetName("x/../../d.wav");
  for (auto* e : {&bad, &escaping, &slashed}) ASSERT_TRUE(queues.ThreadedConvertToMP3(*e));
  queues.MP3Queue().WaitUntilIdle();
  EXPECT_EQ(bad.MP3ConversionStatus(), Cs_FailedToOpen);
  EXPECT_EQ(escaping.MP3ConversionStatus(), Cs_FailedToConvert);
  EXPECT_EQ(slashed.MP3ConversionStatus(), Cs_FailedToConvert);
  QString why;
  EXPECT_TRUE(escaping.MP3OutputPath(&why).isEmpty());
  EXPECT_TRUE(why.contains(".."));
  EXPECT_TRUE(TempFiles().isEmpty());
  EXPECT_FALSE(QFile::exists(dir.path() + "/c.mp3"));
}

TEST_F(MP3Conversion, CancelledConversionLeavesNothingAndIsConvertedAnewLater) {
  TManagerFileEntry& longer = Add(project.RootDir(), Tone("long.wav", 30));
  cancelOnProgress = true;
  ASSERT_TRUE(queues.ThreadedConvertToMP3(longer));
  queues.MP3Queue().WaitUntilIdle();
  EXPECT_EQ(longer.MP3ConversionStatus(), Cs_Canceled);
  EXPECT_TRUE(TempFiles().isEmpty());
  EXPECT_FALSE(queues.MP3Queue().CancelRequested());
  EXPECT_EQ(Count(Sc_MP3ConversionDone, &project.RootDir()), 1);

  cancelOnProgress = false;
  ASSERT_TRUE(queues.ThreadedConvertToMP3(longer));
  queues.MP3Queue().WaitUntilIdle();
  EXPECT_EQ(longer.MP3ConversionStatus(), Cs_Converted);
  EXPECT_EQ(TempFiles(), QStringList{"long.mp3"});
}

}  // namespace
