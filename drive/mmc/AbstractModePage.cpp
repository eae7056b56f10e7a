#include "drive/mmc/AbstractModePage.h"

#include <algorithm>
#include <cstring>

#include "foundation/hashes/HashRMD.h"
#include "foundation/streams/Stream.h"
#include "platform/clock/Clock.h"

using fenwix::platform::Clock;

namespace {

// MODE SENSE goes through the drive's own method, which keeps only the decoded sense:
// rebuild the fixed-format bytes for a caller that asked for them.
void CopySense(const TAbstractDevice& d, uint8_t* sense) {
  std::memset(sense, 0, kSenseBufferSize);
  sense[0] = 0x70;
  sense[2] = d.SenseKey();
  sense[7] = 10;
  sense[12] = d.Asc();
  sense[13] = d.AscQ();
}

}  // namespace

TAbstractModePage::TAbstractModePage(TAbstractDevice* dev) : FTransitionTimeoutSec(10), FDev(dev) { ResizePage(220); }

TAbstractModePage::TAbstractModePage(TAbstractDevice* dev, uint16_t bufferSize) : FDev(dev) { ResizePage(bufferSize); }

TAbstractModePage::~TAbstractModePage() = default;

bool TAbstractModePage::ResizePage(uint32_t length) {
  length = (length + 3) & ~3u;
  length = std::min<uint32_t>(length, 0xFFFC);
  if (length == FAllocSize && Fpage.size() == length) return !Fpage.empty();
  Fpage.resize(length, 0);
  Fpage.shrink_to_fit();
  FAllocSize = uint16_t(Fpage.size());
  return !Fpage.empty();
}

void TAbstractModePage::ZeroBuffer() { std::fill(Fpage.begin(), Fpage.end(), uint8_t(0)); }

bool TAbstractModePage::SendDataIn(uint8_t* cdb, int timeOutMs, uint8_t* sense, uint32_t length) {
  if (FDev == nullptr || Fpage.empty()) return false;
  if (length == 0 || length > Fpage.size()) length = uint32_t(Fpage.size());
  const bool ok = FDev->FastSendCommand(cdb, timeOutMs, false, Fpage.data(), length, sense);
  // What the drive did not send stays zero, whatever the transport left there.
  const uint32_t moved = std::min(FDev->LastTransferLength(), length);
  std::fill(Fpage.begin() + moved, Fpage.end(), uint8_t(0));
  return ok;
}

bool TAbstractModePage::SendDataOut(uint8_t* cdb, int timeOutMs, uint8_t* sense, uint32_t length) {
  if (FDev == nullptr || Fpage.empty()) return false;
  if (length == 0 || length > Fpage.size()) length = uint32_t(Fpage.size());
  return FDev->FastSendCommand(cdb, timeOutMs, true, Fpage.data(), length, sense);
}

bool TAbstractModePage::Ready() {
  if (FDev == nullptr) return false;
  if (FDev->Ready(0)) return true;
  const uint8_t key = FDev->SenseKey(), asc = FDev->Asc();
  if ((key == 0x02 && asc == 0x04) || (key == 0x06 && asc == 0x28)) {
    Clock().SleepMs(100);
    return FDev->Ready(FTransitionTimeoutSec);
  }
  return true;
}

bool TAbstractModePage::ReadPage(uint8_t* sense) {
  FReadOk = false;
  if (FDev != nullptr && !Fpage.empty()) {
    for (int attempt = 0; attempt <= FRetryMax; ++attempt) {
      ZeroBuffer();
      uint16_t blockLength = 0;
      FSectorDensity = 0;
      FReadOk = FDev->Mode_Sense(FPageNum, blockLength, FSectorDensity, Fpage.data(), FAllocSize, 0, &FMediumType);
      if (sense != nullptr && !FReadOk) CopySense(*FDev, sense);
      FSectorSize = blockLength;
      if (FReadOk) break;
      if (attempt == FRetryMax || !Ready()) break;
      Clock().SleepMs(100);
    }
  }
  FWriteOk = false;
  FSize = FReadOk ? Fpage[1] : 0;
  return FReadOk;
}

bool TAbstractModePage::WritePage(uint8_t* sense) {
  FWriteOk = false;
  if (!FReadOk && !ReadPage(sense)) return false;
  Fpage[0] = FPageNum;  // clears the parameters-savable bit of MODE SENSE
  Fpage[1] = uint8_t(FSize);
  FWriteOk = FDev->Mode_Select(0, 0, Fpage.data());
  if (sense != nullptr && !FWriteOk) CopySense(*FDev, sense);
  return FWriteOk;
}

void TAbstractModePage::ClearPage() {
  if (!FReadOk) return;
  const size_t end = std::min<size_t>(Fpage.size(), size_t(2) + FSize);
  if (end > 2) std::fill(Fpage.begin() + 2, Fpage.begin() + end, uint8_t(0));
}

void TAbstractModePage::DataHash(std::span<uint8_t, 16> digest) const {
  if (!FReadOk) return;
  const size_t end = std::min<size_t>(Fpage.size(), FSize);
  THash_RMD hash;
  hash.SetHashSize(128);
  hash.Init();
  if (end > 2) hash.Update(Fpage.data() + 2, end - 2);
  hash.Final(digest);
  hash.Burn();
}

bool TAbstractModePage::CompareMP(const TAbstractModePage& other) const {
  if (!FReadOk || !other.FReadOk) return false;
  const size_t n = FSize;
  if (n > Fpage.size() || n > other.Fpage.size()) return false;
  return std::equal(Fpage.begin(), Fpage.begin() + n, other.Fpage.begin());
}

int64_t TAbstractModePage::SaveToStream(TStream& stream) const {
  return stream.Write(Fpage.data(), int64_t(Fpage.size()));
}

void TAbstractModePage::SetBits(size_t at, int low, int count, uint8_t v) {
  const uint8_t mask = uint8_t(((1u << count) - 1) << low);
  SetByte(at, uint8_t((Byte(at) & ~mask) | ((v << low) & mask)));
}

void TAbstractModePage::SetWord(size_t at, uint16_t v) {
  SetByte(at, uint8_t(v >> 8));
  SetByte(at + 1, uint8_t(v));
}

void TAbstractModePage::SetLong(size_t at, uint32_t v) {
  SetWord(at, uint16_t(v >> 16));
  SetWord(at + 2, uint16_t(v));
}

std::string TrimBlanks(const std::string& s) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  size_t first = 0, last = s.size();
  while (first < last && blank(s[first])) ++first;
  while (last > first && blank(s[last - 1])) --last;
  return s.substr(first, last - first);
}

std::string PrintableText(std::span<const uint8_t> buf, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i <= to && i < buf.size(); ++i)
    if (buf[i] >= 0x20) out += char(buf[i]);
  return TrimBlanks(out);
}

std::string RawText(std::span<const uint8_t> buf, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i <= to && i < buf.size(); ++i) out += char(buf[i]);
  return TrimBlanks(out);
}

std::string HexByte(uint8_t v) {
  static const char kDigits[] = "0123456789ABCDEF";
  return {kDigits[v >> 4], kDigits[v & 15]};
}
