/*
 * Keeps the audio format of an input in FChannels, filled from the container's stream parameters
 * or from a decoded frame, and compares later frames with it. Both ways go through Describe, so
 * layouts and sample formats are translated alike.
 */
#include "audiosource/source/AudioFileIO.h"

#include "audio/core/ChannelMasks.h"
#include "mediaio/input/AvInputStream.h"
#include "mediaio/output/AudioRecipe.h"

void TAudioFile_IO::Describe(int channels, uint64_t layout, int rate, AVSampleFormat format) {
  FChannels.set_mask(SpeakerMaskOfLayout(layout, channels, 0));
  FChannels.set_format(AudioDataFormatOf(format));
  FChannels.sample_rate = rate;
}

void TAudioFile_IO::Build(const TAV_Input_Stream& Src) {
  // Only the address is kept, so Src has to stay alive while it is used through this object.
  FFileStream = const_cast<TAV_Input_Stream*>(&Src);
  FStreamIndex = static_cast<uint8_t>(Src.stream_index());
  const AVCodecParameters* par = Src.st ? Src.st->codecpar : nullptr;
  if (!par) return;
  // The mask member of the layout union is valid only in native order. Otherwise 0 is passed along
  // with the channel count.
  const uint64_t layout = par->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? par->ch_layout.u.mask : 0;
  Describe(par->ch_layout.nb_channels, layout, par->sample_rate, static_cast<AVSampleFormat>(par->format));
  Fbitrate = static_cast<int32_t>(par->bit_rate);
  FChannels.set_buffer_size(par->frame_size);
}

// Leaves the stream, bit rate and buffer size as they were.
void TAudioFile_IO::Build(const TAvDecodedAudio& Decoded) {
  Describe(Decoded.channels, Decoded.channel_mask, Decoded.sample_rate, Decoded.format);
}

bool TAudioFile_IO::Match(const TAvDecodedAudio& Decoded) const {
  const AUDIO_DATA_FORMAT f = AudioDataFormatOf(Decoded.format);
  // A format that maps to AD_RAWDATA never matches, or two different unmapped formats would count
  // as equal. The mask is converted as in Describe before it is compared.
  return f != AD_RAWDATA && f == FChannels.format() && Decoded.sample_rate == FChannels.sample_rate &&
         Decoded.channels == FChannels.channel_count() &&
         SpeakerMaskOfLayout(Decoded.channel_mask, Decoded.channels, 0) == FChannels.mask();
}

void TAudioFile_IO::SetLastDecoded(const TAvDecodedAudio& d) {
  FLastDecoded.channels = d.channels;
  FLastDecoded.sample_rate = d.sample_rate;
  FLastDecoded.format = d.format;
  FLastDecoded.samples = d.samples;
}
