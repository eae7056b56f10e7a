// Opening a subtitle file by the best-scoring reader, and the frames it leaves.

#include <gtest/gtest.h>

#include <limits>

#include "dvd/subtitle/SubtitleCollection.h"
#include "dvd/subtitle/SubtitleFrameList.h"
#include "media/model/InputStreams.h"

namespace {

// A reader that knows files by their ending and loads one stream of two frames.
class TFakeSubtitleFile : public TAbstractSubtitleFile {
 public:
  explicit TFakeSubtitleFile(bool loads) : FLoads(loads) {}
  bool Load(Tinput_streams& Streams, TSubtitleFrameList& Frames, int CodePage) override {
    if (!FLoads) return false;
    Tinput_stream* s = Streams.Add();
    s->Setst_stream_type(AVMEDIA_TYPE_SUBTITLE);
    // Stores the code page where the test can read it back, proving that Get_Instance passed it
    // on.
    s->SetProfile(CodePage);
    // The later frame is added first, since Load owes the list no order; Init sorts.
    Frames.Add(std::make_unique<TAbstractSubtitleFrame>(5000, 1000));
    Frames.Add(std::make_unique<TAbstractSubtitleFrame>(1000, 1000));
    return true;
  }
  int GetFormat() const override { return 1; }

 private:
  bool FLoads;
};

void RegisterFake(const char* name, const char* ending, int score, bool loads) {
  TSubtitleCollection::Register({name,
                                 [=](const QString& file) { return file.endsWith(QLatin1String(ending)) ? score : 0; },
                                 [=] { return std::make_unique<TFakeSubtitleFile>(loads); }});
}

// The table has no way to remove a reader, so the test holds this in a static and registers the
// three once per process.
struct Readers {
  Readers() {
    RegisterFake("weak", ".srt", 10, false);
    RegisterFake("strong", ".srt", 50, true);
    RegisterFake("broken", ".bad", 50, false);
  }
};

}  // namespace

TEST(SubtitleReaders, BestScoringReaderLoadsTheFile) {
  static Readers registered;
  Tinput_streams streams(nullptr, [](TCollection& c) { return std::make_unique<Tinput_stream>(&c); });
  TSubtitleFrameList frames;

  // Both .srt readers know the file, at 10 and 50. The weaker one cannot load, so a non-null
  // result shows that the higher score was chosen.
  auto file = TSubtitleCollection::Get_Instance("/tmp/movie.srt", nullptr, streams, frames, 1252);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->file_name(), "/tmp/movie.srt");
  EXPECT_EQ(file->av_file_type(), AVF_SUBTITLE);
  EXPECT_EQ(file->base_stream_count(), 1);
  EXPECT_EQ(file->base_stream(0)->Profile(), 1252);
  EXPECT_EQ(frames.Count(), 2);

  TSubtitleFrameList none;
  // No reader scores a .txt file above 0, so none is created.
  EXPECT_EQ(TSubtitleCollection::Get_Instance("/tmp/movie.txt", nullptr, streams, none, 0), nullptr);
  // Here a reader is chosen and created, but its Load returns false.
  EXPECT_EQ(TSubtitleCollection::Get_Instance("/tmp/movie.bad", nullptr, streams, none, 0), nullptr);
}

TEST(SubtitleReaders, FramesAreWalkedInTimeOrder) {
  TSubtitleFrameList frames;
  EXPECT_FALSE(frames.have_remaining_frame());
  EXPECT_EQ(frames.next_stt_pts(), std::numeric_limits<int64_t>::max());
  frames.Add(std::make_unique<TAbstractSubtitleFrame>(5000, 1000));
  frames.Add(std::make_unique<TAbstractSubtitleFrame>(1000, 500));
  // This start times 1000 does not fit in 64 bits, which exercises the clamp in next_stt_pts.
  frames.Add(std::make_unique<TAbstractSubtitleFrame>(std::numeric_limits<int64_t>::max(), 1));
  frames.Init();
  EXPECT_EQ(frames.next_stt_pts(), 1'000'000);
  frames.next_frame();
  EXPECT_EQ(frames.next_stt_pts(), 5'000'000);
  frames.next_frame();
  EXPECT_GT(frames.next_stt_pts(), 5'000'000);  // saturates, never wraps
  // Steps past the third and last frame, leaving the cursor at Count.
  frames.next_frame();
  EXPECT_FALSE(frames.have_remaining_frame());
  QString text;
  // The base frame class carries no text; the frames stay reachable by index after the walk has
  // ended.
  EXPECT_FALSE(frames.Items(0)->RenderText(text));
}
