#include "dvd/titleset/IfoPart.h"

#include <algorithm>
#include <cstring>

#include "dvd/titleset/IfoFieldEncodings.h"
#include "foundation/system/Format.h"

TIfoPart::TIfoPart(TIfoPart* aParent) : FParent(aParent) {}

void TIfoPart::SetFps(int Value) {
  if (Value != 25 && Value != 30)
    throw EQelError(Format("Invalid Frame Per Second value %d - Only 25 or 30 allowed", {Value}).toStdString());
  FFps = static_cast<uint8_t>(Value);
}

int64_t TIfoPart::Available() const {
  if (!FStore) return 0;
  return std::max<int64_t>(0, static_cast<int64_t>(FStore->FBuffer.size()) - FOffset);
}

const uint8_t* TIfoPart::TableBase() const { return Available() > 0 ? FStore->FBuffer.data() + FOffset : nullptr; }
uint8_t* TIfoPart::TableBase() { return Available() > 0 ? FStore->FBuffer.data() + FOffset : nullptr; }

void TIfoPart::ReleaseOwnTable() {
  if (FStore == this) {
    FBuffer.clear();
    FBuffer.shrink_to_fit();
  }
  FStore = nullptr;
  FOffset = 0;
}

void TIfoPart::SetTableBase(TIfoPart* Store, int64_t Offset) {
  if (Store == this && Offset == 0) return;
  ReleaseOwnTable();
  if (Store && Offset >= 0) {
    FStore = Store;
    FOffset = Offset;
  }
}

bool TIfoPart::SetTableAtOffset(int64_t Offset) {
  if (Offset < 0) return false;
  ReleaseOwnTable();
  if (Offset != 0 && FParent && FParent->FStore) SetTableBase(FParent->FStore, FParent->FOffset + Offset);
  return true;
}

bool TIfoPart::ResizeTable(int32_t NewSize) {
  if (NewSize < 0) NewSize = 0;
  if (FStore != this) {
    FStore = nullptr;
    FBuffer.assign(static_cast<std::size_t>(NewSize), 0);
  } else {
    FBuffer.resize(static_cast<std::size_t>(NewSize), 0);
  }
  FOffset = 0;
  FStore = this;
  FTableSize = NewSize;
  return true;
}

int64_t TIfoPart::LoadFromStream(TStream& S) {
  const int64_t want = std::min<int64_t>(FTableSize, Available());
  if (want <= 0) return 0;
  return S.Read(TableBase(), want);
}

int64_t TIfoPart::SaveToStream(TStream& S) {
  const int64_t have = std::min<int64_t>(FTableSize, Available());
  if (have <= 0) return 0;
  return S.Write(TableBase(), have);
}

void TIfoPart::SetDerivedTableSize(int64_t derived) {
  FTableSize = static_cast<int32_t>(std::clamp<int64_t>(derived, 0, Available()));
}

int64_t TIfoPart::EntriesThatFit(int64_t first, int64_t entrySize, int64_t count) const {
  const int64_t room = Available() - first;
  if (room <= 0 || entrySize <= 0 || count <= 0) return 0;
  return std::min(count, room / entrySize);
}

bool TIfoPart::InRange(int64_t ofs, int64_t count) const {
  if (FStore && ofs >= 0 && count >= 0 && ofs <= Available() - count) return true;
  if (FStore) FStore->FOutOfRange = true;
  return false;
}

uint8_t TIfoPart::GetByte(int64_t ofs) const {
  return InRange(ofs, 1) ? FStore->FBuffer[static_cast<std::size_t>(FOffset + ofs)] : 0;
}

uint16_t TIfoPart::GetBE16(int64_t ofs) const {
  if (!InRange(ofs, 2)) return 0;
  const uint8_t* p = FStore->FBuffer.data() + FOffset + ofs;
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

uint32_t TIfoPart::GetBE32(int64_t ofs) const {
  if (!InRange(ofs, 4)) return 0;
  const uint8_t* p = FStore->FBuffer.data() + FOffset + ofs;
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

void TIfoPart::SetByte(int64_t ofs, uint8_t v) {
  if (InRange(ofs, 1)) FStore->FBuffer[static_cast<std::size_t>(FOffset + ofs)] = v;
}

void TIfoPart::SetBE16(int64_t ofs, uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  WriteBytes(ofs, b, 2);
}

void TIfoPart::SetBE32(int64_t ofs, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v)};
  WriteBytes(ofs, b, 4);
}

bool TIfoPart::ReadBytes(int64_t ofs, void* dst, int64_t count) const {
  if (!InRange(ofs, count)) return false;
  if (count > 0) std::memcpy(dst, FStore->FBuffer.data() + FOffset + ofs, static_cast<std::size_t>(count));
  return true;
}

bool TIfoPart::WriteBytes(int64_t ofs, const void* src, int64_t count) {
  if (!InRange(ofs, count)) return false;
  if (count > 0) std::memcpy(FStore->FBuffer.data() + FOffset + ofs, src, static_cast<std::size_t>(count));
  return true;
}

uint32_t TIfoPart::GetBcdTime(int64_t ofs) {
  uint8_t t[4] = {};
  ReadBytes(ofs, t, 4);
  return BcdTimeToFrames(t, FFps);
}

void TIfoPart::SetBcdTime(int64_t ofs, uint32_t frames) {
  uint8_t t[4];
  FramesToBcdTime(t, frames, FFps);
  WriteBytes(ofs, t, 4);
}

void TIfoPart::SetLanguageCode(int64_t ofs, const QString& text) {
  if (text.size() < 2) {
    SetBE16(ofs, 0);
    return;
  }
  const QString lower = text.toLower();
  SetByte(ofs, static_cast<uint8_t>(lower[0].unicode()));
  SetByte(ofs + 1, static_cast<uint8_t>(lower[1].unicode()));
}
