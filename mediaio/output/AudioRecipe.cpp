/*
 * Translates stream settings into what the audio filters take: FFmpeg sample formats and option
 * names into pin formats, a boost into compressor text lines, a codec into a frame size. The
 * functions keep no state. A recipe computes the lines first and passes them to AddAudioStage,
 * which appends one configured filter to a chain; the order of those calls is the order of
 * processing.
 */
#include "mediaio/output/AudioRecipe.h"

#include "audio/core/FilterParameters.h"

AUDIO_DATA_FORMAT AudioDataFormatOf(AVSampleFormat format) {
  switch (format) {
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_U8P: return AD_PCM8U;
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S16P: return AD_PCM16LE;
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S32P: return AD_PCM32LE;
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP: return AD_PCM32F;
    case AV_SAMPLE_FMT_DBL:
    case AV_SAMPLE_FMT_DBLP: return AD_PCM64F;
    default: return AD_RAWDATA;
  }
}

// For a boost of 30: 29 x 27 / 99 - 30 = -22.09.
float CompressorCurveLevel(int boost) { return static_cast<float>(boost - 1) * 27.0f / 99.0f - 30.0f; }

namespace {

// Two knots (level, gain in dB) and the settings both recipes share.
QStringList CompressorLines(float level1, float gain1, float level2, float gain2, int window_duration) {
  // The class name prefixes every line. Only the gains go through the two-decimal lambda; the
  // levels are written in shortest form, so -60.0f becomes "-60".
  const QString p = QStringLiteral("TAudioCompressor");
  // QString::number always writes a point, whatever the user's locale says.
  const auto number = [](float value) { return QString::number(static_cast<double>(value), 'f', 2); };
  return {p + QStringLiteral(".TKnotArray.count=2"),
          p + QStringLiteral(".TKnotArray.1.GaindB=") + number(gain1),
          p + QStringLiteral(".TKnotArray.1.LeveldB=") + QString::number(static_cast<double>(level1)),
          p + QStringLiteral(".TKnotArray.2.GaindB=") + number(gain2),
          p + QStringLiteral(".TKnotArray.2.LeveldB=") + QString::number(static_cast<double>(level2)),
          p + QStringLiteral(".window_duration=") + QString::number(window_duration),
          p + QStringLiteral(".max_gaindB=45"),
          p + QStringLiteral(".gain_incr_ratedB=4"),
          p + QStringLiteral(".gain_decr_ratedB=2"),
          p + QStringLiteral(".original_gaindB=0"),
          p + QStringLiteral(".use_original_gain=true"),
          p + QStringLiteral(".freeze_belowdB=-60")};
}

}  // namespace

// The gain is 1.5 T + 60 at -60 dB and T at 0 dB, so those levels come out at 1.5 T and T. For T =
// -22.09 the gains are 26.86 and -22.09, and the 60 dB between the knots shrink to about 11.
QStringList CompressorParameterLines(float T, int window_duration) {
  return CompressorLines(-60.0f, 1.5f * T + 60.0f, 0.0f, T, window_duration);
}

QStringList ClipGuardParameterLines(int window_duration) {
  // A level of 0 dB gets -3 dB of gain and so comes out at -3 dB, the level where the reduction
  // begins.
  return CompressorLines(-3.0f, 0.0f, 0.0f, -3.0f, window_duration);
}

QStringList FrameChopperParameterLines(int frame_size) {
  return {QStringLiteral("TFrameChopper.frame_size=") + QString::number(frame_size)};
}

bool AddAudioStage(TAudioProcessorChain& Chain, const QString& Filter, AUDIO_DATA_FORMAT Format, uint32_t Mask,
                   int32_t Rate, const QStringList& Parameters) {
  // The stage is added before its name is looked up, so after a false return it is still in the
  // chain, without a filter.
  TAudioProcessor& stage = Chain.Add();
  stage.set_filter_name(Filter);
  if (!stage.filter()) return false;
  // Empty parameters leave the filter at its own defaults.
  if (!Parameters.isEmpty()) stage.filter()->SetParameters(Parameters);
  TAudioIO& out = stage.Audio_Out();
  out.set_format(Format);
  out.set_mask(Mask);
  out.sample_rate = Rate;
  return true;
}

AUDIO_DATA_FORMAT OutputFormatOfName(const QString& name) {
  if (name == u"u8") return AD_PCM8U;
  if (name == u"s32") return AD_PCM32LE;
  if (name == u"flt") return AD_PCM32F;
  if (name == u"dbl") return AD_PCM64F;
  return AD_PCM16LE;
}

int FrameSizeOfCodec(AVCodecID codec) {
  switch (codec) {
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3: return 1152;
    case AV_CODEC_ID_AAC: return 1024;
    case AV_CODEC_ID_AC3: return 1536;
    case AV_CODEC_ID_DTS: return 512;
    // Callers take 0 as no fixed frame size, which needs no chopper.
    default: return 0;
  }
}
