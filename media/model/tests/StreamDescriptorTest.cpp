// Encoder-side descriptors: identities, identity search and information queries.

#include <gtest/gtest.h>

#include <set>

#include "media/model/FileDescriptor.h"
#include "media/model/StreamDescriptors.h"

// Checks the descriptors used on the encoder side: how they get and keep identities, how a list is
// searched by identity, and how they answer questions put as text. A query starts with "stream#"
// and a two-digit stream number; the output stream expects a dot and a name from a list set by its
// media type, while the base descriptor takes a property name directly after the number. Whatever
// is not recognised gives an empty string, not an error.
TEST(StreamDescriptor, NewDescriptorHasNoTypeNoIdentityAndNoOptions) {
  TBase_OutputStream stream;
  EXPECT_EQ(stream.codec_type(), -1);
  EXPECT_EQ(stream.uid(), 0);
  EXPECT_TRUE(stream.options().isEmpty());
}

TEST(StreamDescriptor, GeneratedIdentitiesFillBothHalvesAndDiffer) {
  std::set<int64_t> seen;
  for (int i = 0; i < 16; ++i) {
    TBase_AVStream stream;
    stream.gen_uid();
    // Unsigned, so that the shift brings down the upper half without copies of the sign bit.
    uint64_t uid = static_cast<uint64_t>(stream.uid());
    EXPECT_NE(uid & 0xFFFFFFFFu, 0u);
    EXPECT_NE(uid >> 32, 0u);
    seen.insert(stream.uid());
  }
  EXPECT_EQ(seen.size(), 16u);
}

// Discard wins even over copy. Being unsupported only counts when the stream would have to be
// processed, so copying lifts it.
TEST(StreamDescriptor, DiscardedWhenDiscardOrUnsupportedWithoutCopy) {
  struct Case {
    bool discard, unsupported, copy, discarded;
  };
  for (Case c : {Case{false, false, false, false}, Case{true, false, true, true}, Case{false, true, false, true},
                 Case{false, true, true, false}}) {
    TBase_AVStream stream;
    stream.Setdiscard(c.discard);
    stream.Setunsupported(c.unsupported);
    stream.Setcopy(c.copy);
    EXPECT_EQ(stream.is_discarded(), c.discarded) << c.discard << c.unsupported << c.copy;
  }
}

TEST(StreamDescriptor, FindReturnsTheFirstOfSharedIdentities) {
  TBase_OutputStreams streams(nullptr);
  for (int64_t uid : {5, 7, 7}) streams.Add()->Setuid(uid);
  TBase_OutputStream* found = nullptr;
  ASSERT_TRUE(streams.find(7, found));
  // Two streams share identity 7 and the one earlier in the list is returned. A failed search sets
  // the result to null.
  EXPECT_EQ(found, streams.Items(1));
  EXPECT_FALSE(streams.find(9, found));
  EXPECT_EQ(found, nullptr);
}

TEST(StreamDescriptor, OutputStreamAnswersItsInformationByName) {
  TBase_OutputStream stream;
  stream.Setcodec_type(1);  // audio
  stream.Setstream_id(1);
  stream.Setiso639_2("fre");
  stream.Setcodec_id("MP3");
  stream.Setdescription("French commentary");
  struct Case {
    const char* query;
    QString answer;
  };
  // The three-letter code "fre" also yields the language's own name and the two-letter "fr". The
  // last three queries fail on the stream number, the missing dot and the missing prefix.
  for (const Case& c : {Case{"stream#01.language", QString::fromUtf8("Français")}, Case{"stream#01.iso639_1", "fr"},
                        Case{"stream#01.iso639_2", "fre"}, Case{"stream#01.codec_id", "MP3"},
                        Case{"stream#01.description", "French commentary"}, Case{"stream#01.channels", ""},
                        Case{"stream#02.language", ""}, Case{"stream#01language", ""}, Case{"language", ""}}) {
    EXPECT_EQ(stream.Getinformation(c.query), c.answer) << c.query;
  }
}

TEST(StreamDescriptor, StreamNumbersAboveNineAreUpperCaseHex) {
  TBase_OutputStream stream;
  stream.Setcodec_type(3);
  stream.Setstream_id(0x1a);
  stream.Setiso639_2("ger");
  EXPECT_EQ(stream.Getinformation("stream#1A.iso639_1"), "de");
  // The number is compared as text, so the same digits in lower case do not match.
  EXPECT_EQ(stream.Getinformation("stream#1a.iso639_1"), "");
}

TEST(StreamDescriptor, VideoAnswersNoLanguage) {
  TBase_OutputStream stream;
  stream.Setcodec_type(0);
  stream.Setiso639_2("fre");
  stream.Setcodec_id("MPEG2VIDEO");
  EXPECT_EQ(stream.Getinformation("stream#00.codec_id"), "MPEG2VIDEO");
  // The language code is set, yet video does not answer for it: the media type decides which names
  // are valid.
  EXPECT_EQ(stream.Getinformation("stream#00.language"), "");
  EXPECT_EQ(stream.Getinformation("stream#00.resolution"), "");
}

TEST(StreamDescriptor, InformationTypesFollowTheMediaType) {
  TBase_OutputStream stream;
  stream.Setstream_id(2);
  EXPECT_TRUE(stream.info_types().isEmpty());
  stream.Setcodec_type(3);
  // Comparing the lists checks the order of the names too. Without a media type the list is empty,
  // and audio has three names more than subtitles.
  EXPECT_EQ(stream.info_types(), QStringList({"stream#02.description", "stream#02.codec_id", "stream#02.language",
                                              "stream#02.iso639_1", "stream#02.iso639_2"}));
  stream.Setcodec_type(1);
  EXPECT_EQ(stream.info_types().size(), 8);
  EXPECT_TRUE(TBase_AVStream().info_types().isEmpty());
}

TEST(StreamDescriptor, BaseDescriptorAnswersPublishedPropertiesAfterThePrefix) {
  TBase_AVStream stream;
  stream.Setstream_id(3);
  stream.Setuid(-42);
  stream.Setdiscard(true);
  stream.Setoptions({"b=128k", "ar=48000"});
  EXPECT_EQ(stream.Getinformation("stream#03uid"), "-42");
  EXPECT_EQ(stream.Getinformation("stream#03Discard"), "True");
  // Values come back as text: a list is joined with line breaks, a boolean reads "True".
  EXPECT_EQ(stream.Getinformation("stream#03options"), "b=128k\nar=48000");
  // objectName is the property Qt gives every QObject; it is left out of the answers.
  EXPECT_EQ(stream.Getinformation("stream#03objectName"), "");
  EXPECT_EQ(stream.Getinformation("stream#03nothing"), "");
}

TEST(StreamDescriptor, AssignCopiesTheFactsButNotOptionsOrOwnerLink) {
  TBase_OutputStream source;
  source.gen_uid();
  source.Setlink_uid(99);
  source.Setcodec_type(1);
  source.Setiso639_2("eng");
  source.Setduration(12.5);
  source.Setoptions({"b=64k"});
  // Only the address of this variable is used, as a link that must not be carried into the copy.
  int owner_data = 0;
  source.Setopaque(&owner_data);
  TBase_OutputStream dest;
  dest.Assign(source);
  EXPECT_EQ(dest.uid(), source.uid());
  EXPECT_EQ(dest.link_uid(), 99);
  EXPECT_EQ(dest.codec_type(), 1);
  EXPECT_EQ(dest.iso639_2(), "eng");
  EXPECT_EQ(dest.duration(), 12.5);
  EXPECT_TRUE(dest.options().isEmpty());
  EXPECT_EQ(dest.opaque(), nullptr);
}

// The setters for name and duration leave the object as it was, so the getters still give their
// empty values. Only Setstreams stores what it is given.
TEST(FileDescriptor, WritersOtherThanStreamsChangeNothing) {
  TBase_AVFile file;
  file.Setfile_name("/tmp/a.mpg");
  file.Setuser_duration(3);
  EXPECT_TRUE(file.file_name().isEmpty());
  EXPECT_EQ(file.user_duration(), 0);
  TBase_inputStreams streams(&file);
  file.Setstreams(&streams);
  EXPECT_EQ(file.streams(), &streams);
  // A stream reaches its file through the list that holds it, so one created outside a list has
  // none.
  EXPECT_EQ(streams.Add()->AVfile(), &file);
  EXPECT_EQ(TBase_InputStream().AVfile(), nullptr);
}
