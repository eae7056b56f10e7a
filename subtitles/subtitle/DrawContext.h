#pragma once
// The drawing state carried through the block tree while it is measured and drawn; tags
// change it for their own subtree.

#include <QImage>
#include <QString>
#include <bitset>
#include <functional>
#include <memory>
#include <vector>

#include "dvd/subtitlestyle/SubtitleColor.h"
#include "dvd/subtitlestyle/SubtitleFont.h"

class ITextMetrics;

struct TLine {
  int X = 0, Y = 0, Width = 0, Height = 0, FullHeight = 0;
};

// Maps a colour a tag asks for to the colour actually drawn.
using TOnGetColorEvent = std::function<uint32_t(TColor32 new_color)>;

using TSplitCharset = std::bitset<256>;
TSplitCharset MakeSplitCharset(const char* chars);
bool IsSplitChar(const TSplitCharset& set, QChar c);

struct TDrawContext {
  // Measure and draw as the index-colour path does; false: the true-type path.
  bool Bitmap32Mode = false;
  QImage* FrameBuffer = nullptr;      // not owned
  QImage* OffscreenBuffer = nullptr;  // not owned, the frame buffer's size
  TFont Font;
  int X = 0, Y = 0;
  // Shared between copies of a context, as the layout fills it.
  std::shared_ptr<std::vector<TLine>> lines = std::make_shared<std::vector<TLine>>();
  int linescount = 0;
  // -1 while measuring: line breaks then do not move the pen.
  int line = 0;
  TOnGetColorEvent OnGetColor;
  TSplitCharset SplitCharset;
  uint8_t Spacing = 0;
  double Rotation = 0;
  int RotationX = 0, RotationY = 0;
  int ScaleX = 100, ScaleY = 100;
  int AntiAlias = 0;
  // Not owned; the Qt engine when null.
  const ITextMetrics* Metrics = nullptr;

  const ITextMetrics& metrics() const;
};

// No buffers, an empty line table, the default break characters.
void InitDrawContext(TDrawContext& context);
