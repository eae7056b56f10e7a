/*
 * Decodes a four-byte MPEG audio frame header and derives the sample rate, bit rate and frame
 * length from it. The header argument works both ways: a layer set in it from an earlier frame
 * restricts what is accepted, and its length serves free-format frames. It is overwritten only on
 * success, so a caller can keep one struct through a whole search.
 */
#include "media/parsers/MpegAudioHeader.h"

namespace {

// kbit/s by bit-rate index: MPEG-1 layers I, II, III, then the low sampling frequency
// rows of MPEG-2 (layer I, then layers II and III).
constexpr uint16_t kMpaBitRates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
constexpr uint32_t kMpaSampleRates[3] = {44100, 48000, 32000};

int BitRateRow(EMPA_VERSION version, uint32_t layer) {
  if (version == MPEG_1) return static_cast<int>(layer) - 1;
  return layer == 1 ? 3 : 4;
}

}  // namespace

bool DecodeMpaHeader(const uint8_t* b, TMPA_hdr& header) {
  if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return false;
  TMPA_hdr h;
  h.mpeg_audio_version = static_cast<EMPA_VERSION>((b[1] >> 3) & 3);
  h.layer_description = static_cast<EMPA_LAYER>((b[1] >> 1) & 3);
  if (h.mpeg_audio_version == MPEG_INVALID || h.layer_description == LAYER_INVALID) return false;
  // Once a layer is known, a sync pattern with another layer is taken as a false match.
  if (header.layer_description != LAYER_INVALID && h.layer_description != header.layer_description) return false;
  h.crc_present = (b[1] & 1) == 0;
  h.bitrate_index = b[2] >> 4;
  h.samplerate_index = (b[2] >> 2) & 3;
  if (h.bitrate_index == 15 || h.samplerate_index == 3) return false;
  h.padding_bit = (b[2] >> 1) & 1;
  h.private_bit = b[2] & 1;
  h.channel_mode = static_cast<EMPA_CHANNEL_MODE>(b[3] >> 6);
  h.ms_stereo = (b[3] >> 5) & 1;
  h.intensity_stereo = (b[3] >> 4) & 1;
  h.copyright = (b[3] >> 3) & 1;
  h.original = (b[3] >> 2) & 1;
  h.emphasis = static_cast<EMPA_EMPHASIS>(b[3] & 3);
  if (h.emphasis == EMPHASIS_INVALID) return false;

  h.layer_number = 4 - h.layer_description;
  // Each step down in version halves the rate: 44100, 22050, 11025.
  const int shift = h.mpeg_audio_version == MPEG_1 ? 0 : h.mpeg_audio_version == MPEG_2 ? 1 : 2;
  h.sample_rate = kMpaSampleRates[h.samplerate_index] >> shift;
  h.bitrate_kbps = kMpaBitRates[BitRateRow(h.mpeg_audio_version, h.layer_number)][h.bitrate_index];
  h.nb_channels = h.channel_mode == SINGLE_CHANNEL ? 1 : 2;
  h.free_format = h.bitrate_kbps == 0;
  const bool lsf = h.mpeg_audio_version != MPEG_1;
  switch (h.layer_number) {
    case 1:
      if (h.sample_rate == 12000) return false;
      h.frame_size = 384;
      h.frame_length = (h.bitrate_kbps * 12000 / h.sample_rate + h.padding_bit) * 4;
      break;
    case 2:
      h.frame_size = 1152;
      h.frame_length = h.bitrate_kbps * 144000 / h.sample_rate + h.padding_bit;
      break;
    default:
      h.frame_size = lsf ? 576 : 1152;
      // Low-frequency versions hold half the samples, hence the doubled divisor: 64 kbit/s at
      // 24000 Hz gives 192 bytes.
      h.frame_length = h.bitrate_kbps * 144000 / (h.sample_rate << (lsf ? 1 : 0)) + h.padding_bit;
      break;
  }
  // Free format has no bit rate to compute from, so the earlier frame's length is carried over, or
  // 0 if there is none. This must read the old header before it is replaced.
  if (h.free_format) h.frame_length = header.layer_description != LAYER_INVALID ? header.frame_length : 0;
  header = h;
  return true;
}
