#include "drive/mmc/ModePage5.h"

#include <cctype>

namespace {

// ISRC character codes: digits 0-9, 40h-6Fh less 30h (so "A" is 11h), else 0.
uint8_t IsrcCode(char c) {
  const uint8_t u = uint8_t(std::toupper(static_cast<unsigned char>(c)));
  if (u >= '0' && u <= '9') return uint8_t(u - '0');
  if (u >= 0x40 && u <= 0x6F) return uint8_t(u - 0x30);
  return 0;
}

char IsrcChar(uint8_t code) {
  if (code <= 9) return char('0' + code);
  if (code >= 0x10 && code <= 0x3F) return char(code + 0x30);
  return ' ';
}

}  // namespace

TModePage5::TModePage5(TAbstractDevice* dev) : TAbstractModePage(dev) { FPageNum = 5; }

bool TModePage5::WritePage(uint8_t* sense) {
  if (TAbstractModePage::WritePage(sense)) return true;
  if (!FReadOk) return false;
  SetBurnProof(!BurnProof());
  if (TAbstractModePage::WritePage(sense)) return true;
  SetBurnProof(!BurnProof());
  return false;
}

void TModePage5::SetUpDataSessionAtOnce(uint8_t multisession) {
  SetWriteType(kWriteTypeSao);
  SetTrackMode(kTrackModeDataUninterrupted);
  SetDataBlockType(kDataBlockMode1);
  SetAudioPauseLen(kDefaultAudioPause);
  SetMultisession(multisession);
  SetBurnProof(true);
}

std::string TModePage5::MCM() const {
  if (!Bit(16, 7)) return {};
  std::string out;
  for (size_t i = 17; i <= 29; ++i) out += char(Byte(i));
  return out;
}

void TModePage5::SetMCM(const std::string& v) {
  for (size_t i = 16; i <= 31; ++i) SetByte(i, 0);
  if (v.size() != 13) return;
  SetByte(16, 0x80);
  for (size_t i = 0; i < 13; ++i) SetByte(17 + i, uint8_t(v[i]));
}

std::string TModePage5::ISRC() const {
  if (!Bit(32, 7)) return {};
  std::string out;
  for (size_t i = 33; i <= 44; ++i) out += IsrcChar(Byte(i));
  return out;
}

void TModePage5::SetISRC(const std::string& v) {
  for (size_t i = 32; i <= 47; ++i) SetByte(i, 0);
  if (v.size() != 12) return;
  SetByte(32, 0x80);
  for (size_t i = 0; i < 12; ++i) SetByte(33 + i, IsrcCode(v[i]));
}
