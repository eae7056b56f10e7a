#pragma once
// The calls of QuickTime's sound converter (Quicktime.qts, qtmlclient.dll) as the QCELP
// and QDM2 decoders make them; here the libraries are modules of our own.

#include <cstdint>

using TSoundConverter = void*;

constexpr uint32_t FourCc(const char (&c)[5]) {
  return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 | uint8_t(c[3]);
}

struct TSoundComponentData {
  int32_t flags = 0;
  uint32_t format = 0;
  int16_t channels = 0;
  int16_t sample_size = 0;
  uint32_t sample_rate = 0;  // a plain integer
  int32_t sample_count = 0;
  uint8_t* buffer = nullptr;
  int32_t reserved = 0;
};

// What SoundConverterSetInfo takes for 'wave': the atom's contents and their length.
struct TSoundAtomInfo {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

using TInitializeQTML = int32_t (*)(int32_t flags);
using TTerminateQTML = void (*)();
using TSoundConverterOpen = int32_t (*)(const TSoundComponentData* input, const TSoundComponentData* output,
                                        TSoundConverter* converter);
using TSoundConverterClose = int32_t (*)(TSoundConverter converter);
using TSoundConverterSetInfo = int32_t (*)(TSoundConverter converter, uint32_t selector, const void* info);
using TSoundConverterGetBufferSizes = int32_t (*)(TSoundConverter converter, uint32_t output_bytes_wanted,
                                                  uint32_t* input_frames, uint32_t* input_bytes,
                                                  uint32_t* output_bytes);
// output_bytes: the room at output, then the bytes written.
using TSoundConverterConvertBuffer = int32_t (*)(TSoundConverter converter, const void* input, uint32_t input_frames,
                                                 void* output, uint32_t* output_frames, uint32_t* output_bytes);
using TSoundConverterBeginConversion = int32_t (*)(TSoundConverter converter);
using TSoundConverterEndConversion = int32_t (*)(TSoundConverter converter, void* output, uint32_t* output_frames,
                                                 uint32_t* output_bytes);
