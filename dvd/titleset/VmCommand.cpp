#include "dvd/titleset/VmCommand.h"

namespace VmCommand {
namespace {
constexpr uint8_t kLink = 0x20, kJump = 0x30, kSetSystemImmediate = 0x56, kSetImmediate = 0x71, kSet = 0x61;
constexpr uint8_t kSprmFlag = 0x80;
}  // namespace

TVmCommand SetGprm(uint8_t reg, uint16_t value) {
  return {kSetImmediate,
          0,
          0,
          static_cast<uint8_t>(reg & 0x0F),
          static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value),
          0,
          0};
}

TVmCommand SetGprmFromSprm(uint8_t reg, uint8_t sprm) {
  return {kSet, 0, 0, static_cast<uint8_t>(reg & 0x0F), 0, static_cast<uint8_t>(kSprmFlag | (sprm & 0x1F)), 0, 0};
}

TVmCommand SetHighlightButton(uint8_t button) {
  // The button register holds the button number times 1024.
  return {kSetSystemImmediate, 0, 0, 0, static_cast<uint8_t>((button & 0x3F) << 2), 0, 0, 0};
}

TVmCommand LinkPGCN(uint16_t pgc) {
  return {kLink, 0x04, 0, 0, 0, 0, static_cast<uint8_t>((pgc >> 8) & 0x7F), static_cast<uint8_t>(pgc)};
}

TVmCommand LinkCN(uint8_t cell) { return {kLink, 0x07, 0, 0, 0, 0, 0, cell}; }

TVmCommand JumpTT(uint8_t title) { return {kJump, 0x02, 0, 0, 0, static_cast<uint8_t>(title & 0x7F), 0, 0}; }

TVmCommand JumpVTS_TT(uint8_t title) { return {kJump, 0x03, 0, 0, 0, static_cast<uint8_t>(title & 0x7F), 0, 0}; }

TVmCommand JumpVTS_PTT(uint8_t title, uint16_t chapter) {
  return {kJump,
          0x05,
          static_cast<uint8_t>((chapter >> 8) & 0x03),
          static_cast<uint8_t>(chapter),
          0,
          static_cast<uint8_t>(title & 0x7F),
          0,
          0};
}

TVmCommand JumpSS_VMGM_Menu(EDvdMenuId menu) {
  return {kJump, 0x06, 0, 0, 0, static_cast<uint8_t>(0x40 | (menu & 0x0F)), 0, 0};
}

TVmCommand JumpSS_VTSM(uint8_t titleSet, uint8_t title, EDvdMenuId menu) {
  return {kJump,
          0x06,
          0,
          static_cast<uint8_t>(title & 0x7F),
          static_cast<uint8_t>(titleSet & 0x7F),
          static_cast<uint8_t>(0x80 | (menu & 0x0F)),
          0,
          0};
}

uint64_t ToUInt64(const TVmCommand& c) {
  uint64_t v = 0;
  for (uint8_t b : c) v = v << 8 | b;
  return v;
}

TVmCommand FromUInt64(uint64_t v) {
  TVmCommand c{};
  for (int i = 7; i >= 0; --i, v >>= 8) c[static_cast<std::size_t>(i)] = static_cast<uint8_t>(v);
  return c;
}
}  // namespace VmCommand
