// The mixer's coefficients: the worked cases, and the energy every source channel keeps
// in the down- and up-mixes the system builds, against the ITU-R BS.775 figures.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "audio/core/Speakers.h"
#include "audio/dsp/MatrixMixerGains.h"

namespace {

constexpr uint8_t FL = SPK_FRONT_LEFT, FR = SPK_FRONT_RIGHT, FC = SPK_FRONT_CENTER, LFE = SPK_LOW_FREQUENCY;
constexpr uint8_t BL = SPK_BACK_LEFT, BR = SPK_BACK_RIGHT, BC = SPK_BACK_CENTER, SL = SPK_SIDE_LEFT,
                  SR = SPK_SIDE_RIGHT;

std::vector<uint8_t> Speakers(uint32_t mask) {
  std::vector<uint8_t> list;
  for (uint8_t bit = 0; bit < kSpeakerCount; ++bit)
    if (mask & (1u << bit)) list.push_back(bit);
  return list;
}

TMixMatrix Build(uint32_t in, uint32_t out, TMixLevels levels = {}) {
  return BuildMixMatrix(Speakers(in), CHR_NONE, Speakers(out), CHR_NONE, levels);
}

TEST(MatrixMixerGains, WorkedCases) {
  TMixLevels raw;
  raw.normalize_matrix = false;
  TMixLevels no_voice;
  no_voice.voice_control = false;
  const struct {
    const char* name;
    uint32_t in, out;
    TMixLevels levels;
    std::vector<std::pair<std::pair<int, int>, float>> cells;  // {input position, output position} -> gain
  } cases[] = {
      {"mono to stereo", 0x4, 0x3, {}, {{{0, 0}, 1.0f}, {{0, 1}, 1.0f}}},
      {"stereo to mono", 0x3, 0x4, {}, {{{0, 0}, 0.5f}, {{1, 0}, 0.5f}}},
      {"stereo to mono without voice", 0x3, 0x4, no_voice, {{{0, 0}, 0.5f}, {{1, 0}, 0.5f}}},
      {"5.1 to stereo",
       0x60F,
       0x3,
       {},
       {{{0, 0}, 0.4139f},
        {{2, 0}, 0.2930f},
        {{3, 0}, 0.0f},
        {{3, 1}, 0.0f},
        {{4, 0}, 0.2930f},
        {{5, 0}, 0.0f},
        {{5, 1}, 0.2930f},
        {{1, 0}, 0.0f}}},
      {"5.1 to stereo, raw", 0x60F, 0x3, raw, {{{0, 0}, 1.0f}, {{2, 0}, 0.7079f}, {{3, 0}, 0.0f}, {{4, 0}, 0.7079f}}},
      {"5.0 to stereo", 0x37, 0x3, {}, {{{0, 0}, 0.4139f}, {{2, 0}, 0.2930f}, {{3, 0}, 0.2930f}, {{4, 1}, 0.2930f}}},
      {"quad to stereo", 0x33, 0x3, {}, {{{0, 0}, 0.5855f}, {{2, 0}, 0.4145f}, {{3, 1}, 0.4145f}, {{2, 1}, 0.0f}}},
      {"stereo to 5.1",
       0x3,
       0x60F,
       {},
       {{{0, 0}, 0.7063f},
        {{1, 0}, 0.0f},
        {{0, 2}, 0.5f},
        {{1, 2}, 0.5f},
        {{0, 3}, 0.2497f},
        {{0, 4}, 0.3531f},
        {{1, 4}, -0.3531f},
        {{0, 5}, -0.3531f},
        {{1, 5}, 0.3531f}}},
      {"quad to 5.1 keeps its surround",
       0x33,
       0x60F,
       {},
       {{{2, 4}, 1.0f}, {{3, 5}, 1.0f}, {{0, 4}, 0.0f}, {{0, 2}, 0.0f}, {{0, 0}, 1.0f}, {{0, 3}, 0.25f}}},
  };
  for (const auto& c : cases) {
    const TMixMatrix m = Build(c.in, c.out, c.levels);
    for (const auto& [cell, gain] : c.cells)
      EXPECT_NEAR(gain, m[cell.first][cell.second], 1e-4) << c.name << " [" << cell.first << "][" << cell.second << "]";
  }
}

TEST(MatrixMixerGains, GainAndLevelsScaleTheirCoefficients) {
  TMixLevels half;
  half.gain = 0.5f;
  half.normalize_matrix = false;
  half.center_level = 0.25f;
  const TMixMatrix m = Build(0x7, 0x3, half);
  EXPECT_NEAR(0.5f, m[0][0], 1e-6);
  EXPECT_NEAR(0.5f * 0.25f * 0.70795f, m[2][0], 1e-5);
}

// Energy of each source channel across the outputs, in dB against the first source
// channel, beside the BS.775 figure (LFE has none and is left out); a back centre
// reaches a stereo pair 3 dB down on each side, as FFmpeg's downmix has it.
TEST(MatrixMixerGains, EverySourceChannelKeepsItsBs775Energy) {
  using Figures = std::map<uint8_t, double>;  // speaker -> relative energy
  const Figures mono{{FC, 1}}, stereo{{FL, 1}, {FR, 1}};
  const struct {
    const char* name;
    uint32_t in;
    Figures to_stereo, to_51;
  } layouts[] = {
      {"mono", 0x4, mono, mono},
      {"stereo", 0x3, stereo, stereo},
      {"2.1", 0xB, stereo, stereo},
      {"quad", 0x33, {{FL, 1}, {FR, 1}, {BL, .5}, {BR, .5}}, {{FL, 1}, {FR, 1}, {BL, 1}, {BR, 1}}},
      {"5.0", 0x37, {{FL, 1}, {FR, 1}, {FC, 1}, {BL, .5}, {BR, .5}}, {{FL, 1}, {FR, 1}, {FC, 1}, {BL, 1}, {BR, 1}}},
      {"5.1", 0x60F, {{FL, 1}, {FR, 1}, {FC, 1}, {SL, .5}, {SR, .5}}, {{FL, 1}, {FR, 1}, {FC, 1}, {SL, 1}, {SR, 1}}},
      {"6.1",
       0x70F,
       {{FL, 1}, {FR, 1}, {FC, 1}, {BC, .5}, {SL, .5}, {SR, .5}},
       {{FL, 1}, {FR, 1}, {FC, 1}, {BC, 1}, {SL, 1}, {SR, 1}}},
      {"7.1",
       0x63F,
       {{FL, 1}, {FR, 1}, {FC, 1}, {BL, .5}, {BR, .5}, {SL, .5}, {SR, .5}},
       {{FL, 1}, {FR, 1}, {FC, 1}, {BL, 1}, {BR, 1}, {SL, 1}, {SR, 1}}},
  };
  for (const auto& layout : layouts)
    for (auto [out, figures] : {std::pair{0x3u, &layout.to_stereo}, {0x60Fu, &layout.to_51}}) {
      const auto in = Speakers(layout.in);
      const TMixMatrix m = Build(layout.in, out);
      std::map<uint8_t, double> energy;
      for (size_t i = 0; i < in.size(); ++i)
        for (size_t j = 0; j < Speakers(out).size(); ++j) energy[in[i]] += m[i][j] * m[i][j];
      const uint8_t ref = in[0];
      ASSERT_GT(energy[ref], 0.0) << layout.name;
      for (uint8_t s : in) {
        if (s == LFE) continue;
        ASSERT_TRUE(figures->count(s)) << layout.name << " speaker " << int(s);
        const double got = 10 * std::log10(energy[s] / energy[ref]);
        const double want = 10 * std::log10(figures->at(s) / figures->at(ref));
        EXPECT_NEAR(want, got, 0.5) << layout.name << " to " << std::hex << out << ", speaker " << std::dec << int(s);
      }
    }
}

TEST(MatrixMixerGains, EncodedStereoOutput) {
  const auto in = Speakers(0x60F), out = Speakers(0x3);
  TMixLevels raw;
  raw.normalize_matrix = false;
  const TMixMatrix pro = BuildMixMatrix(in, CHR_NONE, out, CHR_DOLBY2, raw);
  EXPECT_NEAR(-0.866f, pro[4][0], 1e-6);
  EXPECT_NEAR(0.5f, pro[4][1], 1e-6);
  EXPECT_NEAR(0.70795f, pro[2][1], 1e-5);
  const TMixMatrix both = BuildMixMatrix(out, CHR_DOLBY, out, CHR_DOLBY, raw);
  EXPECT_EQ(1.0f, both[0][0]);
  EXPECT_EQ(0.0f, both[1][0]);
}

}  // namespace
