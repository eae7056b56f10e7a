// Streams of the input model: identities, discarding, picture measures, copies and
// their links to output streams.

#include <gtest/gtest.h>

#include <set>

#include "media/model/BaseOutputStream.h"
#include "media/model/InputFile.h"

// Checks input streams on their own and inside a file. A stream gets its identity when
// constructed, and its destination number together with two flags decides whether it counts as
// discarded. The link to an output stream runs both ways, through the stream's output_stream and
// the output's input_sources, so the order in which the two are destroyed matters in the tests
// that link them.
TEST(InputStream, NewStreamsGetDistinctNonZeroIdentities) {
  std::set<uint32_t> seen;
  for (int i = 0; i < 32; ++i) {
    Tinput_stream stream;
    EXPECT_NE(stream.stream_uid(), 0u);
    seen.insert(stream.stream_uid());
  }
  EXPECT_EQ(seen.size(), 32u);
}

TEST(InputStream, AnIdentityAlreadySetIsKept) {
  Tinput_stream stream;
  stream.Setstream_uid(1234);
  // An identity is only generated where there is none, so a further call cannot change one that
  // others already refer to.
  stream.gen_uid();
  EXPECT_EQ(stream.stream_uid(), 1234u);
}

TEST(InputStream, DiscardedWithoutADestination) {
  struct Case {
    bool unsupported, discard;
    uint8_t dest;
    bool discarded;
  };
  // 0 and 255 both mean no destination, while 254 is an ordinary one. Either flag discards a
  // stream even when its destination is valid.
  for (Case c : {Case{false, false, 1, false}, Case{false, false, 0, true}, Case{false, false, 255, true},
                 Case{true, false, 1, true}, Case{false, true, 1, true}, Case{false, false, 254, false}}) {
    Tinput_stream stream;
    stream.SetUnsupported(c.unsupported);
    stream.SetDiscard(c.discard);
    stream.Setdest_stream_index(c.dest);
    // The cast prints the destination as a number; a uint8_t would go to the stream as a
    // character.
    EXPECT_EQ(stream.is_discarded(), c.discarded) << c.unsupported << c.discard << int{c.dest};
  }
}

TEST(InputStream, PictureMeasures) {
  Tinput_stream stream;
  // Without a picture size or frame rate the measures give fixed answers instead of dividing by
  // zero.
  EXPECT_EQ(stream.aspect_ratio(), 0);
  EXPECT_EQ(stream.pixel_aspect_ratio(), 1);
  EXPECT_FALSE(stream.aspect_ratio_defined());
  EXPECT_EQ(stream.one_frame_duration(), 0);
  stream.SetWidth(720);
  stream.SetHeight(576);
  stream.SetAspect_width(64);
  stream.SetAspect_height(45);
  stream.Setframe_rate(29.97);
  EXPECT_TRUE(stream.aspect_ratio_defined());
  // The shape of the pixels is included: 720/576 is 1.25, and 1.25 × 64/45 is 16/9.
  EXPECT_NEAR(stream.aspect_ratio(), 16.0 / 9.0, 1e-12);
  // In microseconds: 1,000,000 / 29.97 is 33,366.7, cut to 33,366.
  EXPECT_EQ(stream.one_frame_duration(), 33366);  // truncated
  stream.Setframe_rate(-25);
  EXPECT_EQ(stream.one_frame_duration(), 0);
}

TEST(InputStream, AssignCopiesFactsAndIdentityButNoLinks) {
  Tinput_stream source;
  source.Setdescription("AC-3 5.1");
  source.Setlanguage("eng");
  source.Setst_codec_id(AV_CODEC_ID_AC3);
  source.SetChannels(6);
  source.SetSampleFormat(AV_SAMPLE_FMT_FLTP);
  source.SetPts_Offset(1500);
  source.Setpulldown_rate(1.25f);
  source.Setopened(true);
  Tbase_output_stream output;
  source.Setoutput_stream(&output);
  Tinput_stream dest;
  dest.Assign(source);
  EXPECT_EQ(dest.stream_uid(), source.stream_uid());
  EXPECT_EQ(dest.description(), "AC-3 5.1");
  EXPECT_EQ(dest.language(), "eng");
  EXPECT_EQ(dest.st_codec_id(), AV_CODEC_ID_AC3);
  EXPECT_EQ(dest.Channels(), 6);
  EXPECT_EQ(dest.SampleFormat(), AV_SAMPLE_FMT_FLTP);
  EXPECT_EQ(dest.Pts_Offset(), 1500);
  EXPECT_EQ(dest.pulldown_rate(), 1.25f);
  EXPECT_FALSE(dest.opened());
  EXPECT_EQ(dest.output_stream(), nullptr);
  // Locals are destroyed in reverse order, so output goes before source. The link is cut here
  // because a stream being destroyed clears its entries in the output it is linked to.
  source.Setoutput_stream(nullptr);
}

TEST(InputStream, DestroyingAStreamClearsOnlyItsOwnSources) {
  // Declared before the file so that it outlives the streams, which reach into it when they are
  // destroyed.
  Tbase_output_stream output;
  Tinput_file file;
  Tinput_stream* first = file.streams().Add();
  Tinput_stream* second = file.streams().Add();
  output.input_sources = {first, second, first};
  first->Setoutput_stream(&output);
  second->Setoutput_stream(&output);
  file.streams().Delete(0);
  // Both entries of the deleted stream become null, but the array keeps its length, so second
  // stays in slot 1.
  EXPECT_EQ(output.input_sources, (std::vector<TBase_stream*>{nullptr, second, nullptr}));
}

TEST(InputStream, StreamsFindTheirFileAndContainerIndex) {
  Tinput_file file;
  for (int index : {0, 3, 3}) file.streams().Add()->Setstream_index(index);
  Tinput_stream* found = nullptr;
  ASSERT_TRUE(file.streams().Find_stream_by_id(3, found));
  // Two streams carry container index 3 and the first one is returned.
  EXPECT_EQ(found, file.streams().Items(1));
  EXPECT_EQ(found->container(), &file);
  EXPECT_FALSE(file.streams().Find_stream_by_id(1, found));
  EXPECT_EQ(found, nullptr);
  // The search goes by container index, not by place in the list: there is an item 2, but its
  // index is 3.
  EXPECT_EQ(file.streams().Stream_by_index(2), nullptr);
  EXPECT_EQ(Tinput_stream().container(), nullptr);
}
