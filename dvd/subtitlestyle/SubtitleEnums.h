#pragma once
// The enumerations of text styles, published by identifier.

#include <QObject>
#include <cstdint>

namespace fenwix_subtitle {
Q_NAMESPACE

// Anchor of a text block in its frame (the numeric keypad, bottom row first).
enum E_Subtitle_Align {
  STTA_BOTTOM_LEFT,
  STTA_BOTTOM_CENTER,
  STTA_BOTTOM_RIGHT,
  STTA_MIDDLE_LEFT,
  STTA_MIDDLE_CENTER,
  STTA_MIDDLE_RIGHT,
  STTA_TOPLEFT,
  STTA_TOPCENTER,
  STTA_TOPRIGHT
};
Q_ENUM_NS(E_Subtitle_Align)

enum E_Wrap_Style { WS_SMART_EVEN, WS_TOP_WIDER, WS_EOL_WORDWRAP, WS_NO_WORDWRAP, WS_BOTTOM_WIDER };
Q_ENUM_NS(E_Wrap_Style)

enum E_TypeSettingList_Usage { TSU_SUBTITLE, TSU_VIDEO };
Q_ENUM_NS(E_TypeSettingList_Usage)

}  // namespace fenwix_subtitle

using fenwix_subtitle::E_Subtitle_Align;
using fenwix_subtitle::E_TypeSettingList_Usage;
using fenwix_subtitle::E_Wrap_Style;
using enum fenwix_subtitle::E_Subtitle_Align;
using enum fenwix_subtitle::E_Wrap_Style;
using enum fenwix_subtitle::E_TypeSettingList_Usage;

// Legacy SubStation alignment (1-3 bottom, 5-7 top, 9-11 middle) as an anchor; bottom
// centre for any other value.
inline E_Subtitle_Align AlignOfLegacySsa(int64_t ssa) {
  switch (ssa) {
    case 1: return STTA_BOTTOM_LEFT;
    case 2: return STTA_BOTTOM_CENTER;
    case 3: return STTA_BOTTOM_RIGHT;
    case 5: return STTA_TOPLEFT;
    case 6: return STTA_TOPCENTER;
    case 7: return STTA_TOPRIGHT;
    case 9: return STTA_MIDDLE_LEFT;
    case 10: return STTA_MIDDLE_CENTER;
    case 11: return STTA_MIDDLE_RIGHT;
    default: return STTA_BOTTOM_CENTER;
  }
}
