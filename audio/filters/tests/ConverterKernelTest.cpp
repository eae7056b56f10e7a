/*
 * Checks the sample converters in both directions, first the plain kernels against fixed values,
 * then every variant against the plain ones on random data. The plain kernels are therefore the
 * reference, and a wrong value in them has to be caught by the two value tests. Kernels are picked
 * from a table by the distance of the format from AD_PCM8S. The last test covers which variant
 * becomes active under a level cap.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "audio/filters/AudioConverterKernels.h"

namespace {

const TAudioConverterKernels& Plain() { return kAudioConverterPlain; }

// Converts a single sample, so bytes must hold exactly one. The start value of -99 matches no
// expected result, which makes a kernel that writes nothing fail.
float ToFloat(AUDIO_DATA_FORMAT format, std::vector<uint8_t> bytes) {
  float out = -99;
  Plain().to_float[format - AD_PCM8S](bytes.data(), int32_t(bytes.size()), &out, 1);
  return out;
}

std::vector<uint8_t> FromFloat(AUDIO_DATA_FORMAT format, float x) {
  std::vector<uint8_t> out(AudioSampleSize(format));
  Plain().from_float[format - AD_PCM8S](&x, out.data(), int32_t(out.size()), 1);
  return out;
}

// The casts keep the low eight bits, so negative values come out in two's complement: -2 gives FE
// FF.
std::vector<uint8_t> Le16(int v) { return {uint8_t(v), uint8_t(v >> 8)}; }

}  // namespace

TEST(ConverterKernelTest, PcmToFloatValues) {
  struct Case {
    AUDIO_DATA_FORMAT format;
    std::vector<uint8_t> bytes;
    float value;
  };
  // The bytes 00 00 80 appear in both 24-bit orders: little-endian they are -1.0, big-endian 128 /
  // 8388608, so a swapped byte order cannot pass. The 32-bit big-endian case divides by
  // 2147483647, and the quotient still rounds to -1.0f.
  const Case cases[] = {
      {AD_PCM16LE, Le16(-32768), -1.0f},
      {AD_PCM16LE, Le16(32767), 0.999969482421875f},
      {AD_PCM16BE, {0x80, 0x00}, -1.0f},
      {AD_PCM8U, {128}, 0.0f},
      {AD_PCM8U, {0}, -1.0f},
      {AD_PCM8S, {0x80}, -1.0f},
      {AD_PCM8S, {0x40}, 0.5f},
      {AD_PCM24LE, {0x00, 0x00, 0x80}, -1.0f},
      {AD_PCM24BE, {0x00, 0x00, 0x80}, 128.0f / 8388608.0f},
      {AD_PCM24LE, {0xFF, 0xFF, 0x7F}, 8388607.0f / 8388608.0f},
      {AD_PCM32LE, {0x00, 0x00, 0x00, 0x80}, -1.0f},
      {AD_PCM32LE, {0x00, 0x00, 0x00, 0x40}, 0.5f},
      {AD_PCM32BE, {0x80, 0x00, 0x00, 0x00}, float(-2147483648.0 / 2147483647.0)},
      {AD_PCM32F, {0x00, 0x00, 0xC0, 0x3F}, 1.5f},
      {AD_PCM64F, {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}, 0.1f},  // 0.1 rounded once
  };
  for (const Case& c : cases) EXPECT_EQ(ToFloat(c.format, c.bytes), c.value) << int(c.format);
}

TEST(ConverterKernelTest, FloatToPcmValues) {
  struct Case {
    AUDIO_DATA_FORMAT format;
    float value;
    std::vector<uint8_t> bytes;
  };
  // The two 16-bit orders differ in rounding: 3 / 65536 scales to 1.5, which becomes 2
  // little-endian and 1 big-endian. For signed 8-bit, -0.999 scales to about -127.87 and truncates
  // to -127, the byte 0x81; rounding would give 0x80.
  const Case cases[] = {
      {AD_PCM16LE, 1.0f, Le16(32767)},  // clipped
      {AD_PCM16LE, -1.0f, Le16(-32768)},
      {AD_PCM16LE, 0.5f, Le16(16384)},
      {AD_PCM16LE, 1.0f / 65536, Le16(0)},  // ties to even
      {AD_PCM16LE, 3.0f / 65536, Le16(2)},
      {AD_PCM16LE, -3.0f / 65536, Le16(-2)},
      {AD_PCM16LE, 4.0f, Le16(32767)},
      {AD_PCM16LE, -std::numeric_limits<float>::infinity(), Le16(-32768)},
      {AD_PCM16BE, 3.0f / 65536, {0x00, 0x01}},  // truncates
      {AD_PCM16BE, -1.0f, {0x80, 0x00}},
      {AD_PCM8U, 0.0f, {128}},
      {AD_PCM8U, -1.0f, {0}},
      {AD_PCM8U, 1.0f, {255}},
      {AD_PCM8S, 0.999f, {127}},
      {AD_PCM8S, -0.999f, {0x81}},
      {AD_PCM24LE, -1.0f, {0x00, 0x00, 0x80}},
      {AD_PCM24BE, 128.0f / 8388608.0f, {0x00, 0x00, 0x80}},
      {AD_PCM24LE, 1.0f, {0xFF, 0xFF, 0x7F}},
      {AD_PCM32LE, 1.0f, {0xFF, 0xFF, 0xFF, 0x7F}},
      {AD_PCM32LE, -1.0f, {0x00, 0x00, 0x00, 0x80}},
      {AD_PCM32BE, 0.5f, {0x40, 0x00, 0x00, 0x00}},
      {AD_PCM32F, 1.5f, {0x00, 0x00, 0xC0, 0x3F}},
      {AD_PCM64F, 1.5f, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
  };
  for (const Case& c : cases) EXPECT_EQ(FromFloat(c.format, c.value), c.bytes) << int(c.format) << " " << c.value;
}

// Every variant against the plain kernels, on awkward lengths, with a frame stride and
// guard bytes around what each call may write.
TEST(ConverterKernelTest, EveryVariantMatchesPlain) {
  std::mt19937 random(41);
  std::uniform_real_distribution<float> wide(-1.5f, 1.5f);
  for (const TAudioConverterKernels* variant : AudioConverterVariants()) {
    for (int f = 0; f < kConverterPcmFormats; ++f) {
      const int size = AudioSampleSize(AUDIO_DATA_FORMAT(AD_PCM8S + f));
      // One channel gives packed samples, three leave gaps that belong to other channels.
      for (int channels : {1, 3}) {
        const int32_t stride = channels * size;
        // Zero must write nothing, and 15, 16 and 17 reach the leftover samples of a kernel that
        // works in groups.
        for (int32_t n : {0, 15, 16, 17, 1000}) {
          SCOPED_TRACE(testing::Message()
                       << variant->name << " format " << AD_PCM8S + f << " n " << n << " stride " << stride);
          std::vector<float> floats(n);
          for (int32_t i = 0; i < n; ++i) {
            // Ties of the 16-bit grid, clipping, NaN and plain noise.
            floats[i] = i % 7 == 0 ? (float(int(random() % 65536) - 32768) + 0.5f) / 32768.0f : wide(random);
          }
          // Placed at a fixed index, so the lengths above 3 all contain a NaN and the empty one is
          // left alone.
          if (n > 3) floats[3] = std::numeric_limits<float>::quiet_NaN();
          // Eight guard bytes lie on either side of the output, and the gaps between strided
          // samples hold 0xA5 as well. A variant that writes where the plain kernel does not, such
          // as into a neighbouring channel, makes the buffers differ.
          std::vector<uint8_t> expected(std::size_t(n) * stride + 16, 0xA5), actual = expected;
          Plain().from_float[f](floats.data(), expected.data() + 8, stride, n);
          variant->from_float[f](floats.data(), actual.data() + 8, stride, n);
          EXPECT_EQ(actual, expected);

          std::vector<uint8_t> pcm(std::size_t(n) * stride + 8);
          for (auto& b : pcm) b = uint8_t(random());
          // One float before and one behind the output act as guards in this direction.
          std::vector<float> plainOut(n + 2, -7.0f), variantOut = plainOut;
          Plain().to_float[f](pcm.data(), stride, plainOut.data() + 1, n);
          variant->to_float[f](pcm.data(), stride, variantOut.data() + 1, n);
          // Compared as bits: NaN from a float source must match too.
          EXPECT_EQ(std::memcmp(plainOut.data(), variantOut.data(), plainOut.size() * sizeof(float)), 0);
        }
      }
    }
  }
}

TEST(ConverterKernelTest, KernelLevelCapSelectsVariant) {
  // The cap stays in force after the call, so the test lifts it again before looking at the
  // uncapped choice.
  SetAudioKernelCap(AKL_PLAIN);
  EXPECT_EQ(&ActiveAudioConverterKernels(), &kAudioConverterPlain);
  // Uncapped (or under FENWIX_SIMD_LEVEL alone): the widest variant the level allows.
  SetAudioKernelCap(std::nullopt);
  const TAudioKernelLevel level = AudioKernelLevel();
  const TAudioConverterKernels& active = ActiveAudioConverterKernels();
  EXPECT_LE(active.level, level);
  for (const TAudioConverterKernels* variant : AudioConverterVariants()) {
    // Together with the check above this pins the choice: the active variant is within the level,
    // and no other variant within the level is wider.
    if (variant->level <= level) {
      EXPECT_LE(variant->level, active.level) << variant->name;
    }
  }
  EXPECT_EQ(AudioKernelLevelFromName("sse4.1"), AKL_SSE41);
  // An unknown name gives no level at all instead of falling back to the plain one.
  EXPECT_EQ(AudioKernelLevelFromName("mmx"), std::nullopt);
}
