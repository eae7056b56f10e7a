// The preview player on the null sound device: a looped preview moves on to the file
// after the focused one and ends after the last; the seek bar jumps only while playing.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <vector>

#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/window/AudioPreview.h"
#include "audiosource/source/AudioSourceItem.h"
#include "mediaio/components/MediaComponents.h"
#include "foundation/settings/FenwixSettings.h"
#include "tests/support/PumpEvents.h"
#include "tests/support/RunTool.h"

namespace {

using fenwix::test::PumpUntil;

// Builds an audio CD project with two short tones and gives the preview its callbacks: which entry
// has the focus, which one follows, and what to record on a change. The tests steer playback
// through focused and read the order of files from played.
class AudioPreviewTest : public ::testing::Test {
 protected:
  AudioPreviewTest() {
    // The static runs the set-up once per process, however many tests build the fixture.
    static const bool ready = ApplyMediaComponents(true);
    EXPECT_TRUE(ready);
    // Set in the constructor body, and so before any test starts playing.
    setenv("FENWIX_AUDIO_DEVICE", "null", 1);
    project.SetProjectMode(PROJECT_KIND_AUDIOCD);
    for (const char* name : {"one.wav", "two.wav"}) files.push_back(&AddTone(name, 0.4));
    preview.FocusedEntry = [this] { return focused; };
    preview.EntryAfter = [this](TManagerFileEntry* e) -> TManagerFileEntry* {
      // Writing i + 1 < size avoids the unsigned wrap of size - 1 on an empty list. The last file,
      // or one not in the list, has no successor and gives null.
      for (size_t i = 0; i + 1 < files.size(); ++i)
        if (files[i] == e) return files[i + 1];
      return nullptr;
    };
    preview.OnChanged = [this] {
      // Several changes can arrive for one file, so a path is added only when it differs from the
      // last one recorded; one.wav followed by two.wav leaves two entries.
      if (!preview.PlayingFile().isEmpty() && (played.isEmpty() || played.back() != preview.PlayingFile()))
        played << preview.PlayingFile();
    };
  }
  TManagerFileEntry& AddTone(const QString& name, double seconds) {
    const QString path = dir.path() + "/" + name;
    const auto r = fenwix::test::RunTool(
        "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", QString("sine=frequency=440:duration=%1").arg(seconds),
                   "-ar", "48000", "-ac", "2", path});
    EXPECT_EQ(r.code, 0) << r.err;
    return *static_cast<TManagerFileEntry*>(project.RootDir().AddEntry(path, {}));
  }
  bool Ended() {
    // Both signs are awaited: the stop button is down and no file is named as playing.
    return PumpUntil([this] { return preview.StopDown() && preview.PlayingFile().isEmpty(); }, 20000);
  }

  // Members are destroyed in reverse order, so the preview goes before the project, the project
  // before the settings it was built on, and the folder with the tones last.
  QTemporaryDir dir;
  TFenwixSettings settings{QStringLiteral("\\Software\\Qel\\Fenwix\\5.0")};
  TFenwixProject project{settings};
  TAudioPreview preview;
  std::vector<TManagerFileEntry*> files;
  TManagerFileEntry* focused = nullptr;
  QStringList played;
};

TEST_F(AudioPreviewTest, LoopPlaysTheFileAfterTheFocusedOneAndEndsAfterTheLast) {
  // Focus on the last file: its end is the end of the preview, loop or not.
  focused = files[1];
  preview.SetLoop(true);
  ASSERT_TRUE(preview.PlayEntry(*files[1]));
  EXPECT_TRUE(preview.PlayDown());
  ASSERT_TRUE(Ended());
  EXPECT_EQ(preview.SeekValue(), 0);
  EXPECT_EQ(preview.SeekText(), "00:00:00");
  EXPECT_EQ(played, QStringList{files[1]->OriginalPath()});

  // Focus on the first: its end starts the second.
  played.clear();
  focused = files[0];
  ASSERT_TRUE(preview.PlayEntry(*files[0]));
  // Waiting for two entries also makes the access to played[1] below valid.
  ASSERT_TRUE(PumpUntil([this] { return played.size() >= 2; }, 20000));
  EXPECT_EQ(played[1], files[1]->OriginalPath());
  // The focus is still on the first file, whose successor is the second, so the loop is switched
  // off before waiting for the end.
  preview.SetLoop(false);
  ASSERT_TRUE(Ended());
}

TEST_F(AudioPreviewTest, SeekWhileStoppedMovesTheBarOnlyAndAFileThatDoesNotLoadChangesNothing) {
  // Forty seconds leave room to seek: 0.75 of 40 is the 30 seconds expected in the text.
  TManagerFileEntry& longer = AddTone("long.wav", 40);
  ASSERT_TRUE(preview.PlayEntry(longer));
  ASSERT_TRUE(PumpUntil([this] { return preview.PlayDown(); }));
  preview.SeekPressed();
  preview.SeekMoved(0.75);
  // The value fits a scale up to 65535: 0.75 gives 49151.25, rounded to 49151, and 0.5 below gives
  // 32767.5, rounded to 32768.
  EXPECT_EQ(preview.SeekValue(), 49151);
  EXPECT_EQ(preview.SeekText(), "00:00:30");
  preview.SeekReleased();
  // A release while playing jumps there; the player takes the position on its next read.
  EXPECT_TRUE(PumpUntil([this] { return preview.Item().PlayBackPosition() >= 29'000'000; }, 20000))
      << preview.Item().PlayBackPosition();

  preview.Stop();
  ASSERT_TRUE(Ended());
  preview.SeekPressed();
  preview.SeekMoved(0.5);
  EXPECT_EQ(preview.SeekValue(), 32768);
  preview.SeekReleased();
  EXPECT_TRUE(preview.StopDown()) << "a stopped player only moves its bar";

  const QString junk = dir.path() + "/junk.mp3";
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The name says MP3 but the bytes are one repeated value, so the entry can be added to the
  // project while loading it for playback fails.
  f.write(QByteArray(2000, '\x05'));
  f.close();
  auto& bad = *static_cast<TManagerFileEntry*>(project.RootDir().AddEntry(junk, {}));
  EXPECT_FALSE(preview.PlayEntry(bad));
  // The failed load must leave the play button up.
  EXPECT_FALSE(preview.PlayDown());
}

}  // namespace
