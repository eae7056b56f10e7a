#include "drive/read/ScsiDeviceStream.h"

#include <algorithm>
#include <cstring>

#include "drive/mmc/ProfileList.h"
#include "drive/mmc/ProfileTables.h"
#include "drive/mmc/TrackInformation.h"
#include "drive/scsi/AbstractDevice.h"

TSCSIDevice_Stream::TSCSIDevice_Stream(TAbstractDevice* Src, uint32_t LBA, int64_t ReadSize)
    : FDevice(Src), FRmd(std::make_unique<TReadMethodDriver>(Src)) {
  Init(LBA, ReadSize);
}

TSCSIDevice_Stream::TSCSIDevice_Stream(TAbstractDevice* Src)
    : FDevice(Src), FRmd(std::make_unique<TReadMethodDriver>(Src)) {
  Init(0, Src != nullptr ? MediumSize(*Src) : 0);
  FRmd->SetLogicalReadRetry(1);
}

TSCSIDevice_Stream::TSCSIDevice_Stream(TAbstractDevice* Src, const Tfile_fragment_Array& Extents)
    : FDevice(Src), FRmd(std::make_unique<TReadMethodDriver>(Src)) {
  int64_t start = -1, end = -1;  // sectors, both inclusive
  for (const Tfile_fragment& e : Extents) {
    if (e.alloc_len == 0) continue;
    const int64_t last = int64_t(e.LBA) + e.alloc_len - 1;
    start = start < 0 ? e.LBA : std::min<int64_t>(start, e.LBA);
    end = std::max(end, last);
  }
  if (start < 0)
    Init(0, 0);
  else
    Init(uint32_t(start), (end - start + 1) * kSector);
}

TSCSIDevice_Stream::~TSCSIDevice_Stream() = default;

void TSCSIDevice_Stream::Init(uint32_t LBA, int64_t ReadSize) {
  FStart_Lba = LBA;
  FSize = std::max<int64_t>(ReadSize, 0);
  FRmd->SetRead_Method(RM_SCSI_2048_00);
}

int64_t TSCSIDevice_Stream::MediumSize(TAbstractDevice& dev) {
  const uint16_t profile = GetCurrentProfile(dev);
  if (profile == 0) return 0;
  const int64_t fallback = GetProfileTrackSizedFallbackBytes(profile);
  if (fallback == 0) return GetProfileNominalBytes(profile);
  // The track that holds sector 1, then track 1, then track 0: the first answer counts.
  static constexpr std::pair<uint8_t, uint32_t> kAsks[] = {{0, 1}, {1, 1}, {1, 0}};
  for (const auto& [type, number] : kAsks) {
    TTrackInformation track(&dev);
    track.AddressOrNumberType = type;
    track.LBAOrTrackNumber = number;
    if (!track.ReadPage()) continue;
    const int64_t size = int64_t(track.TrackSize()) * kSector;
    return size != 0 ? size : fallback;
  }
  return fallback;
}

int64_t TSCSIDevice_Stream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t base = Origin == TSeekOrigin::soBeginning ? 0 : Origin == TSeekOrigin::soCurrent ? FPos : FSize;
  const int64_t pos = std::clamp(base + Offset, int64_t(0), FSize);
  if (pos != FPos) {
    if (Fbuffer_NotEmpty && pos >= FBuffer_StartPos && pos <= FBuffer_StartPos + kBufferSize) {
      Fbuffer_remain = FBuffer_StartPos + kBufferSize - pos;
    } else {
      Fbuffer_NotEmpty = false;
      Fbuffer_remain = 0;
    }
    FPos = pos;
  }
  return FPos;
}

bool TSCSIDevice_Stream::Fill() {
  const int64_t sector = FPos / kSector;
  const int64_t endSector = (FSize + kSector - 1) / kSector;
  int64_t count = std::clamp<int64_t>(endSector - sector, 1, kBufferSize / kSector);
  FBuffer_StartPos = sector * kSector;
  bool ok = FRmd->Read(FBuffer.data(), uint32_t(FStart_Lba + sector), uint32_t(count));
  if (!ok && count > 1) {
    // One bad sector fails the whole request: the sector at the position may be good.
    count = 1;
    ok = FRmd->Read(FBuffer.data(), uint32_t(FStart_Lba + sector), 1);
  }
  if (!ok) {
    // Nothing of a failed fill may be served later, not even after a seek back.
    Fbuffer_NotEmpty = false;
    Fbuffer_remain = 0;
    return false;
  }
  Fbuffer_NotEmpty = true;
  Fbuffer_valid = count * kSector;
  Fbuffer_remain = kBufferSize - (FPos - FBuffer_StartPos);
  return true;
}

int64_t TSCSIDevice_Stream::Read(void* Buffer, int64_t Count) {
  auto* out = static_cast<uint8_t*>(Buffer);
  int64_t got = 0;
  while (got < Count && FPos < FSize) {
    if (Fbuffer_NotEmpty && Fbuffer_remain > 0) {
      const int64_t at = kBufferSize - Fbuffer_remain;
      const int64_t n = std::min({Fbuffer_remain, Fbuffer_valid - at, FSize - FPos, Count - got});
      if (n > 0) {
        std::memcpy(out + got, FBuffer.data() + at, size_t(n));
        got += n;
        FPos += n;
        Fbuffer_remain -= n;
      }
    }
    if (got == Count || FPos >= FSize) break;
    if (FPos % kSector != 0) {
      if (!Fill()) break;
      continue;
    }
    const int64_t whole = std::min(Count - got, FSize - FPos) / kSector;
    if (whole > 0 && FRmd->Read(out + got, uint32_t(FStart_Lba + FPos / kSector), uint32_t(whole))) {
      got += whole * kSector;
      FPos += whole * kSector;
      // The buffer no longer sits at the position.
      Fbuffer_NotEmpty = false;
      Fbuffer_remain = 0;
      continue;
    }
    // Fewer than a sector wanted, or the straight read failed somewhere: go on through
    // the buffer, which delivers every good sector up to a bad one.
    if (!Fill()) break;
  }
  return got;
}
