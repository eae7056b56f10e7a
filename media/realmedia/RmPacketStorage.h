#pragma once
// Packets of a RealMedia file under assembly: a raw storage is filled from one or more
// data packets (an audio superblock, an access unit); a video frame also keeps the
// slice table that RealVideo decoders expect in front of the frame's bytes.

#include <array>
#include <cstdint>
#include <memory>

#include "media/ff/AvEntries.h"

class ByteReader;

class TRawPacket_Storage {
 public:
  // size: the packet's bytes, already bounded by the caller.
  TRawPacket_Storage(int stream_index, int64_t pos, int64_t pts, int size);
  virtual ~TRawPacket_Storage();
  TRawPacket_Storage(const TRawPacket_Storage&) = delete;
  TRawPacket_Storage& operator=(const TRawPacket_Storage&) = delete;

  // Reads up to length bytes at offset (bounded by the size); answers the bytes read.
  virtual int add_data(ByteReader& input, int offset, int length);
  // Fills the packet (dts = the storage's time); false when it cannot.
  virtual bool build_packet(AVPacket* packet);
  bool complete() const { return Fdata_pos == Fsize; }
  // An interleaved superblock is whole once its last row is placed.
  void mark_complete() { Fdata_pos = Fsize; }
  // SIPR: swaps the nibble blocks of a complete superblock (block size in nibbles).
  void reorder_sipr(int block_size);
  // RealMedia AC-3 is stored with the bytes of every 16-bit word swapped.
  void swap_bytes();

  uint8_t* data() { return Fdata.get(); }
  int size() const { return Fsize; }
  int fill() const { return Fdata_pos; }
  int64_t Fpts;
  int64_t Fpos;
  int Fstream_index;
  bool FKeyFrame = false;

 protected:
  struct TAvFree {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t, TAvFree> Fdata;  // Fsize bytes and zeroed padding
  int Fsize;
  int Fdata_pos = 0;
};

// A RealVideo frame: its slices as (1, offset) pairs, at most kMaxSlices.
class TPacket_Storage : public TRawPacket_Storage {
 public:
  static constexpr int kMaxSlices = 128;
  using TRawPacket_Storage::TRawPacket_Storage;

  int add_data(ByteReader& input, int offset, int length) override;
  // One byte of slice count - 1, the slice entries (8 bytes each, little-endian), the frame.
  bool build_packet(AVPacket* packet) override;
  // More slices than a frame may have: the frame is dropped.
  bool overflowed() const { return FOverflow; }

 private:
  std::array<uint32_t, kMaxSlices> Fchunks{};
  int Fnb_chunks = 0;
  bool FOverflow = false;
};
