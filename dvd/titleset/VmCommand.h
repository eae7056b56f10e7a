#pragma once
// The 8-byte commands of the DVD-Video virtual machine that program chains and buttons
// carry, in their big-endian byte order. Every command the suite writes is made here.

#include <array>
#include <cstdint>

using TVmCommand = std::array<uint8_t, 8>;

// The menu ids of the system-space jumps (and of a menu chain's entry flag).
enum EDvdMenuId : uint8_t {
  DVDMENU_TITLE = 2,
  DVDMENU_ROOT = 3,
  DVDMENU_SUBPICTURE = 4,
  DVDMENU_AUDIO = 5,
  DVDMENU_ANGLE = 6,
  DVDMENU_CHAPTER = 7
};

namespace VmCommand {
// The system register of the highlighted button.
inline constexpr uint8_t kHighlightedButtonSprm = 8;

// General register reg (0-15) = value.
TVmCommand SetGprm(uint8_t reg, uint16_t value);
// General register reg = system register sprm (8: the highlighted button).
TVmCommand SetGprmFromSprm(uint8_t reg, uint8_t sprm);
// Highlights button (1-36).
TVmCommand SetHighlightButton(uint8_t button);
TVmCommand LinkPGCN(uint16_t pgc);
TVmCommand LinkCN(uint8_t cell);
// A title by its number on the disc (video manager domain).
TVmCommand JumpTT(uint8_t title);
// A title of the current title set, and one of its chapters.
TVmCommand JumpVTS_TT(uint8_t title);
TVmCommand JumpVTS_PTT(uint8_t title, uint16_t chapter);
// A menu of the video manager, by menu id.
TVmCommand JumpSS_VMGM_Menu(EDvdMenuId menu);
// The menu of a title set seen from the video manager.
TVmCommand JumpSS_VTSM(uint8_t titleSet, uint8_t title, EDvdMenuId menu);

uint64_t ToUInt64(const TVmCommand& c);
TVmCommand FromUInt64(uint64_t v);
}  // namespace VmCommand
