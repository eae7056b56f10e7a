/*
 * Builds ffmpeg command lines from a table of fixtures and runs each on first request, so a test
 * program pays only for the files it uses. The inputs are generated test pictures and sine tones,
 * plus a one-line subtitle file where a row asks for it. A separate helper runs faad, to give
 * reference samples for the rows marked as decoded by it.
 */
#include "mediaio/input/tests/MediaFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace fenwix::test {

const std::vector<TMediaFixture>& MediaFixtures() {
  static const std::vector<TMediaFixture> rows = {
      {"s16.wav", {"-c:a", "pcm_s16le"}},
      {"s24.wav", {"-c:a", "pcm_s24le"}},
      {"f32.wav", {"-c:a", "pcm_f32le"}},
      {"a.flac", {"-c:a", "flac"}},
      {"cbr.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}},
      {"vbr.mp3", {"-c:a", "libmp3lame", "-q:a", "4"}},
      {"a.ogg", {"-c:a", "libvorbis"}},
      {"a.opus", {"-c:a", "libopus"}},
      {"a.m4a", {"-c:a", "aac"}, false, false, false, true},
      {"a.aac", {"-c:a", "aac", "-f", "adts"}, false, false, false, true},
      {"a.ac3", {"-c:a", "ac3"}},
      {"a.eac3", {"-c:a", "eac3"}},
      {"a.dts", {"-c:a", "dca", "-strict", "-2"}},
      {"two.mpg", {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"}, true, true},
      {"sub.mkv", {"-c:v", "mpeg2video", "-c:a", "flac", "-c:s", "srt"}, true, false, true},
      {"five.ac3", {"-c:a", "ac3", "-ac", "5"}},
  };
  return rows;
}

std::filesystem::path MediaFixturePath(const TMediaFixture& fixture) {
  static const std::filesystem::path dir = MakeTempDir("media-fixtures");
  // Keyed by file name, so two rows must not share one. The entry is stored even when ffmpeg
  // failed, and the command is not run again.
  static std::map<std::string, std::filesystem::path> made;
  if (auto it = made.find(fixture.file); it != made.end()) return it->second;
  std::filesystem::path out = dir / fixture.file;
  std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y"};
  if (fixture.video) args.insert(args.end(), {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=0.6"});
  args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=0.6"});
  if (fixture.two_audio)
    args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=48000:duration=0.6"});
  if (fixture.subtitle) {
    const std::filesystem::path srt = dir / "sub.srt";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // ffmpeg starts.
    std::ofstream(srt) << "1\n00:00:00,100 --> 00:00:00,400\nHello\n";
    args.insert(args.end(), {"-i", srt.string()});
  }
  // Each flag counts as 0 or 1. For sub.mkv this is 1 + 1 + 0 + 1 = 3, mapping input 0 as video, 1
  // as audio and 2 as subtitles, the order in which the inputs were added.
  const int inputs = 1 + fixture.video + fixture.two_audio + fixture.subtitle;
  for (int i = 0; i < inputs; ++i) args.insert(args.end(), {"-map", std::to_string(i)});
  // Must stay before the fixture's own arguments: ffmpeg takes the last value of a repeated
  // option, which is how five.ac3 gets its 5 channels.
  args.insert(args.end(), {"-ac", "2"});
  args.insert(args.end(), fixture.make.begin(), fixture.make.end());
  args.push_back(out.string());
  const auto r = RunTool(args);
  EXPECT_EQ(r.code, 0) << fixture.file << ": " << r.err;
  made[fixture.file] = out;
  return out;
}

std::vector<uint8_t> FaadPcm(const std::filesystem::path& file) {
  const std::filesystem::path raw = MakeTempDir("faad") / "out.raw";
  // -b 1: 16-bit samples, -f 2: raw, without a WAV header.
  const auto r = RunTool({"faad", "-q", "-b", "1", "-f", "2", "-o", raw.string(), file.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  std::ifstream in(raw, std::ios::binary);
  // Reads to the end of the file; if faad wrote none, the result is empty.
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace fenwix::test
