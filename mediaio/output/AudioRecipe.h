#pragma once
// The pieces that the audio recipes of output streams and decoded-audio queues share:
// pin formats of FFmpeg sample formats, the loudness curve of the compressor and the
// parameter lines of the compressor and the frame chopper. FFmpeg's decoders and
// encoders carry channels in the ascending order of their mask bits, which is the
// order a pin's channel list has after set_mask, so the recipes reorder nothing.

#include <QString>
#include <QStringList>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/samplefmt.h>
}

#include "audio/core/AudioFormats.h"
#include "audio/core/AudioProcessorChain.h"

// u8 AD_PCM8U, s16 AD_PCM16LE, s32 AD_PCM32LE, flt AD_PCM32F, dbl AD_PCM64F; a planar
// format maps as its interleaved twin (decoded audio reaches the chains interleaved);
// AD_RAWDATA for any other.
AUDIO_DATA_FORMAT AudioDataFormatOf(AVSampleFormat format);
// The pin format an option "sample_fmt" names (u8, s32, flt, dbl); AD_PCM16LE for any
// other name and for none.
AUDIO_DATA_FORMAT OutputFormatOfName(const QString& name);
// The samples per frame of the encoders a chain chops for (MP2/MP3, AAC, AC-3, DTS); 0
// for a codec that takes any block.
int FrameSizeOfCodec(AVCodecID codec);
// The compressor's target level for a boost of 1..100: (L - 1) x 27 / 99 - 30, in
// single precision (-30 at 1, -3 at 100).
float CompressorCurveLevel(int boost);
// The compressor's parameter lines for the curve level T, the gains written with two
// decimals and a point whatever the locale.
QStringList CompressorParameterLines(float T, int window_duration);
// The compressor's parameter lines for a guard against clipping after a downmix: no
// gain at all up to the level of a full-scale sine (-3 dB), less above it.
QStringList ClipGuardParameterLines(int window_duration);
// The chopper's line ".frame_size=" prefixed with its class name.
QStringList FrameChopperParameterLines(int frame_size);
// Appends a stage of that filter whose output pin has the format, speakers and rate
// given, configured with the lines. False when no filter of that name is registered.
bool AddAudioStage(TAudioProcessorChain& Chain, const QString& Filter, AUDIO_DATA_FORMAT Format, uint32_t Mask,
                   int32_t Rate, const QStringList& Parameters = {});
