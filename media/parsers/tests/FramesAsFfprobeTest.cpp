// Streams made by the ffmpeg program split into the frames ffprobe lists, with the
// parameters its decoders report, however the bytes are cut into pieces.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "media/parsers/Ac3Parser.h"
#include "media/parsers/DtsParser.h"
#include "media/parsers/ElementaryStreamParsers.h"
#include "media/parsers/MlpParser.h"
#include "media/parsers/MpegAudioParser.h"
#include "media/registry/AvComponents.h"
#include "media/registry/AvRegistry.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using fenwix::test::RunTool;

namespace {

// What the parser and ffprobe must agree on for one frame. The defaulted comparison lets the test
// compare whole vectors of them.
struct TFrameInfo {
  int size, sample_rate, channels, samples;
  bool operator==(const TFrameInfo&) const = default;
};

// GoogleTest finds this overload through the namespace of its argument, so it must stay beside the
// type; a mismatch then prints readable values.
void PrintTo(const TFrameInfo& f, std::ostream* os) {
  *os << "{" << f.size << " bytes, " << f.sample_rate << " Hz, " << f.channels << " ch, " << f.samples << "}";
}

struct TStreamCase {
  const char* name;
  std::vector<std::string> encode;  // ffmpeg options after the input
  const char* extension;
  AVCodecID codec;
  // A factory and not a parser, because every piece size needs one with no state left from the run
  // before.
  std::function<std::unique_ptr<TAudioFrameParser>()> make;
};

void PrintTo(const TStreamCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  for (const QString& s : QString::fromStdString(text).split(u'\n', Qt::SkipEmptyParts))
    out.push_back(s.trimmed().toStdString());
  return out;
}

// The value of key in a line of ffprobe's compact output ("a=1|b=2"); -1 when absent.
int Field(const QString& line, const QString& key) {
  // The section name that opens the line has no equals sign and so never matches. Comparing the
  // key together with its sign keeps a longer key from passing for a shorter one:
  // "frame|nb_samples=1152|channels=1" gives 1 for channels.
  for (const QString& kv : line.split(u'|'))
    if (kv.startsWith(key + u'=')) return kv.mid(key.size() + 1).toInt();
  return -1;
}

// Packet sizes and the decoded frames' parameters, as ffprobe lists them.
std::vector<TFrameInfo> Probe(const fs::path& file) {
  // The compact writer starts each line with the name of its section, by which the loop below
  // sorts packets, frames and the stream.
  const auto probe =
      RunTool({"ffprobe", "-v", "error", "-show_entries", "packet=size:frame=channels,nb_samples:stream=sample_rate",
               "-of", "compact", file.string()});
  EXPECT_EQ(probe.code, 0) << probe.err;
  std::vector<int> sizes;
  std::vector<QString> frames;
  int rate = 0;
  for (const std::string& line : Lines(probe.out)) {
    const QString l = QString::fromStdString(line);
    if (l.startsWith(u"packet|")) sizes.push_back(Field(l, "size"));
    if (l.startsWith(u"frame|")) frames.push_back(l);
    if (l.startsWith(u"stream|")) rate = Field(l, "sample_rate");
  }
  // Packets and frames are paired by position, which holds only if every packet decodes to one
  // frame. The smaller count bounds the loop below, so a mismatch is reported without reading past
  // either list.
  EXPECT_EQ(sizes.size(), frames.size());
  std::vector<TFrameInfo> out;
  for (size_t i = 0; i < std::min(sizes.size(), frames.size()); ++i)
    out.push_back({sizes[i], rate, Field(frames[i], "channels"), Field(frames[i], "nb_samples")});
  return out;
}

std::vector<uint8_t> ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The bytes in pieces of the given size; a call that gives a frame may stop short of
// its piece, and the rest of the piece follows.
std::vector<TFrameInfo> Split(TAudioFrameParser& parser, const std::vector<uint8_t>& bytes, size_t piece) {
  std::vector<TFrameInfo> out;
  ParsedParams params;
  const auto take = [&](const uint8_t* in, int n) {
    const uint8_t* frame = nullptr;
    int size = 0;
    const int used = parser.parse(params, &frame, &size, in, n);
    // The parameters are read right after the call that gave the frame, since a later header may
    // replace them.
    if (size > 0) {
      const TAudioStreamParams& s = parser.Stream();
      out.push_back({size, s.sample_rate, s.channels, s.frame_size});
      EXPECT_EQ(params.sample_rate, s.sample_rate);
    }
    return used;
  };
  for (size_t at = 0; at < bytes.size();) {
    const int n = static_cast<int>(std::min(piece, bytes.size() - at));
    const int used = take(bytes.data() + at, n);
    // A call that consumes nothing would be repeated for ever, so it is reported and the loop
    // left.
    EXPECT_GT(used, 0);
    if (used <= 0) break;
    at += used;
  }
  // Empty input is the flush: a last frame whose end could not be seen in the data comes out here.
  take(nullptr, 0);
  return out;
}

// Each call of the returned function builds a new P, handed over as a pointer to the base class.
template <class P>
std::function<std::unique_ptr<TAudioFrameParser>()> Make() {
  return [] { return std::make_unique<P>(); };
}

// For MP3 the Xing frame and the ID3v2 tag are switched off, so that the file holds audio frames
// only. "-strict -2" lets ffmpeg use encoders it marks as experimental.
std::vector<TStreamCase> Cases() {
  return {
      {"mp2 48 kHz", {"-c:a", "mp2", "-b:a", "192k", "-ar", "48000"}, "mp2", AV_CODEC_ID_MP2, Make<TMpegAudioParser>()},
      {"mp2 44.1 kHz mono",
       {"-c:a", "mp2", "-b:a", "64k", "-ac", "1"},
       "mp2",
       AV_CODEC_ID_MP2,
       Make<TMpegAudioParser>()},
      {"mp3 cbr",
       {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0", "-id3v2_version", "0"},
       "mp3",
       AV_CODEC_ID_MP3,
       Make<TMpegAudioParser>()},
      {"mp3 vbr",
       {"-c:a", "libmp3lame", "-q:a", "2", "-write_xing", "0", "-id3v2_version", "0"},
       "mp3",
       AV_CODEC_ID_MP3,
       Make<TMpegAudioParser>()},
      {"mp3 mpeg-2",
       {"-c:a", "libmp3lame", "-ar", "22050", "-b:a", "48k", "-write_xing", "0", "-id3v2_version", "0"},
       "mp3",
       AV_CODEC_ID_MP3,
       Make<TMpegAudioParser>()},
      {"ac3 5.1", {"-c:a", "ac3", "-ac", "6", "-ar", "48000"}, "ac3", AV_CODEC_ID_AC3, Make<TAc3Parser>()},
      {"ac3 44.1 kHz", {"-c:a", "ac3", "-b:a", "192k"}, "ac3", AV_CODEC_ID_AC3, Make<TAc3Parser>()},
      {"eac3", {"-c:a", "eac3", "-ac", "6", "-ar", "48000"}, "eac3", AV_CODEC_ID_EAC3, Make<TAc3Parser>()},
      {"truehd", {"-strict", "-2", "-c:a", "truehd", "-ar", "48000"}, "thd", AV_CODEC_ID_TRUEHD, Make<TMlpParser>()},
      {"mlp",
       {"-strict", "-2", "-c:a", "mlp", "-ar", "44100", "-f", "mlp"},
       "mlp",
       AV_CODEC_ID_MLP,
       Make<TMlpParser>()},
      {"dts 5.1",
       {"-strict", "-2", "-c:a", "dca", "-ac", "6", "-ar", "48000"},
       "dts",
       AV_CODEC_ID_DTS,
       Make<TDtsParser>()},
      {"dts stereo 44.1 kHz",
       {"-strict", "-2", "-c:a", "dca", "-ac", "2", "-ar", "44100"},
       "dts",
       AV_CODEC_ID_DTS,
       Make<TDtsParser>()},
  };
}

class AudioParserStreams : public testing::TestWithParam<TStreamCase> {};

// Encodes 0.4 s of a sine, takes ffprobe's list as the expected result, then splits the same bytes
// once for each piece size. The ffmpeg and ffprobe programs must both be there to run.
TEST_P(AudioParserStreams, SplitAsFfprobeInPiecesOfAnySize) {
  const TStreamCase& c = GetParam();
  const fs::path file = fenwix::test::MakeTempDir("parsers") / (std::string("stream.") + c.extension);
  std::vector<std::string> argv{
      "ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=0.4"};
  // ffmpeg applies options to the file named after them, so the encoder's options go between the
  // input and the output path.
  argv.insert(argv.end(), c.encode.begin(), c.encode.end());
  argv.push_back(file.string());
  const auto made = RunTool(argv);
  ASSERT_EQ(made.code, 0) << made.err;
  const std::vector<TFrameInfo> expected = Probe(file);
  // Without this, an empty list from both sides would count as agreement.
  ASSERT_GT(expected.size(), 3u);
  const std::vector<uint8_t> bytes = ReadAll(file);
  // One-byte pieces cut every header at every place; 4097 is one more than the MPEG audio parser's
  // buffer holds.
  for (size_t piece :
       {size_t{1}, size_t{2}, size_t{7}, size_t{13}, size_t{100}, size_t{1000}, size_t{4097}, size_t{65536}}) {
    SCOPED_TRACE(piece);
    auto parser = c.make();
    EXPECT_EQ(Split(*parser, bytes, piece), expected);
    EXPECT_EQ(parser->Stream().codec_id, c.codec);
  }
}

// GoogleTest allows only letters, digits and underscores in these names, and they must be unique:
// "mp3 cbr" becomes "mp3_cbr". Two cases that differ only in punctuation would collide.
std::string CaseName(const testing::TestParamInfo<TStreamCase>& info) {
  std::string name = info.param.name;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Ffmpeg, AudioParserStreams, testing::ValuesIn(Cases()), CaseName);

// The registry is shared by the whole process, so the test empties it both before and after. A
// dynamic_cast of null is null, so the checks below also fail when no parser is found.
TEST(AudioParsers, OwnParsersComeFirstInTheRegistry) {
  ClearAvRegistrations();
  ASSERT_TRUE(ApplyAvRegistrations(true, false));
  RegisterElementaryStreamParsers();
  // The second call must add nothing: the count of two for MP3 below would otherwise be higher.
  RegisterElementaryStreamParsers();
  EXPECT_NE(dynamic_cast<TMpegAudioParser*>(FindParser(AV_CODEC_ID_MP2).get()), nullptr);
  EXPECT_NE(dynamic_cast<TMpegAudioParser*>(FindParser(AV_CODEC_ID_MP1).get()), nullptr);
  EXPECT_NE(dynamic_cast<TAc3Parser*>(FindParser(AV_CODEC_ID_EAC3).get()), nullptr);
  EXPECT_NE(dynamic_cast<TMlpParser*>(FindParser(AV_CODEC_ID_TRUEHD).get()), nullptr);
  EXPECT_NE(dynamic_cast<TDtsParser*>(FindParser(AV_CODEC_ID_DTS).get()), nullptr);
  const auto mp3 = ParsersFor(AV_CODEC_ID_MP3);
  ASSERT_EQ(mp3.size(), 2u);  // ours, then FFmpeg's
  EXPECT_NE(mp3[1].parser, nullptr);
  ClearAvRegistrations();
}

}  // namespace
