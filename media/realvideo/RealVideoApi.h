#pragma once
// The calls of the RealNetworks video codec libraries (drv23260.dll, drv33260.dll,
// drv43260.dll) as the RealVideo decoder makes them; here the libraries are modules of
// our own.

#include <cstdint>

using TRvHandle = void*;

struct TRvInitRecord {
  uint16_t eleven = 11;
  uint16_t width = 0, height = 0;
  uint16_t zero16 = 0;
  uint32_t zero32 = 0;
  uint32_t sub_format = 0;
  uint32_t one = 1;
  uint32_t version = 0;
};

// A custom message: id 0x24 carries the picture sizes (count entries of two values).
struct TRvCustomMessage {
  uint32_t id = 0;
  uint32_t count = 0;
  const uint32_t* values = nullptr;
};
constexpr uint32_t kRvMessageSizes = 0x24;

// The slice table holds slices + 1 entries of two little-endian 32-bit words (1, the
// slice's offset in the data).
struct TRvTransformIn {
  uint32_t data_length = 0;
  uint32_t interpolate = 0;
  uint32_t slices = 0;  // slice count - 1
  const uint8_t* slice_table = nullptr;
  uint32_t flags = 0;
  uint32_t timestamp = 0;
};
// Words 3 and 4 are the decoded width and height.
struct TRvTransformOut {
  uint32_t words[8] = {};
};

using TRV20toYUV420Init = uint32_t (*)(const TRvInitRecord* record, TRvHandle* handle);
// out: room for four pictures of the init record's size.
using TRV20toYUV420Transform = uint32_t (*)(const uint8_t* in, uint8_t* out, const TRvTransformIn* in_record,
                                            TRvTransformOut* out_record, TRvHandle handle);
using TRV20toYUV420Free = uint32_t (*)(TRvHandle handle);
using TRV20toYUV420CustomMessage = uint32_t (*)(const TRvCustomMessage* message, TRvHandle handle);
using TRV20toYUV420HiveMessage = uint32_t (*)(const uint32_t* message, TRvHandle handle);
