#pragma once
// IEC 61937 framing of AC-3, E-AC-3 and DTS for an S/PDIF output: each compressed frame
// becomes a burst (preamble Pa Pb Pc Pd, the frame in byte-swapped 16-bit words, zeros),
// and the bursts are handed out in 6,144-byte blocks of 1,536 sample periods at 48 kHz.

#include <cstdint>
#include <functional>
#include <vector>

class TSpdifFramer {
 public:
  static constexpr int kBlockBytes = 6144;
  static constexpr int kAssemblyBytes = 8192;
  using TBlockSink = std::function<void(const uint8_t* block)>;

  explicit TSpdifFramer(TBlockSink sink);

  void PushAC3Data(const uint8_t* src, int len);
  void PushDTSData(const uint8_t* src, int len);

  // Compressed bytes held, not yet framed.
  int BufferedBytes() const { return static_cast<int>(AC3buf.size()); }
  int Pending() const { return SPDIF_Pos; }
  uint8_t LastFrameSizeCode() const { return frmsizecod; }
  int LastFrameSize() const { return frmsize; }

 private:
  // The offset of the next sync word at or after from; -1 when none.
  int FindSync(const uint8_t* sync, int syncLen, int from) const;
  // Drops the bytes before the next sync at or after from. False: wait for more data.
  bool Resync(const uint8_t* sync, int syncLen, int from, int keepAfter);
  void Drop(int bytes);
  // Writes the frame at the buffer's start as one burst and removes it.
  void WriteBurst(int frameBytes, int payloadBytes, int samples, uint8_t dataType);
  void SendBlockWhenDue();

  TBlockSink FSink;
  std::vector<uint8_t> AC3buf;
  std::vector<uint8_t> SPDIF_Buf;
  int SPDIF_Pos = 0;
  int SPDIF_Samples = 0;
  uint8_t frmsizecod = 0;
  int frmsize = 0;
};
