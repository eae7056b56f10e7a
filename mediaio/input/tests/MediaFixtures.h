#pragma once
// Small media files made by the ffmpeg program for the input-file tests, once per test
// program, each with the command that made it. Durations are a fraction of a second.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fenwix::test {

struct TMediaFixture {
  const char* file;
  std::vector<std::string> make;  // ffmpeg arguments between the inputs and the output name
  bool video = false;             // a 160x120 25 fps picture stream as well
  bool two_audio = false;         // two sine tracks
  bool subtitle = false;          // a SubRip track
  // Decoded by the suite's own AAC decoder (on libfaad), which the programs register
  // before FFmpeg's: its samples are the faad program's, not ffmpeg's.
  bool faad = false;
};

// The table every test of the input file reads.
const std::vector<TMediaFixture>& MediaFixtures();
// The fixture's file, made on first use in a folder of this test program.
std::filesystem::path MediaFixturePath(const TMediaFixture& fixture);
// The faad program's decode of an AAC file, interleaved s16.
std::vector<uint8_t> FaadPcm(const std::filesystem::path& file);

}  // namespace fenwix::test
