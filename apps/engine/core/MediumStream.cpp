#include "apps/engine/core/MediumStream.h"

#include <algorithm>

#include "drive/scsi/AbstractDevice.h"

namespace {
constexpr int64_t kSector = 2048;
constexpr int64_t kSectorsPerRead = 16;
constexpr int kReadTimeOutMs = 30000;
}  // namespace

int64_t TMediumStream::Read(void* Buffer, int64_t Count) {
  if (FPosition % kSector != 0 || Count < kSector) return 0;
  auto* out = static_cast<uint8_t*>(Buffer);
  int64_t done = 0;
  while (Count - done >= kSector) {
    const int64_t n = std::min(kSectorsPerRead, (Count - done) / kSector);
    const uint32_t lba = uint32_t((FPosition + done) / kSector);
    uint8_t cdb[16] = {0x28, 0, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba),
                       0,    0, uint8_t(n)};
    if (!FDrive.FastSendCommand(cdb, kReadTimeOutMs, false, out + done, uint32_t(n * kSector), nullptr)) break;
    done += n * kSector;
  }
  FPosition += done;
  return done;
}

int64_t TMediumStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  if (Origin == TSeekOrigin::soBeginning)
    FPosition = Offset;
  else if (Origin == TSeekOrigin::soCurrent)
    FPosition += Offset;
  return FPosition;
}
