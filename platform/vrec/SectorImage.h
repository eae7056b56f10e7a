#pragma once
// Sectors of a virtual disc in a sparse file from LBA 0: the 2048-byte user data of
// every data sector, or (a second file) the 2352 bytes of CD audio sectors.

#include <cstdint>
#include <span>
#include <string>

namespace fenwix::platform::vrec {

class SectorImage {
 public:
  static constexpr int64_t kSectorSize = 2048;
  static constexpr int64_t kAudioSectorSize = 2352;
  explicit SectorImage(std::string file, int64_t sectorSize = kSectorSize)
      : file_(std::move(file)), sectorSize_(sectorSize) {}
  SectorImage(const SectorImage&) = delete;
  SectorImage& operator=(const SectorImage&) = delete;
  ~SectorImage();

  // Unwritten sectors read as zeros. False on an I/O error.
  bool Read(int64_t lba, std::span<uint8_t> out);
  bool Write(int64_t lba, std::span<const uint8_t> data);
  bool Flush();
  // Empties the image (the disc was blanked or changed).
  bool Clear();

 private:
  bool Open();
  std::string file_;
  int64_t sectorSize_;
  int fd_ = -1;
};

}  // namespace fenwix::platform::vrec
