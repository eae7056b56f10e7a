// The chain a decoded-audio queue builds from the decoder's format and the output's options.

#include <gtest/gtest.h>

#include "audio/core/AudioFilterBase.h"
#include "media/ff/AvLibraries.h"
#include "mediaio/queues/BuildProcessorChain.h"

namespace {

// Keeps the chain's order, so one comparison checks which stages exist and where they stand.
std::vector<QString> StageNames(const TAudioProcessorChain& chain) {
  std::vector<QString> names;
  names.reserve(chain.Count());
  for (int i = 0; i < chain.Count(); ++i) names.push_back(chain.Items(i).filter_name());
  return names;
}

const QString conv = "TAudioformatConverter", res = "TAudioResampler", mix = "TMatrixMixer", comp = "TAudioCompressor",
              chop = "TFrameChopper";

}  // namespace

TEST(BuildProcessorChain, StagesFollowTheDecoderAndTheOptions) {
  // Sample-format names are FFmpeg's own.
  ASSERT_TRUE(LoadAvLibraries(false)) << AvLoadError().toStdString();
  // Cases that leave out the decoder's channel_mask get 0, so their expected in_mask follows from
  // the channel count alone.
  struct Case {
    const char* name;
    TDecodedAudioFormat decoded;
    QStringList options;
    std::vector<QString> stages;
    int frame_size;  // 0: no chopper
    AUDIO_DATA_FORMAT in_pin, out_pin;
    uint32_t in_mask, out_mask;
    int out_rate;
  };
  // The first case takes 6 channels to 2, which brings mixer and compressor, keeps 48000 Hz, so no
  // resampler, and names an MP3 codec, which brings a chopper of 1152. Without any options only
  // the two converters remain and the output is s16. The 4.0 case gives its own mask 0x107, which
  // must reach the input pin unchanged.
  const std::vector<Case> cases = {
      {"5.1 AAC to a stereo MP3",
       {6, 48000, AV_SAMPLE_FMT_FLT, AV_CODEC_ID_AAC},
       {"ar=48000", "ac=2", "codec=CODEC_ID_MP3", "sample_fmt=s16"},
       {conv, mix, comp, chop, conv},
       1152,
       AD_PCM32F,
       AD_PCM16LE,
       0x60F,
       0x3,
       48000},
      {"44.1 kHz to an audio CD's rate",
       {2, 44100, AV_SAMPLE_FMT_S16, AV_CODEC_ID_FLAC},
       {"ar=48000", "ac=2", "sample_fmt=s16"},
       {conv, res, conv},
       0,
       AD_PCM16LE,
       AD_PCM16LE,
       0x3,
       0x3,
       48000},
      {"nothing to change",
       {1, 32000, AV_SAMPLE_FMT_S32, AV_CODEC_ID_PCM_S32LE},
       {},
       {conv, conv},
       0,
       AD_PCM32LE,
       AD_PCM16LE,
       0x4,
       0x4,
       32000},
      {"AAC frames of doubles",
       {2, 48000, AV_SAMPLE_FMT_DBL, AV_CODEC_ID_MP3},
       {"codec=aac", "sample_fmt=dbl"},
       {conv, chop, conv},
       1024,
       AD_PCM64F,
       AD_PCM64F,
       0x3,
       0x3,
       48000},
      {"AC-3 frames of floats",
       {2, 48000, AV_SAMPLE_FMT_U8, AV_CODEC_ID_PCM_U8},
       {"codec=ac3", "sample_fmt=flt"},
       {conv, chop, conv},
       1536,
       AD_PCM8U,
       AD_PCM32F,
       0x3,
       0x3,
       48000},
      {"DTS frames to 32-bit",
       {7, 48000, AV_SAMPLE_FMT_S16, AV_CODEC_ID_DTS},
       {"codec=dts", "sample_fmt=s32"},
       {conv, chop, conv},
       512,
       AD_PCM16LE,
       AD_PCM32LE,
       0x70F,
       0x70F,
       48000},
      {"MP2, and planar output taken as s16",
       {2, 48000, AV_SAMPLE_FMT_S16, AV_CODEC_ID_MP2},
       {"codec=mp2", "sample_fmt=fltp"},
       {conv, chop, conv},
       1152,
       AD_PCM16LE,
       AD_PCM16LE,
       0x3,
       0x3,
       48000},
      {"a 4.0 source read by its own speakers",
       {4, 48000, AV_SAMPLE_FMT_FLT, AV_CODEC_ID_FLAC, 0x107},
       {"ac=2"},
       {conv, mix, comp, conv},
       0,
       AD_PCM32F,
       AD_PCM16LE,
       0x107,
       0x3,
       48000},
      {"to unsigned bytes, mono to stereo",
       {1, 48000, AV_SAMPLE_FMT_S16, AV_CODEC_ID_PCM_S16LE},
       {"ac=2", "codec=pcm_s16le", "sample_fmt=u8"},
       {conv, mix, comp, conv},
       0,
       AD_PCM16LE,
       AD_PCM8U,
       0x4,
       0x3,
       48000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TAudioProcessorChain chain;
    BuildProcessorChain(chain, c.decoded, c.options);
    // A wrong stage list ends the whole test here, so the remaining cases do not run.
    ASSERT_EQ(StageNames(chain), c.stages);
    // The input pin is checked before Init because BuildProcessorChain sets it; the output pin is
    // read only after Init.
    EXPECT_EQ(chain.in_pin()->format(), c.in_pin);
    EXPECT_EQ(chain.in_pin()->mask(), c.in_mask);
    EXPECT_FALSE(chain.in_pin()->own_buffer());
    ASSERT_TRUE(chain.Init());
    EXPECT_EQ(chain.out_pin()->format(), c.out_pin);
    EXPECT_EQ(chain.out_pin()->mask(), c.out_mask);
    EXPECT_EQ(chain.out_pin()->sample_rate, c.out_rate);
    for (int i = 0; i < chain.Count(); ++i) {
      if (chain.Items(i).filter_name() == chop) {
        // The list's contains matches a whole line, so a frame size of 1152 cannot pass as part of
        // a longer number. No chopper is needed for the loop to pass, as the stage list above has
        // already settled that.
        EXPECT_TRUE(chain.Items(i).filter()->Parameters().contains("TFrameChopper.frame_size=" +
                                                                   QString::number(c.frame_size)));
      }
      if (chain.Items(i).filter_name() == comp) {
        const QStringList lines = chain.Items(i).filter()->Parameters();
        EXPECT_TRUE(lines.contains("TAudioCompressor.window_duration=2000")) << lines.join(' ').toStdString();
        // Either spelling of the knot count is accepted, but it must be 2.
        EXPECT_TRUE(lines.contains("TAudioCompressor.Knots.count=2") ||
                    lines.contains("TAudioCompressor.TKnotArray.count=2"))
            << lines.join(' ').toStdString();
      }
    }
  }
}

// The MP3 road's downmix: a source that does not clip comes out at its own level, where
// a loudness curve would pull every source towards one level within seconds.
TEST(BuildProcessorChain, ADownmixKeepsTheLevelOfWhatDoesNotClip) {
  ASSERT_TRUE(LoadAvLibraries(false)) << AvLoadError().toStdString();
  constexpr int kRate = 48000, kSeconds = 4;
  // Both counts differ from the wanted 2, so mono and 5.1 alike pass through the mixer and
  // compressor.
  for (const int channels : {1, 6}) {
    // The levels are RMS. A sine's RMS is its peak divided by the square root of 2, hence that
    // factor in the peak below: -6 dBFS gives a peak of about 0.71 and -20 dBFS about 0.14, so
    // none of the tones reaches full scale.
    for (const double dbfs : {-6.0, -20.0, -40.0}) {
      SCOPED_TRACE(testing::Message() << channels << " channels at " << dbfs << " dBFS");
      TAudioProcessorChain chain;
      BuildProcessorChain(chain, {channels, kRate, AV_SAMPLE_FMT_FLT, AV_CODEC_ID_AAC},
                          {"ar=48000", "ac=2", "codec=CODEC_ID_MP3", "sample_fmt=s16"});
      ASSERT_TRUE(chain.Init());
      std::vector<int16_t> out;
      chain.out_pin()->PostData = [&](TAudioSender, TAudioIO& pin) {
        const auto* s = static_cast<const int16_t*>(static_cast<const void*>(pin.interleaved_audio_data()));
        // sample_count counts one sample per channel, so a stereo pin holds twice as many int16
        // values.
        out.insert(out.end(), s, s + 2 * static_cast<ptrdiff_t>(pin.sample_count()));
        pin.SetConsumedSamples(pin.sample_count());
      };
      // The same tone on every speaker but the LFE: the downmix of each side then adds up
      // to the tone itself (the normalised gains of a side sum to 1).
      const double peak = std::sqrt(2.0) * std::pow(10.0, dbfs / 20);
      // A tenth of a second: 4800 frames, which is 28800 floats for 6 channels.
      std::vector<float> block(size_t(kRate / 10) * channels);
      for (int b = 0; b < kSeconds * 10; ++b) {
        for (int t = 0; t < kRate / 10; ++t)
          for (int c = 0; c < channels; ++c) {
            // Counts from the start of the tone, not of the block: block 2, frame 5 is sample
            // 9605.
            const int sample = b * (kRate / 10) + t;
            // Interleaved position: with 6 channels, frame 2's channel 3 lies at 15. Index 3 is
            // the LFE and stays silent.
            block[size_t(t) * channels + c] =
                channels == 6 && c == 3 ? 0.0f : float(peak * std::sin(2 * M_PI * 440 * sample / kRate));
          }
        chain.Submit(nullptr, block.data(), kRate / 10);
      }
      // The 192000 frames sent are not a multiple of 1152; 166 whole frames leave 768 samples per
      // channel in the chopper, which come out only here.
      chain.Flush(nullptr);
      // Allows the output to be short by up to one chopper frame, and ensures that the window
      // measured below lies inside it.
      ASSERT_GE(out.size(), size_t{2} * (kRate * kSeconds - 1152));
      double sum = 0;
      // Measures the third second only, values 192000 to 288000, away from the start of the stream
      // and from the padded tail.
      const size_t from = size_t{2} * kRate * (kSeconds - 2), to = size_t{2} * kRate * (kSeconds - 1);
      for (size_t i = from; i < to; ++i) sum += double(out[i]) * out[i];
      // The mean square over both channels against full scale, in dB. An RMS of 3276.8 is a tenth
      // of 32768, so the ratio is 0.01 and the level -20.
      const double level = 10 * std::log10(sum / double(to - from) / (32768.0 * 32768.0));
      // The tested levels lie 14 and 20 dB apart, so a chain that pulled them towards one level
      // would miss this 1 dB tolerance.
      EXPECT_NEAR(level, dbfs, 1.0);
    }
  }
}
