#pragma once
// The 4-byte header of an MPEG-1, MPEG-2 or MPEG-2.5 audio frame (ISO/IEC 11172-3 2.4.1.3,
// ISO/IEC 13818-3 2.4.1.3).

#include <cstdint>

enum EMPA_VERSION : uint8_t { MPEG_25, MPEG_INVALID, MPEG_2, MPEG_1 };
enum EMPA_LAYER : uint8_t { LAYER_INVALID, LAYER_3, LAYER_2, LAYER_1 };
enum EMPA_CHANNEL_MODE : uint8_t { STEREO, JOINT_STEREO, DUAL_CHANNEL, SINGLE_CHANNEL };
enum EMPA_EMPHASIS : uint8_t { EMPHASIS_NONE, EMPHASIS_50_15_MS, EMPHASIS_INVALID, EMPHASIS_CCIT_J17 };

struct TMPA_hdr {
  EMPA_VERSION mpeg_audio_version = MPEG_25;
  EMPA_LAYER layer_description = LAYER_INVALID;
  uint8_t crc_present = 0;
  uint8_t bitrate_index = 0;
  uint8_t samplerate_index = 0;
  uint8_t padding_bit = 0;
  uint8_t private_bit = 0;
  EMPA_CHANNEL_MODE channel_mode = STEREO;
  uint8_t intensity_stereo = 0;
  uint8_t ms_stereo = 0;
  uint8_t copyright = 0;
  uint8_t original = 0;
  EMPA_EMPHASIS emphasis = EMPHASIS_NONE;
  uint32_t layer_number = 0;
  uint32_t frame_size = 0;  // samples per frame
  uint32_t free_format = 0;
  uint32_t nb_channels = 0;
  uint32_t frame_length = 0;  // bytes, header included; for free format the measured length
  uint32_t bitrate_kbps = 0;
  uint32_t sample_rate = 0;
  union {
    uint32_t hdrl;
    uint16_t hdrw[2];
    uint8_t hdrb[4];
  } raw{};
};

// True, with the record replaced, when the bytes are a valid header; a record that holds
// a header already accepts only the same layer. False leaves the record as it was.
bool DecodeMpaHeader(const uint8_t* bytes, TMPA_hdr& header);
