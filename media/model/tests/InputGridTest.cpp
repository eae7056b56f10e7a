// Files on the grid of positions and tracks: counts, durations, lists, renumbering,
// the choice of the video stream and the removal of unused files.

#include <gtest/gtest.h>

#include "media/model/InputFiles.h"

namespace {

// Builds small grids of input files, each placed by a track and a position, and checks what the
// collection counts, lists, renumbers and removes. A Place row goes through AddFile into the
// fixture's collection, so its rank in the row list is also its Items index, which the
// expectations rely on. Tests that renumber compare the whole grid through Places; the stream
// tests hang streams on the files and read back their discard flags. Each test starts with an
// empty collection, and a test that needs a second grid clears it first.
struct Place {
  int32_t track;
  uint16_t pos;
  EAVFileType type = AVF_AUDIOVIDEO;
  int64_t duration = 0;
};

class InputGrid : public ::testing::Test {
 protected:
  Tinput_file* AddFile(const Place& p) {
    auto* file = static_cast<Tinput_file*>(files.Add());
    file->SetQueue_ID(p.track);
    file->SetQueue_Pos(p.pos);
    file->Setav_file_type(p.type);
    file->Setduration_from_file(p.duration);
    return file;
  }
  void AddFiles(std::initializer_list<Place> places) {
    for (const Place& p : places) AddFile(p);
  }
  static Tinput_stream* AddVideo(Tinput_file* file, int width, int height) {
    Tinput_stream* s = file->streams().Add();
    s->Setst_stream_type(AVMEDIA_TYPE_VIDEO);
    s->Setst_codec_id(AV_CODEC_ID_MPEG2VIDEO);
    s->SetWidth(width);
    s->SetHeight(height);
    s->Setstream_index(s->Index());
    return s;
  }
  // Pairs are (track, position) in collection order. Renumbering changes the numbers but not that
  // order, so one comparison shows where each file went.
  std::vector<std::pair<int32_t, int>> Places() const {
    std::vector<std::pair<int32_t, int>> out;
    out.reserve(files.Count());
    for (int i = 0; i < files.Count(); ++i) out.emplace_back(files.Items(i)->Queue_ID(), files.Items(i)->Queue_Pos());
    return out;
  }

  Tinput_files files{nullptr};
};

}  // namespace

TEST_F(InputGrid, EmptyGrid) {
  EXPECT_EQ(files.pos_count(), 0);
  EXPECT_EQ(files.id_count(), 0);
  EXPECT_EQ(files.max_av_file_count_at_pos(), 0);
  EXPECT_EQ(files.TotalDuration(), 0);
  EXPECT_FALSE(files.fix_positions());
  EXPECT_FALSE(files.select_best_video());
}

TEST_F(InputGrid, CountsSkipNegativeTracksWhereTheyShould) {
  AddFiles({{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {-1, 2}, {-1, 3}});
  // Positions 2 and 3 hold only files on track -1, yet they count. Tracks are counted without the
  // negative ones, which leaves 0 and 1.
  EXPECT_EQ(files.pos_count(), 4);
  EXPECT_EQ(files.id_count(), 2);
  EXPECT_EQ(files.max_av_file_count_at_pos(), 3);
  // Track -1 has three files, at positions 0, 2 and 3, but is passed over, so the two files of
  // track 0 are the maximum. The count per position above does include the negative track.
  EXPECT_EQ(files.max_av_file_count_at_id(), 2);
  std::vector<TBase_av_file*> ending;
  EXPECT_EQ(files.list_ending(ending), 2);
  // The last file of each track, in track order: track 0 ends at position 1 with item 3, track 1
  // at position 0 with item 1. Nothing is listed for track -1.
  EXPECT_EQ(ending, (std::vector<TBase_av_file*>{files.Items(3), files.Items(1)}));
}

TEST_F(InputGrid, PositionDurationsCountAudioAndVideoOnly) {
  AddFiles({{0, 0, AVF_VIDEO, 10'000'000},
            {1, 0, AVF_AUDIO, 12'000'000},
            {2, 0, AVF_SUBTITLE, 99'000'000},
            {0, 1, AVF_AUDIOVIDEO, 5'000'000},
            {0, 2, AVF_SUBTITLE, 7'000'000},
            {0, 3, AVF_AUDIO, 1'000'000},
            {1, 3, AVF_VIDEO, NO_TIME}});
  files.Items(1)->Setduration_from_user(-1);  // falls back to the file's
  files.Items(3)->Setduration_from_user(4'000'000);
  // A position lasts as long as its longest audio or video file: 12 s of audio beats 10 s of
  // video, and the 99 s subtitle is ignored.
  EXPECT_EQ(files.pos_duration(0), 12'000'000);
  EXPECT_EQ(files.pos_duration(1), 4'000'000);
  EXPECT_EQ(files.pos_duration(2), 0);
  // The sum over the positions is 12 + 4 + 0 + 1 s. At position 3 the video has NO_TIME, so the 1
  // s audio file alone sets the length.
  EXPECT_EQ(files.TotalDuration(), 17'000'000);
  // The same total as a fraction of a day: 17 s out of 86,400.
  EXPECT_DOUBLE_EQ(files.TotalDtDuration(), 17.0 / 86'400);
  EXPECT_EQ(files.Items(0)->pos_start_time(), 0);
  // Start times add up the positions before: 12 + 4 s. Position 2 lasts 0, so position 3 starts at
  // the same moment.
  EXPECT_EQ(files.Items(4)->pos_start_time(), 16'000'000);
  EXPECT_EQ(files.Items(5)->pos_start_time(), 16'000'000);
  EXPECT_EQ(Tinput_file().pos_start_time(), 0);
}

TEST_F(InputGrid, ListsByPositionAndTrack) {
  AddFiles({{2, 1}, {0, 1}, {1, 0}, {1, 1}, {0, 0}});
  std::vector<TBase_av_file*> at_pos;
  EXPECT_EQ(files.list_at_pos(1, &at_pos, true), 3);
  // The order is by track (0, 1, 2), not by collection, where the file of track 2 comes first.
  EXPECT_EQ(at_pos, (std::vector<TBase_av_file*>{files.Items(1), files.Items(3), files.Items(0)}));
  // A null list is accepted when only the count is wanted.
  EXPECT_EQ(files.list_at_pos(0, nullptr, false), 2);
  std::vector<TBase_av_file*> at_id;
  EXPECT_EQ(files.list_at_id(1, &at_id, true), 2);
  EXPECT_EQ(at_id, (std::vector<TBase_av_file*>{files.Items(2), files.Items(3)}));
  TBase_av_file* found = nullptr;
  EXPECT_TRUE(files.find_av_file(2, 1, found));
  EXPECT_EQ(found, files.Items(0));
  EXPECT_FALSE(files.find_av_file(2, 0, found));
  // A failed search clears the result, so the file found before cannot be mistaken for a match.
  EXPECT_EQ(found, nullptr);
}

TEST_F(InputGrid, StreamsAtAPositionGoByTrackThenFileOrder) {
  Tinput_file* late = AddFile({1, 0});
  Tinput_file* early = AddFile({0, 0});
  AddFile({0, 1})->streams().Add();
  Tinput_stream* a = late->streams().Add();
  Tinput_stream* b = early->streams().Add();
  Tinput_stream* c = early->streams().Add();
  // The null entry put in beforehand must be gone afterwards: the call replaces the list's
  // contents rather than appending.
  std::vector<TBase_stream*> streams{nullptr};
  EXPECT_EQ(files.list_stream_at_pos(0, streams), 3);
  EXPECT_EQ(streams, (std::vector<TBase_stream*>{b, c, a}));
  std::vector<TBase_stream*> all;
  EXPECT_EQ(files.list_all_streams(all), 4);
}

TEST_F(InputGrid, SwapMovesBothPositions) {
  AddFiles({{0, 0}, {1, 0}, {0, 3}, {0, 5}});
  // Counts the files moved: two from position 0 to 3 and one back. Position 5 is not involved and
  // keeps its number.
  EXPECT_EQ(files.Swap_Queue_Pos(0, 3), 3);
  EXPECT_EQ(Places(), (std::vector<std::pair<int32_t, int>>{{0, 3}, {1, 3}, {0, 0}, {0, 5}}));
  EXPECT_EQ(files.Swap_Queue_Pos(5, 5), 0);
}

TEST_F(InputGrid, FixPositionsClosesGaps) {
  AddFiles({{0, 5}, {3, 5}, {0, 0}, {3, 0}, {0, 2}, {3, 2}});
  EXPECT_TRUE(files.fix_positions());
  // Positions 0, 2, 5 become 0, 1, 2 and tracks 0, 3 become 0, 1, each keeping its relative order.
  EXPECT_EQ(Places(), (std::vector<std::pair<int32_t, int>>{{0, 2}, {1, 2}, {0, 0}, {1, 0}, {0, 1}, {1, 1}}));
  // A file on a negative track keeps it and still counts at its position.
  AddFile({-1, 9, AVF_SUBTITLE});
  // The answer is false, as position 3 holds one subtitle file where the others hold two files,
  // but the renumbering from 9 to 3 is still done. A false result does not mean an unchanged grid.
  EXPECT_FALSE(files.fix_positions());
  EXPECT_EQ(Places().back(), (std::pair<int32_t, int>{-1, 3}));
}

// A true answer needs a file with video at each position and the same number of files at each. The
// last case also has a gap, 0 to 4, which is closed and does not spoil the answer.
TEST_F(InputGrid, FixPositionsNeedsVideoAndEqualCountsEverywhere) {
  struct Case {
    const char* what;
    std::vector<Place> places;
    bool ok;
  };
  const Case cases[] = {
      {"one more file at the second position", {{0, 0}, {0, 1}, {1, 1}}, false},
      {"one file fewer at the second position", {{0, 0}, {1, 0}, {0, 1}}, false},
      {"audio only at position 0", {{0, 0, AVF_AUDIO}, {0, 1}}, false},
      {"audio only later", {{0, 0}, {0, 1, AVF_AUDIO}}, false},
      {"video beside audio", {{0, 0, AVF_VIDEO}, {1, 0, AVF_AUDIO}, {0, 4, AVF_AUDIO}, {1, 4, AVF_AUDIOVIDEO}}, true},
  };
  for (const Case& c : cases) {
    files.Clear();
    for (const Place& p : c.places) AddFile(p);
    EXPECT_EQ(files.fix_positions(), c.ok) << c.what;
  }
}

TEST_F(InputGrid, NextTrackAtTheFilesPosition) {
  Tinput_file* first = AddFile({0, 0});
  AddFile({4, 0});
  Tinput_file* alone = AddFile({2, 1});
  AddFile({9, 2});
  // One more than the highest track at the file's own position, 4 + 1, although tracks 1 to 3 are
  // free there. Track 9 at another position has no influence.
  EXPECT_EQ(first->Next_Queue_ID(), 5);
  EXPECT_EQ(alone->Next_Queue_ID(), 3);
  EXPECT_EQ(Tinput_file().Next_Queue_ID(), 0);
}

TEST_F(InputGrid, SyncCarriesDiscardAlongTheTrack) {
  Tinput_file* files_of_track[3];
  for (uint16_t pos = 0; pos < 3; ++pos) {
    files_of_track[pos] = AddFile({0, pos});
    AddVideo(files_of_track[pos], 720, 576);
    files_of_track[pos]->streams().Add();
  }
  Tinput_file* other_track = AddFile({1, 0});
  AddVideo(other_track, 720, 576);
  Tinput_stream* s = files_of_track[1]->streams().Items(0);
  s->SetDiscard(true);
  // Counts the streams changed, without the one passed in. A second call therefore returns 0, as
  // the track already agrees.
  EXPECT_EQ(files.sync_stream_queue(s), 2);
  EXPECT_TRUE(files_of_track[0]->streams().Items(0)->Discard());
  EXPECT_TRUE(files_of_track[2]->streams().Items(0)->Discard());
  EXPECT_FALSE(files_of_track[2]->streams().Items(1)->Discard());
  EXPECT_FALSE(other_track->streams().Items(0)->Discard());
  EXPECT_EQ(files.sync_stream_queue(s), 0);
}

TEST_F(InputGrid, BestVideoStaysPerPositionAndAlongItsTrack) {
  Tinput_file* small0 = AddFile({0, 0});
  Tinput_file* big0 = AddFile({1, 0});
  Tinput_file* small1 = AddFile({0, 1});
  Tinput_file* big1 = AddFile({1, 1});
  AddVideo(small0, 720, 576);
  AddVideo(big0, 1280, 720);
  AddVideo(small1, 720, 576);
  AddVideo(big1, 1280, 720);
  Tinput_stream* audio = small1->streams().Add();
  audio->Setst_stream_type(AVMEDIA_TYPE_AUDIO);
  EXPECT_TRUE(files.select_best_video());
  EXPECT_TRUE(small0->streams().Items(0)->Discard());
  EXPECT_FALSE(big0->streams().Items(0)->Discard());
  EXPECT_TRUE(small1->streams().Items(0)->Discard());
  EXPECT_FALSE(big1->streams().Items(0)->Discard());
  EXPECT_FALSE(audio->Discard());

  // Equal streams: the first in track order wins; a last position without video answers false.
  files.Clear();
  Tinput_file* a = AddFile({0, 0});
  Tinput_file* b = AddFile({1, 0});
  // The stream of track 1 is added first, so that track order and order of adding differ; a on
  // track 0 must still win.
  AddVideo(b, 720, 576);
  AddVideo(a, 720, 576);
  AddFile({0, 1, AVF_AUDIO})->streams().Add()->Setst_stream_type(AVMEDIA_TYPE_AUDIO);
  EXPECT_FALSE(files.select_best_video());
  EXPECT_FALSE(a->streams().Items(0)->Discard());
  EXPECT_TRUE(b->streams().Items(0)->Discard());
}

TEST_F(InputGrid, RemoveUnusedKeepsFilesWithAUsedStream) {
  Tinput_file* used = AddFile({0, 0});
  Tinput_file* unused = AddFile({1, 0});
  AddFile({2, 0});  // no streams at all
  for (Tinput_file* file : {used, unused}) {
    // Destinations 0 and 255 already make a stream count as discarded, so a real one is set and
    // only the flags below decide.
    for (int i = 0; i < 2; ++i) file->streams().Add()->Setdest_stream_index(1);
    file->streams().Items(0)->SetDiscard(true);
  }
  unused->streams().Items(1)->SetUnsupported(true);
  // Two files go: the one without streams, and the one whose streams are discarded or unsupported.
  // A single usable stream is enough to keep a file.
  EXPECT_EQ(files.Remove_Unused(), 2);
  ASSERT_EQ(files.Count(), 1);
  EXPECT_EQ(files.Items(0), used);
}

TEST_F(InputGrid, FilesFoundByExactName) {
  AddFile({0, 0})->Setfile_name("/media/Movie.mpg");
  AddFile({1, 0})->Setfile_name("/media/movie.mpg");
  // The two names differ only in case, so a search that ignored case would return item 0.
  EXPECT_EQ(files.Find_File("/media/movie.mpg"), files.Items(1));
  EXPECT_EQ(files.Find_File("/media/MOVIE.mpg"), nullptr);
}
