#pragma once
// The chain of a decoded-audio queue: from the decoder's interleaved samples to the
// output stream's "ar", "ac", "codec" and "sample_fmt" options.

#include <QStringList>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/samplefmt.h>
}

#include "audio/core/AudioProcessorChain.h"

// What the decoder delivers: interleaved samples of that format.
struct TDecodedAudioFormat {
  int32_t channels = 0;
  int32_t sample_rate = 0;
  AVSampleFormat sample_fmt = AV_SAMPLE_FMT_NONE;
  AVCodecID codec_id = AV_CODEC_ID_NONE;
  uint64_t channel_mask = 0;  // the decoder's speakers (AV_CH_* bits), 0 when it names none
};

// Empties the chain and adds its stages and pins (converter, resampler, mixer with a
// compressor, chopper, converter); the caller initialises it. Options are name=value
// lines; a missing "ar" or "ac" keeps the decoder's value.
void BuildProcessorChain(TAudioProcessorChain& Chain, const TDecodedAudioFormat& Decoded, const QStringList& Options);

// True when the chain would only narrow 32-bit samples to 16 bits: no resampling, no
// mixing, s16 out. Such samples are narrowed by an integer shift before the chain, as
// libswresample does, since through float they would be rounded instead of truncated.
bool ChainOnlyNarrowsToS16(const TDecodedAudioFormat& Decoded, const QStringList& Options);
