#pragma once
// TSCSIDevice_Stream: the medium in a drive, a stretch of its sectors or the sectors of
// a file's extents, as a read-only byte stream. It reads 2048-byte sectors with READ(10)
// and serves any position and length through a 32 KiB buffer; large aligned reads go
// to the drive directly.

#include <array>
#include <cstdint>
#include <memory>

#include "drive/read/ReadMethodDriver.h"
#include "foundation/streams/Ranges.h"
#include "foundation/streams/Stream.h"

class TAbstractDevice;

class TSCSIDevice_Stream : public TStream {
 public:
  // ReadSize bytes from sector LBA, three attempts per chunk.
  TSCSIDevice_Stream(TAbstractDevice* Src, uint32_t LBA, int64_t ReadSize);
  // The whole medium, one attempt per chunk; sized from the current profile.
  explicit TSCSIDevice_Stream(TAbstractDevice* Src);
  // The whole sectors of a file's extents on the medium (a file entry's Fragments()):
  // from the lowest extent's first sector to the highest one's last, gaps included.
  // Extents without sectors count for nothing; with none left the stream is empty.
  TSCSIDevice_Stream(TAbstractDevice* Src, const Tfile_fragment_Array& Extents);
  ~TSCSIDevice_Stream() override;

  TAbstractDevice* Device() const { return FDevice; }
  TReadMethodDriver& Driver() { return *FRmd; }

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t GetSize() override { return FSize; }
  void SetSize(int64_t) override {}

  // Every byte READ(10) can address: for a reader that bounds itself, such as the import
  // of a previous session, which may lie past the first track's end (BD-R).
  static constexpr int64_t kAddressableBytes = (int64_t(1) << 32) * 2048;

  // Bytes of the whole medium in the drive, 0 when its profile cannot be read.
  static int64_t MediumSize(TAbstractDevice& dev);

 private:
  static constexpr int64_t kSector = 2048;
  static constexpr int64_t kBufferSize = 32768;

  void Init(uint32_t LBA, int64_t ReadSize);
  // Fills the buffer from the sector that holds FPos; false when the drive failed.
  bool Fill();

  TAbstractDevice* FDevice;
  std::unique_ptr<TReadMethodDriver> FRmd;
  uint32_t FStart_Lba = 0;
  int64_t FBuffer_StartPos = 0;
  int64_t FPos = 0;
  int64_t FSize = 0;
  std::array<uint8_t, kBufferSize> FBuffer{};
  bool Fbuffer_NotEmpty = false;
  int64_t Fbuffer_remain = 0;
  // Valid bytes of the buffer: a fill near the end of the stream holds fewer sectors.
  int64_t Fbuffer_valid = 0;
};
