// The audio chain of an encoder's output stream: its stages for each source and output,
// the compressor's lines whatever the locale, and the rebuild on a source change.

#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>

#include "audio/core/AudioFilterBase.h"
#include "media/model/BaseOutputStreams.h"
#include "mediaio/output/AudioRecipe.h"
#include "mediaio/output/AvOutputStream.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// An FFmpeg stream of decoded audio with the given facts.
struct TSourceStream {
  // Only codecpar is filled, the one part of the stream the chain is built from; the stream index
  // stays 0.
  TSourceStream(int rate, int channels, AVSampleFormat format) {
    stream.codecpar = avcodec_parameters_alloc();
    Set(rate, channels, format);
  }
  ~TSourceStream() { avcodec_parameters_free(&stream.codecpar); }
  void Set(int rate, int channels, AVSampleFormat format) {
    stream.codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    stream.codecpar->sample_rate = rate;
    stream.codecpar->format = format;
    // Set is also called again to change a source in mid-test. av_channel_layout_default
    // overwrites the layout without freeing it, so the old one is released first.
    av_channel_layout_uninit(&stream.codecpar->ch_layout);
    av_channel_layout_default(&stream.codecpar->ch_layout, channels);
  }
  AVStream stream{};
};

// Lists the filter names in processing order, so a test can compare a whole chain at once.
std::vector<QString> StageNames(const TAudioProcessorChain& chain) {
  std::vector<QString> names;
  names.reserve(chain.Count());
  for (int i = 0; i < chain.Count(); ++i) names.push_back(chain.Items(i).filter_name());
  return names;
}

// An audio output stream as the mapping leaves it.
class AudioOutput : public ::testing::Test {
 protected:
  TAV_output_stream& Output(AVCodecID codec, int channels, int boost, AVSampleFormat format) {
    // The cast holds because the factory given to the list below makes nothing but
    // TAV_output_stream objects.
    auto& out = *static_cast<TAV_output_stream*>(list.Add());
    // The audio settings are applied first; the fields set after them decide.
    out.Setaudio_format(af_ac3_2ch);
    out.Setaudio_boost(boost);
    out.Setsample_fmt(format);
    out.Setst_codec_id(codec);
    out.Setchannels(static_cast<uint8_t>(channels));
    return out;
  }
  Tbase_output_streams list{nullptr, [](TCollection& c) { return std::make_unique<TAV_output_stream>(&c); },
                            AVMEDIA_TYPE_AUDIO};
};

}  // namespace

// Both the C locale and Qt's default are set to German, whose decimal separator is a comma, to
// show that neither reaches the lines.
TEST(AudioRecipe, CompressorLinesUseAPointWhateverTheLocale) {
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_FLOAT_EQ(CompressorCurveLevel(1), -30.0f);
  EXPECT_FLOAT_EQ(CompressorCurveLevel(100), -3.0f);
  EXPECT_NEAR(CompressorCurveLevel(30), -22.090909, 1e-5);
  const QStringList lines = CompressorParameterLines(CompressorCurveLevel(30), 20000);
  // Restored before the lines are compared, and with no fatal assertion in between, so a failure
  // here cannot leave later tests under the German locale.
  QLocale::setDefault(QLocale::c());
  std::setlocale(LC_ALL, "C");
  // With T = -22.0909 the first gain is 1.5 x -22.0909 + 60 = 26.86 and the second is T itself,
  // -22.09. The levels carry no decimals.
  EXPECT_EQ(lines,
            (QStringList{"TAudioCompressor.TKnotArray.count=2", "TAudioCompressor.TKnotArray.1.GaindB=26.86",
                         "TAudioCompressor.TKnotArray.1.LeveldB=-60", "TAudioCompressor.TKnotArray.2.GaindB=-22.09",
                         "TAudioCompressor.TKnotArray.2.LeveldB=0", "TAudioCompressor.window_duration=20000",
                         "TAudioCompressor.max_gaindB=45", "TAudioCompressor.gain_incr_ratedB=4",
                         "TAudioCompressor.gain_decr_ratedB=2", "TAudioCompressor.original_gaindB=0",
                         "TAudioCompressor.use_original_gain=true", "TAudioCompressor.freeze_belowdB=-60"}));
}

TEST_F(AudioOutput, StagesFollowTheSourceAndTheOutput) {
  const QString conv = "TAudioformatConverter", res = "TAudioResampler", mix = "TMatrixMixer",
                comp = "TAudioCompressor", chop = "TFrameChopper";
  struct Case {
    const char* name;
    int rate, channels;
    AVSampleFormat source_format;
    AVCodecID codec;
    int out_channels, boost;
    AVSampleFormat out_format;
    std::vector<QString> stages;
    AUDIO_DATA_FORMAT in_pin, out_pin;
    uint32_t out_mask;
  };
  // Between them the rows switch every optional stage on and off. The first needs only the
  // chopper, the second needs everything, the third mixes upwards without resampling, and the last
  // has a codec without a frame size, which leaves just the two converters.
  const std::vector<Case> cases = {
      {"48 kHz stereo to MP2",
       48000,
       2,
       AV_SAMPLE_FMT_S16,
       AV_CODEC_ID_MP2,
       2,
       0,
       AV_SAMPLE_FMT_S16,
       {conv, chop, conv},
       AD_PCM16LE,
       AD_PCM16LE,
       0x3},
      {"44.1 kHz 5.1 to boosted stereo AC-3",
       44100,
       6,
       AV_SAMPLE_FMT_FLTP,
       AV_CODEC_ID_AC3,
       2,
       30,
       AV_SAMPLE_FMT_FLT,
       {conv, res, mix, comp, chop, conv},
       AD_PCM32F,
       AD_PCM32F,
       0x3},
      {"mono to 5.1 DTS",
       48000,
       1,
       AV_SAMPLE_FMT_S32,
       AV_CODEC_ID_DTS,
       6,
       0,
       AV_SAMPLE_FMT_S32,
       {conv, mix, chop, conv},
       AD_PCM32LE,
       AD_PCM32LE,
       0x60F},
      {"stereo to PCM doubles",
       48000,
       2,
       AV_SAMPLE_FMT_U8,
       AV_CODEC_ID_PCM_S16BE,
       2,
       0,
       AV_SAMPLE_FMT_DBL,
       {conv, conv},
       AD_PCM8U,
       AD_PCM64F,
       0x3},
  };
  // The input pin is checked before Init, as SetupAudioProcessor left it; the output pin after it.
  // The rate at the end is 48000 for each row, also for the 44.1 kHz source.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TAV_output_stream& out = Output(c.codec, c.out_channels, c.boost, c.out_format);
    TSourceStream source(c.rate, c.channels, c.source_format);
    TAudioProcessorChain chain;
    out.SetupAudioProcessor(nullptr, chain, *source.stream.codecpar);
    EXPECT_EQ(StageNames(chain), c.stages);
    EXPECT_EQ(chain.in_pin()->format(), c.in_pin);
    EXPECT_EQ(chain.in_pin()->sample_rate, c.rate);
    EXPECT_FALSE(chain.in_pin()->own_buffer());
    ASSERT_TRUE(chain.Init());
    EXPECT_EQ(chain.out_pin()->format(), c.out_pin);
    // A mask has one bit per speaker: 0x3 is front left and right, and 0x60F has six bits set for
    // 5.1.
    EXPECT_EQ(chain.out_pin()->mask(), c.out_mask);
    EXPECT_EQ(chain.out_pin()->sample_rate, 48000);
  }
  // The stage names alone do not show the settings, so this chain is built to read them back from
  // the filters. A 48 kHz stereo source needs neither resampler nor mixer, which puts the
  // compressor at index 1 and the chopper at index 2.
  TAV_output_stream& boosted = Output(AV_CODEC_ID_AC3, 2, 30, AV_SAMPLE_FMT_S16);
  TSourceStream source(48000, 2, AV_SAMPLE_FMT_S16);
  TAudioProcessorChain chain;
  boosted.SetupAudioProcessor(nullptr, chain, *source.stream.codecpar);
  ASSERT_EQ(StageNames(chain), (std::vector<QString>{conv, comp, chop, conv}));
  const QStringList compressor = chain.Items(1).filter()->Parameters();
  EXPECT_TRUE(compressor.contains("TAudioCompressor.window_duration=20000")) << compressor.join(' ').toStdString();
  EXPECT_TRUE(chain.Items(2).filter()->Parameters().contains("TFrameChopper.frame_size=1536"));
}

// A new source format flushes the old chain first, so its last, padded AC-3 frame
// reaches the encoder before anything of the new format.
TEST_F(AudioOutput, ASourceChangeFlushesTheOldChainBeforeTheNewOneRuns) {
  TAV_output_stream& out = Output(AV_CODEC_ID_AC3, 2, 0, AV_SAMPLE_FMT_S16);
  std::vector<std::pair<int, int>> posts;  // sample count, rate of the chain's input
  // The handler reads current_sample_rate at the moment a block arrives. That makes the order
  // visible: had check_audio stored the new rate before flushing, the last block would be recorded
  // with 44100.
  out.PostAudioData = [&](TAudioSender, TAudioIO& pin) {
    posts.emplace_back(pin.sample_count(), out.current_sample_rate);
    // Marks the whole block as used, as an encoder would after taking it.
    pin.SetConsumedSamples(pin.sample_count());
  };
  out.init_conversion();
  TSourceStream source(48000, 2, AV_SAMPLE_FMT_S16);
  // init_conversion has cleared the remembered format, so even this ordinary source counts as a
  // change.
  EXPECT_TRUE(out.Audioformat_changed(48000, 2, AV_SAMPLE_FMT_S16));
  ASSERT_TRUE(out.check_audio(source.stream));
  EXPECT_FALSE(out.Audioformat_changed(48000, 2, AV_SAMPLE_FMT_S16));
  // The raw pointer serves only for comparison: the same address after a second check with the
  // same source means the chain was not rebuilt.
  TAudioProcessorChain* first = out.audio_processor.get();
  ASSERT_TRUE(out.check_audio(source.stream));
  EXPECT_EQ(out.audio_processor.get(), first);  // unchanged: kept

  const std::vector<int16_t> samples(4000, 1000);  // 2000 stereo frames
  out.audio_processor->Submit(nullptr, samples.data(), 2000);
  // Of the 2000 frames one block of 1536 comes out at once, and 2000 - 1536 = 464 wait in the
  // chopper for more.
  ASSERT_EQ(posts, (std::vector<std::pair<int, int>>{{1536, 48000}}));
  source.Set(44100, 2, AV_SAMPLE_FMT_S16);
  ASSERT_TRUE(out.check_audio(source.stream));
  EXPECT_NE(out.audio_processor.get(), nullptr);
  // 464 samples were left in the chopper: padded to one frame, delivered before the change.
  ASSERT_EQ(posts.size(), 2u);
  // The block is full-sized because of the padding, and it carries the old rate although
  // check_audio has already returned.
  EXPECT_EQ(posts[1], std::pair(1536, 48000));
  EXPECT_EQ(out.current_sample_rate, 44100);
  // Index 0 is the converter to float. The resampler follows it because 44100 differs from the
  // fixed output rate; the first chain, at 48000, had none.
  EXPECT_EQ(StageNames(*out.audio_processor)[1], "TAudioResampler");
}
