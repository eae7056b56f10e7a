/*
 * Draws text subtitle frames through a subtitle map and hands the result on, either as a DVD
 * sub-picture packet or as a bitmap-subtitle record. On the DVD path the text is split into lines,
 * the map paints them, the painted map becomes a TAVSubtitle, TSPUH codes that as a unit, and the
 * unit's bytes are copied into the caller's packet. The record path stops at the TAVSubtitle. The
 * dump variant goes through the frame's own RenderDVD and saves the picture it gets back. The
 * renderer has no effect until InstallSubtitleTextDrawing registers the one shared object.
 */
#include "subtitles/subtitle/TextFrameDrawing.h"

#include <QImage>
#include <algorithm>
#include <cstring>

#include "subtitles/subtitle/AvSubtitleMap.h"
#include "subtitles/subtitle/DrawAvSubtitle.h"
#include "subtitles/subtitle/SPUH.h"
#include "subtitles/subtitlefile/AbstractSubtitleFile.h"
#include "subtitles/subtitlefile/SubtitleFrameList.h"
#include "dvd/subtitlestyle/TypeSettingEntry.h"
#include "media/ff/AvLibraries.h"
#include "media/ff/AvPackets.h"
#include "media/ff/AvSubtitle.h"

namespace {

// A frame's text as the map's lines: a last line break ends the last line.
QStringList LinesOf(const QString& text) {
  // "a\r\nb\r\n" splits into "a", "b" and an empty string, which is dropped. An empty text gives
  // one empty line, and the size test keeps it, so the list is never empty.
  QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
  if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

class TTextFrameDrawing final : public ISubtitleTextRenderer {
 public:
  // The text and the stacked texts drawn over it at 720 x 576 (Pal) or 720 x 480.
  int RenderDVD(TTextSubtitleFrame& Frame, AVPacket* Pkt, bool Pal, QImage* Bmp, TSub_Palette& P) const override {
    const TTypeSettingEntry* style = Frame.TypeSetting();
    if (!Pkt || !style) return 0;
    TAvSubtitleMap map(style);
    bool first = true;
    for (const TTextSubtitleFrame* frame = &Frame; frame; frame = frame->stacked_frame()) {
      // The unit is shown as long as the longest text of the stack, and the new duration stays in
      // Frame after the call.
      Frame.DurationMs = std::max(Frame.DurationMs, frame->DurationMs);
      map.SetTaggedText(LinesOf(frame->SB()));
      // Only the first text clears the bitmap; clearing again would wipe the texts below.
      map.Render(first);
      first = false;
    }
    TAVSubtitle avs;
    // FreeAvSubtitle runs even when the build fails, so the record needs defined contents first.
    ClearAvSubtitle(avs);
    int size = 0;
    if (map.Build_AvSubtitle(avs, 720, Pal ? 576 : 480)) {
      avs.format = 0;
      avs.start_display_time = 0;
      avs.end_display_time = static_cast<uint32_t>(std::clamp<int64_t>(Frame.DurationMs, 0, UINT32_MAX));
      avs.ForceDisplay = false;
      avs.Pal = Pal;
      TSPUH unit;
      size = unit.BuildFromAvSubtitle(avs, &P);
      if (Bmp) {
        QRect bounds;
        DrawAvSubtitleToBitmap(avs, *Bmp, bounds);
      }
      // The packet's buffer needs FFmpeg's padding behind the unit.
      uint8_t* data =
          size > 0
              ? static_cast<uint8_t*>(Avutil().av_mallocz(static_cast<size_t>(size) + AV_INPUT_BUFFER_PADDING_SIZE))
              : nullptr;
      if (data) std::memcpy(data, unit.Data(), static_cast<size_t>(size));
      InitAvPacket(Pkt);
      if (!data || !AdoptAvPacketData(Pkt, data, size)) size = 0;
    }
    FreeAvSubtitle(avs);
    if (size == 0) return 0;
    // Milliseconds to the 90 kHz clock: 1500 ms gives 135000.
    Pkt->pts = Pkt->dts = Frame.FromMs * 90;
    Pkt->duration = Frame.DurationMs * 90;
    Pkt->stream_index = Frame.Source_Index;
    Pkt->flags = AV_PKT_FLAG_KEY;
    if (Frame.Parent()) Frame.Parent()->inc_Built_Entries();
    return size;
  }

  // At the style's render resolution; 1 when Avs holds the rectangle, else 0 with Avs freed.
  int RenderAVRECT(TTextSubtitleFrame& Frame, TAVSubtitle& Avs) const override {
    const TTypeSettingEntry* style = Frame.TypeSetting();
    if (!style) return 0;
    TAvSubtitleMap map(style);
    map.SetTaggedText(LinesOf(Frame.SB()));
    map.Render(true);
    const bool built = map.Build_AvSubtitle(Avs, style->RenderResX(), style->RenderResY());
    if (!built) FreeAvSubtitle(Avs);
    if (Frame.Parent()) Frame.Parent()->inc_Built_Entries();
    return built ? 1 : 0;
  }

  int RenderDVDWithDump(TAbstractSubtitleFrame& Frame, AVPacket* Pkt, bool Pal, TSub_Palette& P,
                        const std::function<QString(const AVPacket&)>& fileName) const override {
    QImage dump;
    const int size = Frame.RenderDVD(Pkt, Pal, &dump, P);
    // The image stays null when nothing was drawn, and then no name is asked for.
    if (!dump.isNull()) {
      const QString path = fileName(*Pkt);
      if (!path.isEmpty()) dump.save(path, "PNG");
    }
    return size;
  }
};

// The renderer has no fields, so one object serves all frames; its static lifetime keeps the
// registered address valid.
const TTextFrameDrawing g_drawing;

}  // namespace

void InstallSubtitleTextDrawing() { SetSubtitleTextRenderer(&g_drawing); }
