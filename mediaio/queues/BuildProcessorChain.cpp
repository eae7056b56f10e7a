#include "mediaio/queues/BuildProcessorChain.h"

#include "audio/core/ChannelMasks.h"
#include "media/ff/AvLibraries.h"
#include "media/ff/CodecIds.h"
#include "mediaio/output/AudioRecipe.h"

namespace {

// The value of the first "name=value" line of that name; empty when none.
QString OptionValue(const QStringList& options, QLatin1String name) {
  for (const QString& line : options) {
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals > 0 && line.left(equals).trimmed().compare(name, Qt::CaseInsensitive) == 0)
      return line.mid(equals + 1).trimmed();
  }
  return {};
}

// An option's number; fallback when missing or not a positive number.
int32_t OptionNumber(const QStringList& options, QLatin1String name, int32_t fallback) {
  bool ok = false;
  const int value = OptionValue(options, name).toInt(&ok);
  return ok && value > 0 ? value : fallback;
}

}  // namespace

bool ChainOnlyNarrowsToS16(const TDecodedAudioFormat& Decoded, const QStringList& Options) {
  return Decoded.sample_fmt == AV_SAMPLE_FMT_S32 &&
         OutputFormatOfName(OptionValue(Options, QLatin1String("sample_fmt"))) == AD_PCM16LE &&
         OptionNumber(Options, QLatin1String("ar"), Decoded.sample_rate) == Decoded.sample_rate &&
         OptionNumber(Options, QLatin1String("ac"), Decoded.channels) == Decoded.channels;
}

void BuildProcessorChain(TAudioProcessorChain& Chain, const TDecodedAudioFormat& Decoded, const QStringList& Options) {
  Chain.Clear();
  const uint32_t source_mask = SpeakerMaskOfLayout(Decoded.channel_mask, Decoded.channels, 0x3);
  uint32_t mask = source_mask;
  int32_t rate = Decoded.sample_rate;
  AddAudioStage(Chain, QStringLiteral("TAudioformatConverter"), AD_LINEAR32F, mask, rate);

  const int32_t wanted_rate = OptionNumber(Options, QLatin1String("ar"), Decoded.sample_rate);
  if (wanted_rate != rate) {
    rate = wanted_rate;
    AddAudioStage(Chain, QStringLiteral("TAudioResampler"), AD_LINEAR32F, mask, rate);
  }
  const int32_t wanted_channels = OptionNumber(Options, QLatin1String("ac"), Decoded.channels);
  if (wanted_channels != Decoded.channels) {
    mask = SpeakerMaskOfChannelCount(wanted_channels, 0x3);
    AddAudioStage(Chain, QStringLiteral("TMatrixMixer"), AD_LINEAR32F, mask, rate);
    // A downmix must not clip, and must not change the loudness of what does not clip:
    // a loudness curve here would bring every source towards one level, so that one
    // disc's tracks would differ by up to 17 dB.
    AddAudioStage(Chain, QStringLiteral("TAudioCompressor"), AD_LINEAR32F, mask, rate, ClipGuardParameterLines(2000));
  }
  if (const int frame_size = FrameSizeOfCodec(CodecIdFromName(OptionValue(Options, QLatin1String("codec")))))
    AddAudioStage(Chain, QStringLiteral("TFrameChopper"), AD_LINEAR32F, mask, rate,
                  FrameChopperParameterLines(frame_size));
  AddAudioStage(Chain, QStringLiteral("TAudioformatConverter"),
                OutputFormatOfName(OptionValue(Options, QLatin1String("sample_fmt"))), mask, rate);

  TAudioIO& in = *Chain.in_pin();
  in.set_format(AudioDataFormatOf(Decoded.sample_fmt));
  in.set_mask(source_mask);
  in.sample_rate = Decoded.sample_rate;
  in.set_own_buffer(false);
}
