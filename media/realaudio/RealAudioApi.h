#pragma once
// The calls of the RealNetworks audio codec libraries (cook3260.dll, sipr3260.dll) as
// the RealAudio decoder makes them; here the libraries are modules of our own.

#include <cstdint>

using TRaHandle = void*;

struct TRaInitRecord {
  uint32_t sample_rate = 0;
  uint16_t sample_width = 0;
  uint16_t channels = 0;
  uint16_t quality = 0;
  uint32_t bits_per_frame = 0;
  uint32_t packet_size = 0;
  uint32_t extradata_len = 0;
  const uint8_t* extradata = nullptr;
};

using TRAOpenCodec2 = uint32_t (*)(TRaHandle* handle, const char* folder);
using TRAOpenCodec = uint32_t (*)(TRaHandle* handle);
using TRAInitDecoder = uint32_t (*)(TRaHandle handle, const TRaInitRecord* record);
using TRASetFlavor = uint32_t (*)(TRaHandle handle, uint16_t flavor);
// out_length: the room at out, then the bytes written.
using TRADecode = uint32_t (*)(TRaHandle handle, const uint8_t* in, uint32_t in_length, uint8_t* out,
                               uint32_t* out_length, uint32_t user_data);
using TRAFreeDecoder = void (*)(TRaHandle handle);
using TRACloseCodec = void (*)(TRaHandle handle);
using TSetDLLAccessPath = uint32_t (*)(const char* path);
