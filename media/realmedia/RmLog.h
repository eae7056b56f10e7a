#pragma once
// What the RealMedia reader's files share: four-character codes written as text, and its
// lines in FFmpeg's log at FFmpeg's levels.

#include <QString>
#include <cstdint>

#include "media/fourcc/FourCC.h"

constexpr uint32_t RmTag(const char (&s)[5]) { return MakeFourCC(s[0], s[1], s[2], s[3]); }
void RmLog(int level, const QString& text);
