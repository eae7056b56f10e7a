// Input streams mapped onto the DVD output streams of a title set: stream numbers,
// gaps, full lists, copy decisions, labels, and what outlives a remapping.

#include <gtest/gtest.h>

#include "media/model/InputFiles.h"
#include "media/model/TitlesetOutput.h"

namespace {

struct TFakeProject : TPersistent, IDvdOutputDefaults {
  QString default_audio_language() const override { return audio_language; }
  QString default_subtitle_language() const override { return subtitle_language; }
  bool No_DTS() const override { return no_dts; }
  e_audio_format audio_format() const override { return format; }
  int32_t audio_boost() const override { return boost; }
  QString audio_language = "fre";
  QString subtitle_language = "ger";
  bool no_dts = false;
  e_audio_format format = af_automatic;
  int32_t boost = 0;
};

// The defaults describe an AC-3 stream that can be copied as it is, so a test row names only the
// facts that depart from that.
struct TAudioFacts {
  AVCodecID codec = AV_CODEC_ID_AC3;
  int32_t bit_rate = 448'000;
  int32_t channels = 6;
  int32_t rate = 48'000;
  AVSampleFormat format = AV_SAMPLE_FMT_S16;
  int32_t profile = 0;
  int32_t frame_size = 0;
};

class OutputMapping : public ::testing::Test {
 protected:
  Tinput_file* AddFile(uint16_t pos, int32_t track = 0) {
    auto* file = static_cast<Tinput_file*>(files.Add());
    file->SetQueue_Pos(pos);
    file->SetQueue_ID(track);
    return file;
  }
  // The facts apply to audio only; video is set to MPEG-2. The language stays empty, so the
  // project's default is used unless a test sets one.
  static Tinput_stream* AddStream(Tinput_file* file, AVMediaType type, const TAudioFacts& facts = {}) {
    Tinput_stream* s = file->streams().Add();
    s->Setst_stream_type(type);
    s->Setstream_index(s->Index());
    if (type == AVMEDIA_TYPE_VIDEO) s->Setst_codec_id(AV_CODEC_ID_MPEG2VIDEO);
    if (type == AVMEDIA_TYPE_AUDIO) {
      s->Setst_codec_id(facts.codec);
      s->SetBitrate(facts.bit_rate);
      s->SetChannels(facts.channels);
      s->SetSampleRate(facts.rate);
      s->SetSampleFormat(facts.format);
      s->SetProfile(facts.profile);
      s->SetFrameSize(facts.frame_size);
    }
    return s;
  }
  // The destination numbers of every stream, files in collection order.
  std::vector<int> Numbers() const {
    std::vector<TBase_stream*> all;
    files.list_all_streams(all);
    std::vector<int> out;
    out.reserve(all.size());
    for (const TBase_stream* s : all) out.push_back(s->dest_stream_index());
    return out;
  }

  // The order of these three members matters. The output takes the project's address and the files
  // take the output's, and in destruction the files go first, while the output streams they link
  // to still exist.
  TFakeProject project;
  TTitleset_output output{&project};
  Tinput_files files{nullptr, &output};
};

}  // namespace

TEST_F(OutputMapping, StreamsOfSequentialFilesShareTheirOutputNumbers) {
  for (uint16_t pos = 0; pos < 3; ++pos) {
    Tinput_file* file = AddFile(pos);
    AddStream(file, AVMEDIA_TYPE_VIDEO);
    AddStream(file, AVMEDIA_TYPE_AUDIO);
    AddStream(file, AVMEDIA_TYPE_AUDIO);
    AddStream(file, AVMEDIA_TYPE_SUBTITLE);
  }
  EXPECT_TRUE(files.map_dvd_output(true));
  // Video has number 192, audio counts from 128 and subtitles from 32. The numbers repeat at each
  // position because files that follow one another feed the same output streams.
  EXPECT_EQ(Numbers(), (std::vector<int>{192, 128, 129, 32, 192, 128, 129, 32, 192, 128, 129, 32}));
  ASSERT_EQ(output.audio().Count(), 2);
  // Output stream i must hold one source per position, in order of position. The file's item 1 + i
  // is taken because item 0 is the video.
  for (int i = 0; i < 2; ++i) {
    const Tbase_output_stream& audio = *output.audio().Items(i);
    ASSERT_EQ(audio.input_sources.size(), 3u);
    for (int pos = 0; pos < 3; ++pos)
      EXPECT_EQ(audio.input_sources[pos], files.Files(pos)->streams().Items(1 + i)) << i << "/" << pos;
    EXPECT_EQ(audio.language(), "fre");  // the project's, the sources having none
  }
  EXPECT_EQ(output.video().Items(0)->st_codec_id(), AV_CODEC_ID_MPEG2VIDEO);
  EXPECT_EQ(output.subtitle().Items(0)->st_codec_id(), AV_CODEC_ID_DVD_SUBTITLE);
  // No label was set, so it is made from the project's subtitle language, "ger".
  EXPECT_EQ(output.subtitle().Items(0)->thumb_label(), "German");
}

// The return value tells whether each output stream has a source at each position. In the first
// case the middle file lacks a second audio stream, so 129 has a hole. A ninth audio stream finds
// the list of eight full and gets 255, which does not count as a gap.
TEST_F(OutputMapping, GapsFullListsAndStreamsWithoutDestination) {
  struct Case {
    const char* name;
    std::vector<int> audio_per_position;
    bool gapless;
    std::vector<int> numbers;
  };
  const std::vector<Case> cases = {
      {"one audio less at the second position", {2, 1, 2}, false, {128, 129, 128, 128, 129}},
      {"nine audio streams at one position", {9}, true, {128, 129, 130, 131, 132, 133, 134, 135, 255}},
      {"empty positions are closed up", {1, 0, 1}, true, {128, 128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files.Clear();
    for (size_t pos = 0; pos < c.audio_per_position.size(); ++pos) {
      Tinput_file* file = AddFile(static_cast<uint16_t>(pos));
      for (int k = 0; k < c.audio_per_position[pos]; ++k) AddStream(file, AVMEDIA_TYPE_AUDIO);
    }
    EXPECT_EQ(files.map_dvd_output(true), c.gapless);
    EXPECT_EQ(Numbers(), c.numbers);
  }
  // The empty position's files have been renumbered next to the one before.
  EXPECT_EQ(files.Files(2)->Queue_Pos(), 1);

  files.Clear();
  Tinput_file* file = AddFile(0);
  AddStream(file, AVMEDIA_TYPE_AUDIO)->SetUnsupported(true);
  AddStream(file, AVMEDIA_TYPE_AUDIO)->SetDiscard(true);
  AddStream(file, AVMEDIA_TYPE_AUDIO);
  AddStream(file, AVMEDIA_TYPE_DATA);
  AddStream(file, AVMEDIA_TYPE_VIDEO);
  AddStream(file, AVMEDIA_TYPE_VIDEO);  // a title set has one video stream
  EXPECT_TRUE(files.map_dvd_output(true));
  // A discarded stream ends with 0, whereas one that is unsupported, of a type without a list, or
  // beyond a full list gets 255. Streams left out use up no number, so the third audio stream
  // still gets 128.
  EXPECT_EQ(Numbers(), (std::vector<int>{255, 0, 128, 255, 192, 255}));
  EXPECT_EQ(files.Files(0)->streams().Items(2)->output_stream(), output.audio().Items(0));
  EXPECT_EQ(files.Files(0)->streams().Items(0)->output_stream(), nullptr);
}

TEST_F(OutputMapping, FindStreamTakesTheNumbersOfEachList) {
  output.video().Add();
  for (int i = 0; i < 8; ++i) output.audio().Add();
  for (int i = 0; i < 32; ++i) output.subtitle().Add();
  // The lists are now full at 1 video, 8 audio and 32 subtitle streams. Add then returns null,
  // which callers must check for.
  EXPECT_EQ(output.audio().Add(), nullptr);
  EXPECT_EQ(output.subtitle().Add(), nullptr);
  EXPECT_EQ(output.video().Add(), nullptr);
  struct Case {
    int id;
    Tbase_output_stream* expected;
  };
  // The ids lie on both sides of each range's limits: 32 to 63 for subtitles, 128 to 135 for
  // audio, 192 for video. In addition, 136 answers with the first audio stream, while 137 finds
  // nothing.
  const std::vector<Case> cases = {
      {0, nullptr},
      {31, nullptr},
      {32, output.subtitle().Items(0)},
      {63, output.subtitle().Items(31)},
      {64, nullptr},
      {127, nullptr},
      {128, output.audio().Items(0)},
      {135, output.audio().Items(7)},
      {136, output.audio().Items(0)},
      {137, nullptr},
      {191, nullptr},
      {192, output.video().Items(0)},
      {193, nullptr},  // no second video stream
      {196, nullptr},
      {255, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(output.find_stream(c.id), c.expected) << c.id;
}

// A copy needs the right codec, bit rate, sample rate and sample format, no boost, and sources
// that all agree; one failing condition means encoding. Encoding keeps the number of channels and
// picks the rate by it: AC-3 at 640k becomes 448k with six channels and 192k in stereo.
TEST_F(OutputMapping, AutomaticAudioCopiesOnlyWhatADvdCarries) {
  struct Case {
    const char* name;
    std::vector<TAudioFacts> sources;
    int boost;
    bool no_dts;
    bool copy;
    AVCodecID codec;
    int32_t bit_rate;
  };
  // This row is copied as it stands. The later DTS rows each change one thing, so a failure points
  // to the condition behind it.
  const TAudioFacts dts{AV_CODEC_ID_DTS, 768'000, 6, 48'000, AV_SAMPLE_FMT_S16, 20, 0};
  // Takes the facts by value, so a change made for one row does not leak into the shared dts row.
  auto with = [](TAudioFacts f, auto change) {
    change(f);
    return f;
  };
  const std::vector<Case> cases = {
      {"AC-3 at 448k", {{}}, 0, false, true, AV_CODEC_ID_AC3, 448'000},
      {"AC-3 at 640k, six channels",
       {with({}, [](auto& f) { f.bit_rate = 640'000; })},
       0,
       false,
       false,
       AV_CODEC_ID_AC3,
       448'000},
      {"AC-3 at 640k, stereo",
       {with({}, [](auto& f) { f.bit_rate = 640'000, f.channels = 2; })},
       0,
       false,
       false,
       AV_CODEC_ID_AC3,
       192'000},
      {"AC-3 with a boost", {{}}, 30, false, false, AV_CODEC_ID_AC3, 448'000},
      {"AC-3 as float samples",
       {with({}, [](auto& f) { f.format = AV_SAMPLE_FMT_FLTP; })},
       0,
       false,
       false,
       AV_CODEC_ID_AC3,
       448'000},
      {"MP2 at 44.1 kHz", {{AV_CODEC_ID_MP2, 224'000, 2, 44'100}}, 0, false, false, AV_CODEC_ID_AC3, 192'000},
      {"MP2 at 48 kHz", {{AV_CODEC_ID_MP2, 224'000, 2, 48'000}}, 0, false, true, AV_CODEC_ID_MP2, 224'000},
      {"MP3 is never copied", {{AV_CODEC_ID_MP3, 192'000, 2, 48'000}}, 0, false, false, AV_CODEC_ID_AC3, 192'000},
      {"two AC-3 rates",
       {{}, with({}, [](auto& f) { f.bit_rate = 384'000; })},
       0,
       false,
       false,
       AV_CODEC_ID_AC3,
       448'000},
      {"two equal AC-3 sources", {{}, {}}, 0, false, true, AV_CODEC_ID_AC3, 448'000},
      {"DTS at 768k", {dts}, 0, false, true, AV_CODEC_ID_DTS, 768'000},
      {"DTS at 768k in 1024-byte packets",
       {with(dts, [](auto& f) { f.frame_size = 1024; })},
       0,
       false,
       true,
       AV_CODEC_ID_DTS,
       1'536'000},
      {"DTS when the project forbids it", {dts}, 0, true, false, AV_CODEC_ID_AC3, 448'000},
      {"DTS of another profile",
       {with(dts, [](auto& f) { f.profile = 30; })},
       0,
       false,
       false,
       AV_CODEC_ID_AC3,
       448'000},
      {"DTS at 1 Mbit/s",
       {with(dts, [](auto& f) { f.bit_rate = 1'000'000; })},
       0,
       false,
       false,
       AV_CODEC_ID_AC3,
       448'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files.Clear();
    // Both settings are written for each case, because a boost of 30 left over from an earlier row
    // would prevent every later copy.
    project.boost = c.boost;
    project.no_dts = c.no_dts;
    // Each source gets a position of its own, so that two sources end up in the same output stream
    // and have to agree, instead of becoming two streams.
    for (size_t pos = 0; pos < c.sources.size(); ++pos)
      AddStream(AddFile(static_cast<uint16_t>(pos)), AVMEDIA_TYPE_AUDIO, c.sources[pos]);
    files.map_dvd_output(true);
    const Tbase_output_stream& out = *output.audio().Items(0);
    EXPECT_EQ(out.source_copy(), c.copy);
    EXPECT_EQ(out.st_codec_id(), c.codec);
    EXPECT_EQ(out.bit_rate(), c.bit_rate);
    // The automatic format does not mix down; the output has as many channels as its first source.
    EXPECT_EQ(out.channels(), c.sources[0].channels);
    // The decision is also written back to the input stream, and both sides must say the same.
    EXPECT_EQ(files.Files(0)->streams().Items(0)->Copy(), c.copy);
  }
}

// A fixed format overrides the source and is never a copy. The PCM rates follow from 48,000
// samples × 16 bits × channels: 1,536,000 for two and 4,608,000 for six. A value outside the
// enumeration is treated as two-channel AC-3.
TEST_F(OutputMapping, FixedAudioFormatsAndLabels) {
  struct Case {
    e_audio_format format;
    AVCodecID codec;
    int channels;
    int32_t bit_rate;
    const char* label;
  };
  const std::vector<Case> cases = {
      {af_ac3_6ch, AV_CODEC_ID_AC3, 6, 448'000, "French, AC3, 6 ch."},
      {af_ac3_2ch, AV_CODEC_ID_AC3, 2, 192'000, "French, AC3, 2 ch."},
      {af_mpeg_2ch, AV_CODEC_ID_MP2, 2, 128'000, "French, MPEG Audio, 2 ch."},
      {af_pcm_2ch, AV_CODEC_ID_PCM_S16BE, 2, 1'536'000, "French, PCM, 2 ch."},
      {af_pcm_6ch, AV_CODEC_ID_PCM_S16BE, 6, 4'608'000, "French, PCM, 6 ch."},
      {static_cast<e_audio_format>(42), AV_CODEC_ID_AC3, 2, 192'000, "French, AC3, 2 ch."},
  };
  // Under the automatic format this DTS stream would be copied, so the encoded results below are
  // due to the fixed format alone.
  AddStream(AddFile(0), AVMEDIA_TYPE_AUDIO, {AV_CODEC_ID_DTS, 768'000, 6, 48'000, AV_SAMPLE_FMT_S16, 20, 0});
  for (const Case& c : cases) {
    project.format = c.format;
    files.map_dvd_output(true);
    const Tbase_output_stream& out = *output.audio().Items(0);
    EXPECT_EQ(out.st_codec_id(), c.codec) << c.label;
    EXPECT_EQ(out.channels(), c.channels) << c.label;
    EXPECT_EQ(out.bit_rate(), c.bit_rate) << c.label;
    EXPECT_FALSE(out.source_copy()) << c.label;
    EXPECT_EQ(out.thumb_label(), c.label);
  }
  // Fetched after the last mapping, which left the two-channel AC-3 of the unknown format. The
  // label is worked out on reading: with the language emptied, that part and its comma disappear.
  Tbase_output_stream& out = *output.audio().Items(0);
  out.Setlanguage("");
  EXPECT_EQ(out.thumb_label(), "AC3, 2 ch.");
  out.Setst_codec_id(AV_CODEC_ID_FLAC);
  EXPECT_EQ(out.stream_description(), "Unknown stream type");
  out.Setst_codec_id(AV_CODEC_ID_MPEG1VIDEO);
  EXPECT_EQ(out.stream_description(), "MPEG-1");
}

// A remapping rebuilds every output stream; what the user chose survives it.
TEST_F(OutputMapping, UserLabelsAndDefaultsOutliveARemapping) {
  for (int k = 0; k < 2; ++k) AddStream(AddFile(0), AVMEDIA_TYPE_AUDIO)->Setlanguage(k ? "eng" : "spa");
  // Moves the second file to track 1 beside the first, so the Spanish stream comes first in the
  // list and the English one second.
  files.Files(1)->SetQueue_ID(1);
  files.map_dvd_output(true);
  // The list itself lives as long as the output, so this reference survives a remapping. Its items
  // do not, which is why they are looked up by index each time.
  Tbase_output_streams& audio = output.audio();
  ASSERT_EQ(audio.Count(), 2);
  audio.Items(1)->Setthumb_label("Director");
  // Setting a label marks it as the user's. That mark separates "Director", which is carried over,
  // from a label made from the stream's facts, which is made anew.
  EXPECT_TRUE(audio.Items(1)->user_thumb());
  EXPECT_TRUE(audio.set_default("eng"));
  EXPECT_EQ(audio.default_stream_index(), 1);
  EXPECT_EQ(audio.default_stream_language(), "eng");
  // A language that is not found also takes away the default chosen before, so the default is set
  // again by index before the remapping.
  EXPECT_FALSE(audio.set_default("jpn"));
  EXPECT_FALSE(audio.has_default());
  audio.Setdefault_stream_index(1);

  files.map_dvd_output(true);
  EXPECT_EQ(audio.Items(1)->thumb_label(), "Director");
  EXPECT_EQ(audio.Items(0)->thumb_label(), "Spanish, AC3, 6 ch.");
  EXPECT_EQ(audio.default_stream_index(), 1);
  audio.Items(0)->Setdefault_stream(true);
  EXPECT_EQ(audio.default_stream_index(), 0);
  // A list has at most one default stream: marking item 0 unmarks item 1.
  EXPECT_FALSE(audio.Items(1)->default_stream());
}

TEST_F(OutputMapping, SetIndexRewritesOnlyTheIndexBits) {
  for (int k = 0; k < 2; ++k) AddStream(AddFile(0, k), AVMEDIA_TYPE_AUDIO);
  files.map_dvd_output(true);
  Tbase_output_stream* second = output.audio().Items(1);
  TBase_stream* source = second->input_sources[0];
  ASSERT_EQ(source->dest_stream_index(), 129);
  // Moves the stream to the front of its list and writes the new number into its sources, here 129
  // to 128.
  second->SetIndex(0);
  EXPECT_EQ(output.audio().Items(0), second);
  EXPECT_EQ(source->dest_stream_index(), 128);
  // Brings the sources in line with the list order again; the stream pushed to place 1 now has its
  // source at 129.
  output.audio().reindex();
  EXPECT_EQ(output.audio().Items(1)->input_sources[0]->dest_stream_index(), 129);
  // A number whose high bits are not the list's keeps them.
  source->Setdest_stream_index(0xF8 | 3);
  second->SetIndex(1);
  EXPECT_EQ(source->dest_stream_index(), 0xF8 | 1);
}

// The stream leaves its list at once and is freed afterwards, so a caller holding it
// can still read it after the call.
TEST_F(OutputMapping, RemovingTheOnlySourceFreesTheOutputStreamAfterTheCall) {
  Tinput_stream* audio = AddStream(AddFile(0), AVMEDIA_TYPE_AUDIO);
  files.map_dvd_output(true);
  Tbase_output_stream* out = output.audio().Items(0);
  EXPECT_FALSE(out->remove_input(nullptr));
  // Taking out the only source empties the stream, so it leaves the list and its index becomes -1.
  // The input stream loses its link as well, and its number returns to 0.
  EXPECT_TRUE(out->remove_input(audio));
  EXPECT_EQ(output.audio().Count(), 0);
  EXPECT_TRUE(out->input_sources.empty());
  EXPECT_EQ(out->Index(), -1);
  EXPECT_EQ(audio->output_stream(), nullptr);
  EXPECT_EQ(audio->dest_stream_index(), 0);
  EXPECT_FALSE(out->remove_input(audio));
  // The removed stream is freed here. Its pointer must not be read from this point on, so the
  // checks on it all come before.
  output.audio().free_released();

  // With an earlier empty slot only the array shrinks.
  Tbase_output_stream* kept = output.audio().Add();
  // A null source reserves slot 0, a position without a stream.
  ASSERT_TRUE(kept->register_input(nullptr, 0));
  ASSERT_TRUE(kept->register_input(audio, 1));
  // A slot that already holds a stream is not overwritten; the call refuses.
  EXPECT_FALSE(kept->register_input(files.Files(0)->streams().Add(), 1));
  // The array goes from {null, audio} to {null}. The output stream stays in its list, although no
  // real source is left.
  EXPECT_TRUE(kept->remove_input(audio));
  EXPECT_EQ(kept->input_sources.size(), 1u);
  EXPECT_EQ(output.audio().Count(), 1);
}

TEST_F(OutputMapping, SyncOutputRelinksByDestinationNumber) {
  for (uint16_t pos = 0; pos < 2; ++pos) {
    Tinput_file* file = AddFile(pos);
    AddStream(file, AVMEDIA_TYPE_VIDEO);
    AddStream(file, AVMEDIA_TYPE_AUDIO);
  }
  files.map_dvd_output(true);
  Tbase_output_stream* video = output.video().Items(0);
  // Spoils the array on purpose, in length and content. sync_output must rebuild it from the
  // destination numbers alone, with one slot for each of the two positions.
  video->input_sources.assign(5, nullptr);
  files.Files(1)->streams().Items(1)->Setdest_stream_index(UNMAPPED_DEST_STREAM);
  files.sync_output();
  EXPECT_EQ(video->input_sources,
            (std::vector<TBase_stream*>{files.Files(0)->streams().Items(0), files.Files(1)->streams().Items(0)}));
  // The unmapped stream leaves a null in slot 1 instead of shortening the array, since the slot
  // number is the position. That hole is also what makes Is_GapLess false below.
  EXPECT_EQ(output.audio().Items(0)->input_sources,
            (std::vector<TBase_stream*>{files.Files(0)->streams().Items(1), nullptr}));
  EXPECT_EQ(files.Files(1)->streams().Items(1)->output_stream(), nullptr);
  EXPECT_FALSE(output.Is_GapLess());
}

TEST_F(OutputMapping, SourceResolutionOfTheVideoOutput) {
  int w = 0, h = 0;
  // Nothing has been mapped yet, so there is no video output to compare sources for.
  EXPECT_FALSE(output.is_src_res_equal(w, h));
  for (uint16_t pos = 0; pos < 2; ++pos) {
    Tinput_stream* v = AddStream(AddFile(pos), AVMEDIA_TYPE_VIDEO);
    v->SetWidth(720);
    v->SetHeight(576);
  }
  files.map_dvd_output(true);
  EXPECT_TRUE(output.is_src_res_equal(w, h));
  EXPECT_EQ(std::pair(w, h), std::pair(720, 576));
  files.Files(1)->streams().Items(0)->SetHeight(480);
  // The sizes are read from the linked input streams at the time of the call, so the new height
  // counts without another mapping.
  EXPECT_FALSE(output.is_src_res_constant());
}

// Assigning a title set's output and then remapping its sources onto the copy's streams.
TEST_F(OutputMapping, AssignedOutputsTakeTheirSourcesFromTheCopiedFiles) {
  AddStream(AddFile(0), AVMEDIA_TYPE_AUDIO);
  files.map_dvd_output(true);
  output.audio().Items(0)->Setthumb_label("Main");
  // Declared before the copied files, so that it outlives the streams linked to it.
  TTitleset_output copy(nullptr);
  Tinput_files copied_files(nullptr, &copy);
  copied_files.Assign(files);
  copy.Assign(output);
  ASSERT_EQ(copy.audio().Count(), 1);
  EXPECT_EQ(copy.audio().Items(0)->thumb_label(), "Main");
  // Assigning an output copies the user's label and the number of slots but not the sources, which
  // belong to the other set of files.
  EXPECT_EQ(copy.audio().Items(0)->input_sources, (std::vector<TBase_stream*>{nullptr}));
  // Puts the original streams into the slots for the moment, giving the remapping something to
  // replace.
  copy.audio().Items(0)->input_sources = output.audio().Items(0)->input_sources;
  std::vector<TBase_stream*> old_streams, new_streams;
  files.list_all_streams(old_streams);
  copied_files.list_all_streams(new_streams);
  // Each source found in the old list is replaced by the entry at the same index in the new one.
  // Both lists must therefore be in the same order, which holds because the files were copied as
  // they stood. The new streams are linked back to the copy's output streams too.
  copy.remap_input_streams(old_streams, new_streams);
  EXPECT_EQ(copy.audio().Items(0)->input_sources, new_streams);
  EXPECT_EQ(new_streams[0]->output_stream(), copy.audio().Items(0));
}
