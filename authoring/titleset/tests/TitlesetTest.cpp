/*
 * Checks the numbers and links that title sets and their project derive from input streams, on
 * files and streams built in memory, so no media is opened. The fixture puts files and streams
 * into a title set and maps them to DVD outputs; the tests then change settings and read back
 * sizes, indexes, pointers and totals. Outputs exist only once map_dvd_output has run, so streams
 * added later need another mapping before they count. Times are in microseconds and bit rates in
 * bits per second, while project sizes are given in MB.
 */
#include <gtest/gtest.h>

#include <vector>

#include "authoring/menu/MenuTemplate.h"
#include "media/model/InputStream.h"
#include "authoring/titleset/InputTitlesets.h"

namespace {

// GoogleTest makes a new fixture for each test, so every test starts with an empty project.
class TitlesetModel : public ::testing::Test {
 protected:
  // Grows the project up to the index asked for: Titleset(1) on an empty project adds two title
  // sets. Tests keep earlier references while it grows, which relies on title sets staying at
  // their address.
  Tinput_titleset& Titleset(int i = 0) {
    while (project.Count() <= i) project.Add();
    return *project.Items(i);
  }
  // Stands in for opening a file: position, track, type and duration are set by hand. The duration
  // is given in seconds, so 60 becomes 60'000'000. The cast needs a title set whose file class is
  // Tinput_file or derived from it.
  static Tinput_file* AddFile(Tinput_titleset& t, uint16_t pos, int64_t seconds, int32_t track = 0) {
    auto* file = static_cast<Tinput_file*>(t.FileSet().Add());
    file->SetQueue_Pos(pos);
    file->SetQueue_ID(track);
    file->Setav_file_type(AVF_AUDIOVIDEO);
    file->Setduration_from_file(seconds * 1'000'000);
    return file;
  }
  // The stream index is the stream's place in its file, so streams must be added in the order the
  // tests later address them. Width and height matter for video only.
  static Tinput_stream* AddStream(Tinput_file* file, AVMediaType type, int w = 720, int h = 576) {
    Tinput_stream* s = file->streams().Add();
    s->Setst_stream_type(type);
    s->Setstream_index(s->Index());
    s->gen_uid();
    if (type == AVMEDIA_TYPE_VIDEO) {
      s->Setst_codec_id(AV_CODEC_ID_MPEG2VIDEO);
      s->SetWidth(w);
      s->SetHeight(h);
    } else if (type == AVMEDIA_TYPE_AUDIO) {
      s->Setst_codec_id(AV_CODEC_ID_AC3);
      s->SetBitrate(640'000);  // re-encoded: AC-3 at 448 kbit/s for 6 channels
      s->SetChannels(6);
      s->SetSampleRate(48'000);
      s->SetSampleFormat(AV_SAMPLE_FMT_S16);
    } else if (type == AVMEDIA_TYPE_SUBTITLE) {
      s->Setst_codec_id(AV_CODEC_ID_DVD_SUBTITLE);
    }
    return s;
  }
  // Two files in sequence, each with video and two audio streams, mapped.
  Tinput_titleset& TwoFiles() {
    // Works on title set 0 and adds to what it holds, so a second call needs project.Clear()
    // first, or there would be four files.
    Tinput_titleset& t = Titleset();
    for (uint16_t pos = 0; pos < 2; ++pos) {
      Tinput_file* f = AddFile(t, pos, 60);
      AddStream(f, AVMEDIA_TYPE_VIDEO);
      AddStream(f, AVMEDIA_TYPE_AUDIO);
      AddStream(f, AVMEDIA_TYPE_AUDIO);
    }
    EXPECT_TRUE(t.FileSet().map_dvd_output(false));
    return t;
  }

  Tinput_titlesets project;
};

TEST_F(TitlesetModel, FrameGeometry) {
  Tinput_titleset& t = Titleset();
  struct Row {
    EOutputResolutionMode mode;
    bool pal;
    int w, h;
    const char* name;
  };
  for (const Row& r : std::vector<Row>{{ORM_FULL_D1, true, 720, 576, "FULL D1"},
                                       {ORM_BROADCAST_D1, false, 704, 480, "BROADCAST D1"},
                                       {ORM_HALF_D1, true, 352, 576, "HALF D1"},
                                       {ORM_SIF, false, 352, 240, "SIF"},
                                       {ORM_SIF, true, 352, 288, "SIF"}}) {
    t.SetPal(r.pal);
    t.Setoutput_resolution(r.mode);
    EXPECT_EQ(t.Width(), r.w);
    EXPECT_EQ(t.Height(), r.h);
    EXPECT_EQ(t.output_resolution_name(), r.name);
    // The stt frame keeps the full 720 width in every mode; only the standard changes its height,
    // so SIF in NTSC still has 720x480 here.
    EXPECT_EQ(t.stt_width(), 720);
    EXPECT_EQ(t.stt_height(), r.pal ? 576 : 480);
    EXPECT_EQ(t.video_standard_name(), r.pal ? "PAL (25 Fps)" : "NTSC (30 Fps)");
  }
  // Written straight to the picture settings, the mode stays automatic and is named so. Through
  // the title set's own setter, as further down, output_resolution gives a concrete mode.
  t.img_processings().SetOutput_resolution(ORM_AUTOMATIC);
  EXPECT_EQ(t.output_resolution_name(), "AUTOMATIC");
  EXPECT_EQ(t.Width(), 720);
  // A value without a name gives an empty string, not the name of another mode.
  t.img_processings().SetOutput_resolution(static_cast<EOutputResolutionMode>(7));
  EXPECT_EQ(t.output_resolution_name(), "");

  // The automatic choice follows the first used video stream.
  struct Pick {
    int w, h;
    bool pal;
    EOutputResolutionMode expected;
  };
  // A frame larger than DVD gets FULL D1. The 352x288 picture fits SIF in PAL but has more lines
  // than the 240 of SIF in NTSC, so there it gets HALF D1.
  for (const Pick& p : std::vector<Pick>{{1920, 1080, true, ORM_FULL_D1},
                                         {704, 576, true, ORM_BROADCAST_D1},
                                         {480, 576, true, ORM_BROADCAST_D1},
                                         {352, 576, true, ORM_HALF_D1},
                                         {352, 288, true, ORM_SIF},
                                         {352, 288, false, ORM_HALF_D1},
                                         {352, 240, false, ORM_SIF}}) {
    Tinput_titleset one;
    Tinput_file* f = AddFile(one, 0, 1);
    // The discarded small stream comes first, so a row such as 1920x1080 passes only if the choice
    // skips it.
    AddStream(f, AVMEDIA_TYPE_VIDEO, 100, 100)->SetDiscard(true);
    AddStream(f, AVMEDIA_TYPE_VIDEO, p.w, p.h);
    one.SetPal(p.pal);
    one.Setoutput_resolution(ORM_AUTOMATIC);
    EXPECT_EQ(one.output_resolution(), p.expected) << p.w << "x" << p.h;
  }
  // With no video stream to follow, the automatic choice falls back to FULL D1.
  Tinput_titleset none;
  none.Setoutput_resolution(ORM_AUTOMATIC);
  EXPECT_EQ(none.output_resolution(), ORM_FULL_D1);
}

TEST_F(TitlesetModel, SizesAndDescription) {
  Tinput_titleset& t = TwoFiles();
  AddStream(t.FileSet().Files(0), AVMEDIA_TYPE_SUBTITLE);
  AddStream(t.FileSet().Files(1), AVMEDIA_TYPE_SUBTITLE);
  // The subtitle streams came after the mapping in TwoFiles, so they have no output until this
  // one. Each file now has one video, two audio and one subtitle stream, 8 in all.
  ASSERT_TRUE(t.FileSet().map_dvd_output(false));
  EXPECT_EQ(t.video_stream_count(), 2);
  EXPECT_EQ(t.audio_stream_count(), 4);
  EXPECT_EQ(t.subt_stream_count(), 2);
  EXPECT_EQ(t.input_stream_count(), 8);
  // The menu time counts towards the duration: 2 files of 60 s and 30 s of menus make 150 s.
  t.Setmenu_duration(30'000'000);
  EXPECT_EQ(t.duration(), 150'000'000);
  EXPECT_EQ(t.output_audio_bitrate(), 2 * 448'000);
  // Two tracks at 448 kbit/s over 150 s are 16'800'000 bytes. The added share, 35 parts in 2013
  // rounded down, is 292'101 bytes, giving 17'092'101. The subtitle size below has no such share.
  const int64_t s = 896'000 * 150 / 8;
  EXPECT_EQ(t.output_audio_size(), s + s * 35 / 2013);
  EXPECT_EQ(t.output_stt_bitrate(), 8000);
  EXPECT_EQ(t.output_stt_size(), 8000 * 150 / 8);
  t.SetPal(true);
  t.SetWide(true);
  t.Setoutput_resolution(ORM_FULL_D1);
  EXPECT_EQ(t.output_video_description(), "MPEG-2 PAL (25 Fps) 16:9 FULL D1 (720x576)");
  // The description depends on a video output: without one it is empty, though the input files are
  // still there.
  t.output().Clear();
  EXPECT_EQ(t.output_video_description(), "");

  // Values outside 1 to 2 are brought to the nearer end: 7 gives 2 and -3 gives 1.
  for (const auto& [set, got] : std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 2}, {7, 2}, {-3, 1}}) {
    t.Setpass_count(set);
    EXPECT_EQ(t.pass_count(), got) << set;
  }
}

TEST_F(TitlesetModel, DisablingAnOutputKeepsTheDefaults) {
  // Output 0 is removed in both passes. A default of 1 moves down to 0 and still means the same
  // track; a default of 0 was the removed track itself, so none is left and it becomes -1.
  for (const auto& [default_before, default_after] : std::vector<std::pair<int, int>>{{1, 0}, {0, -1}}) {
    project.Clear();
    Tinput_titleset& t = TwoFiles();
    ASSERT_EQ(t.output().audio().Count(), 2);
    t.output().audio().Setdefault_stream_index(default_before);
    Tbase_output_stream* first = t.output().audio().Items(0);
    // The first audio stream of every file on the track goes; its output with it.
    EXPECT_TRUE(t.Disable_output(first));
    ASSERT_EQ(t.output().audio().Count(), 1);
    EXPECT_EQ(t.output().audio().default_stream_index(), default_after);
    EXPECT_TRUE(t.FileSet().Files(0)->streams().Items(1)->Discard());
    EXPECT_TRUE(t.FileSet().Files(1)->streams().Items(1)->Discard());
    // The second audio track moves up from 129 to 128, so the numbers stay without a gap.
    EXPECT_EQ(t.FileSet().Files(1)->streams().Items(2)->dest_stream_index(), 128);
    EXPECT_TRUE(t.output().Is_GapLess());
  }
  // Goes on with the title set from the loop's last pass, where each file's first audio stream is
  // discarded and its second still in use.
  Tinput_titleset& t = Titleset();
  TBase_stream* audio = t.FileSet().Files(0)->streams().Items(2);
  EXPECT_FALSE(t.Enable_by_input(audio, true));  // already enabled
  audio->SetUnsupported(true);
  EXPECT_FALSE(t.Enable_by_input(audio, false));
  TBase_stream* video = t.FileSet().Files(0)->streams().Items(0);
  // The video streams of both files share one output, so disabling the first file's stream removes
  // it, and enabling that stream brings it back.
  EXPECT_TRUE(t.Enable_by_input(video, false));
  EXPECT_EQ(t.output().video().Count(), 0);
  EXPECT_TRUE(t.Enable_by_input(video, true));
  EXPECT_EQ(t.output().video().Count(), 1);
}

TEST_F(TitlesetModel, PictureSettingsFindTheirStream) {
  Tinput_titleset& t = TwoFiles();
  t.img_processings().Add()->SetQueue_Pos(1);
  t.img_processings().Add()->SetQueue_Pos(5);
  // This entry already has a stream uid, so it is not counted. Of the other two, position 1 finds
  // the second file's video, while position 5 has no file and keeps uid 0; the result is 1.
  t.img_processings().Add()->Setstream_uid(99);
  EXPECT_EQ(t.fix_stream_uid(), 1);
  EXPECT_EQ(t.img_processings().Items(0).stream_uid(), t.FileSet().Files(1)->streams().Items(0)->stream_uid());
  EXPECT_EQ(t.img_processings().Items(1).stream_uid(), 0u);
  EXPECT_EQ(t.fix_stream_uid(), 0);
}

TEST_F(TitlesetModel, CopyRelinksTheStreams) {
  Tinput_titleset& t = TwoFiles();
  t.Setpass_count(2);
  t.Chapters().Add();
  Tinput_titleset& copy = Titleset(1);
  copy.Assign(t);
  EXPECT_EQ(copy.FileSet().Count(), 2);
  EXPECT_EQ(copy.Chapters().Count(), 1);
  EXPECT_EQ(copy.pass_count(), 2);
  ASSERT_EQ(copy.output().audio().Count(), 2);
  // The links must hold both ways inside the copy: the second file's stream points to the copy's
  // output, and that output's source 1 is that same stream, not the original's.
  TBase_stream* s = copy.FileSet().Files(1)->streams().Items(2);
  EXPECT_EQ(s->output_stream(), copy.output().audio().Items(1));
  EXPECT_EQ(copy.output().audio().Items(1)->input_sources.at(1), s);
}

// A template with a made-up estimate that shows each count in its own decimal place: 100 s per
// chapter, 10 s per audio track and 1 s per subtitle track.
struct TFixedMenus : TMenu_Template {
  bool Empty() const override { return empty; }
  int64_t Estimate_duration(int chapters, int audio, int subtitles) const override {
    return int64_t{1'000'000} * (100 * chapters + 10 * audio + subtitles);
  }
  bool empty = false;
};

TEST_F(TitlesetModel, Project) {
  EXPECT_FALSE(project.project_name_changed());
  Tinput_titleset& t = TwoFiles();
  t.Chapters().Add();
  Titleset(1);
  TFixedMenus menus;
  EXPECT_EQ(project.estimate_menu_duration(), 0);  // no template
  project.Setmenu_template(&menus);
  // One chapter and two audio tracks give 100 + 20 = 120 s, so the audio count is that of the
  // outputs, not of the four input streams. The second title set is empty and adds nothing.
  EXPECT_EQ(project.estimate_menu_duration(), 120'000'000);
  EXPECT_EQ(t.menu_duration(), 120'000'000);
  menus.empty = true;
  EXPECT_EQ(project.estimate_menu_duration(), 0);

  // Only the first title set has files, so the totals are its own: 2 x 60 s, and 2 x 448 kbit/s
  // for both the sum and the maximum.
  EXPECT_EQ(project.Total_Duration(), 120'000'000);
  EXPECT_EQ(project.Total_non_video_Bitrate(), 896'000);
  EXPECT_EQ(project.Max_non_video_Bitrate(), 896'000);
  EXPECT_EQ(project.Total_non_video_Size(), t.output_audio_size());
  EXPECT_FALSE(project.have_subtitles());

  // The project's audio choices reach the title sets' outputs.
  project.Setdefault_audio_language("fre");
  project.Setaudio_format(af_mpeg_2ch);
  ASSERT_TRUE(t.FileSet().map_dvd_output(true));
  EXPECT_EQ(t.output().audio().Items(0)->language(), "fre");
  EXPECT_EQ(t.output().audio().Items(0)->st_codec_id(), AV_CODEC_ID_MP2);

  // Unused files go.
  for (int i = 0; i < 3; ++i) t.FileSet().Files(1)->streams().Items(i)->SetDiscard(true);
  // All three streams of the second file are discarded, which makes the whole file unused; the
  // copy below therefore has one file.
  EXPECT_EQ(project.Remove_Unused(), 1);

  project.SetProject_Name("Holidays");
  project.Setaudio_boost(30);
  Tinput_titlesets copy;
  copy.Assign(project);
  EXPECT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.Project_Name(), "Holidays");
  EXPECT_EQ(copy.audio_boost(), 30);
  EXPECT_EQ(copy.Items(0)->FileSet().Count(), 1);
  project.SetProject_Name("");

  // The title sets themselves change places, so t is found at index 1 under its old address. Index
  // 5 does not exist, and that call changes nothing.
  project.Exchange(0, 1);
  EXPECT_EQ(project.Items(1), &t);
  project.Exchange(1, 5);
  EXPECT_EQ(project.Items(1), &t);

  project.SetProject_Name("Holidays");
  EXPECT_TRUE(project.project_name_changed());
  // Removes the empty title set that the exchange put first. One is left, so the name stays; the
  // next Delete removes t, the last one, and clears the name but not its changed mark.
  project.Delete(0);
  EXPECT_EQ(project.Project_Name(), "Holidays");
  project.Delete(0);
  EXPECT_EQ(project.Project_Name(), "");
  EXPECT_TRUE(project.project_name_changed());
}

TEST_F(TitlesetModel, RecommendedEncoderPreset) {
  // 8000 s and no audio: the video rate in Mbit/s is the size in MB / 1000.
  Tinput_titleset& t = Titleset();
  AddStream(AddFile(t, 0, 8000), AVMEDIA_TYPE_VIDEO);
  struct Row {
    EOutputResolutionMode mode;
    // The lowest video rates, in Mbit/s, that still give the short, medium, long and very long
    // presets, in this order; below p5 no preset fits.
    double p1, p2, p3, p5;
  };
  for (const Row& r : std::vector<Row>{{ORM_FULL_D1, 6.7, 3.045, 1.523, 0.6},
                                       {ORM_BROADCAST_D1, 6.5, 3.008, 1.504, 0.595},
                                       {ORM_HALF_D1, 3.769, 2.16, 1.08, 0.4},
                                       {ORM_SIF, 2.4, 1.46, 0.73, 0.3},
                                       {ORM_AUTOMATIC, 6.2, 3.045, 1.523, 0.6}}) {
    // Set on the picture settings, so that the automatic mode stays as it is and its own limits
    // are tested.
    t.img_processings().SetOutput_resolution(r.mode);
    SCOPED_TRACE(r.mode);
    // Turns a rate into a size: 6.7 Mbit/s is asked for as 6700 MB. The cast drops fractions, so
    // 0.001 less always lands below the limit.
    auto at = [&](double mbits) { return project.Recommended_encoder_preset(static_cast<int64_t>(mbits * 1000)); };
    EXPECT_EQ(at(10), VEP_VERY_SHORT_PROJECT);
    EXPECT_EQ(at(r.p1), VEP_SHORT_PROJECT);
    EXPECT_EQ(at(r.p1 - 0.001), VEP_MEDIUM_PROJECT);
    EXPECT_EQ(at(r.p2), VEP_MEDIUM_PROJECT);
    EXPECT_EQ(at(r.p2 - 0.001), VEP_LONG_PROJECT);
    EXPECT_EQ(at(r.p3), VEP_LONG_PROJECT);
    EXPECT_EQ(at(r.p3 - 0.001), VEP_VERYLONG_PROJECT);
    EXPECT_EQ(at(r.p5), VEP_VERYLONG_PROJECT);
    EXPECT_EQ(at(r.p5 - 0.001), VEP_IMPOSSIBLE);
  }
  // 0 means the target size; 4300 MB over 8000 s is 4.3 Mbit/s.
  t.img_processings().SetOutput_resolution(ORM_FULL_D1);
  // 4.3 lies between the FULL D1 limits 3.045 and 6.7, hence the medium preset. With the target at
  // 0 as well, no bit rate is left for video.
  EXPECT_EQ(project.Recommended_encoder_preset(0), VEP_MEDIUM_PROJECT);
  project.Settarget_size_mb(0);
  EXPECT_EQ(project.Recommended_encoder_preset(0), VEP_IMPOSSIBLE);
}

}  // namespace
