/*
 * Turns timed subtitle frames into DVD sub-picture packets or libav subtitle rectangles. The list
 * owns the frames and keeps a cursor: Init sorts and rewinds, next_stt_pts tells when the current
 * frame starts, and build_avpacket renders that frame and moves on. A text frame looks up its
 * style, lays its lines out in a subtitle map and encodes the result. An optional dump folder,
 * shared by all lists behind a mutex, makes build_avpacket save each drawn picture as a PNG.
 */
#include "dvd/subtitle/SubtitleFrameList.h"

#include <QDir>
#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

#include "dvd/subtitle/AbstractSubtitleFile.h"
#include "dvd/subtitle/AvSubtitleMap.h"
#include "dvd/subtitle/DrawAvSubtitle.h"
#include "dvd/subtitle/SPUH.h"
#include "dvd/subtitle/TypeSettingList.h"
#include "foundation/system/FileHelpers.h"
#include "media/ff/AvPackets.h"
#include "media/ff/AvLibraries.h"
#include "media/ff/AvSubtitle.h"
#include "platform/registry/Registry.h"

namespace {

std::mutex g_dump_lock;
QString g_dump_folder;

auto Key(const TAbstractSubtitleFrame& f) { return std::pair(f.FromMs, f.Source_Index); }

// A frame's text as the map's lines: a last line break ends the last line.
QStringList LinesOf(const QString& text) {
  // "a\r\nb\n" gives "a" and "b". An empty text still gives one empty line, because the last
  // remaining line is not removed.
  QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
  if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace

int TAbstractSubtitleFrame::RenderDVD(AVPacket*, bool, QImage*, TSub_Palette&) { return 0; }

int TAbstractSubtitleFrame::RenderAVRECT(TAVSubtitle&) { return 0; }

bool TAbstractSubtitleFrame::RenderText(QString&) const { return false; }

TTypeSettingEntry* TAbstractSubtitleFrame::TypeSetting() const {
  return FParent ? FParent->TypeSettings().GetUsedSetting(FStyle) : nullptr;
}

// Returns the unit's size in bytes, or 0 when nothing was built, in which case the packet's times
// are not set here.
int TTextSubtitleFrame::RenderDVD(AVPacket* Pkt, bool Pal, QImage* Bmp, TSub_Palette& P) {
  const TTypeSettingEntry* style = TypeSetting();
  if (!Pkt || !style) return 0;
  TAvSubtitleMap map(style);
  bool first = true;
  for (const TTextSubtitleFrame* frame = this; frame; frame = frame->stacked_frame()) {
    // The stacked frames share one packet, so it lasts as long as the longest: 2000 ms and 3000 ms
    // give 3000. The result stays in this frame's DurationMs.
    DurationMs = std::max(DurationMs, frame->DurationMs);
    map.SetTaggedText(LinesOf(frame->SB()));
    map.Render(first);
    first = false;
  }
  TAVSubtitle avs;
  // Cleared up front because FreeAvSubtitle below also runs when the build fails.
  ClearAvSubtitle(avs);
  int size = 0;
  if (map.Build_AvSubtitle(avs, 720, Pal ? 576 : 480)) {
    avs.format = 0;
    avs.start_display_time = 0;
    avs.end_display_time = static_cast<uint32_t>(std::clamp<int64_t>(DurationMs, 0, UINT32_MAX));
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
        size > 0 ? static_cast<uint8_t*>(Avutil().av_mallocz(static_cast<size_t>(size) + AV_INPUT_BUFFER_PADDING_SIZE))
                 : nullptr;
    // The bytes are copied since unit, a local, is gone before the caller reads the packet.
    if (data) std::memcpy(data, unit.Data(), static_cast<size_t>(size));
    InitAvPacket(Pkt);
    if (!data || !AdoptAvPacketData(Pkt, data, size)) size = 0;
  }
  FreeAvSubtitle(avs);
  if (size == 0) return 0;
  // Milliseconds to the 90 kHz clock: a start of 1000 ms becomes 90000.
  Pkt->pts = Pkt->dts = FromMs * 90;
  Pkt->duration = DurationMs * 90;
  Pkt->stream_index = Source_Index;
  Pkt->flags = AV_PKT_FLAG_KEY;
  if (FParent) FParent->inc_Built_Entries();
  return size;
}

// Renders this frame's own text without the frames stacked on it, at the style's resolution rather
// than a DVD picture size. On failure Avs is freed here.
int TTextSubtitleFrame::RenderAVRECT(TAVSubtitle& Avs) {
  const TTypeSettingEntry* style = TypeSetting();
  if (!style) return 0;
  TAvSubtitleMap map(style);
  map.SetTaggedText(LinesOf(FSb));
  map.Render(true);
  const bool built = map.Build_AvSubtitle(Avs, style->RenderResX(), style->RenderResY());
  if (!built) FreeAvSubtitle(Avs);
  if (FParent) FParent->inc_Built_Entries();
  return built ? 1 : 0;
}

bool TTextSubtitleFrame::RenderText(QString& Text) const {
  Text = FSb;
  return true;
}

QString SttDumpFolder() {
  std::lock_guard lock(g_dump_lock);
  return g_dump_folder;
}

void SetSttDumpFolder(const QString& folder) {
  std::lock_guard lock(g_dump_lock);
  g_dump_folder = folder;
}

// Leaves the folder as it was when the key or the value is missing.
void LoadSttDumpFolder() {
  fenwix::platform::Registry reg(fenwix::platform::HKEY_CURRENT_USER);
  if (reg.OpenKeyReadOnly(QStringLiteral("\\SOFTWARE\\Qel\\HobrintoDVD\\4.0")) &&
      reg.ValueExists(QStringLiteral("SttDump")))
    SetSttDumpFolder(reg.ReadString(QStringLiteral("SttDump")));
}

QString SttDumpFileName(int stream_index, int frame_index, int64_t pts_ms) {
  return QStringLiteral("stream%1_Frame%2_PTS%3.png").arg(stream_index).arg(frame_index).arg(pts_ms);
}

TAbstractSubtitleFrame* TSubtitleFrameList::Items(int Index) const {
  return Index >= 0 && Index < Count() ? FFrames[static_cast<size_t>(Index)].get() : nullptr;
}

TAbstractSubtitleFrame* TSubtitleFrameList::Add(std::unique_ptr<TAbstractSubtitleFrame> Frame) {
  FFrames.push_back(std::move(Frame));
  return FFrames.back().get();
}

// Binary search that needs the frames ordered by start, then source index. Sort puts the queue
// position first, so the two orders are sure to agree only while all frames share one. When
// nothing matches, Index is the place to insert at.
bool TSubtitleFrameList::Find(uint8_t source_index, int& Index, int64_t FromMs) const {
  const auto key = std::pair(FromMs, source_index);
  const auto it =
      std::lower_bound(FFrames.begin(), FFrames.end(), key, [](const auto& f, const auto& k) { return Key(*f) < k; });
  Index = static_cast<int>(it - FFrames.begin());
  return it != FFrames.end() && Key(**it) == key;
}

// With starts 1000 and 5000 of one source, a frame at 3000 goes in at index 1. A second frame at
// 5000 is dropped and counted as invalid on its parent, and the index of the one already there is
// returned. Frame must not be null.
int TSubtitleFrameList::SortAdd(std::unique_ptr<TAbstractSubtitleFrame> Frame, bool* added) {
  int index = 0;
  if (Find(Frame->Source_Index, index, Frame->FromMs)) {
    if (Frame->Parent()) Frame->Parent()->inc_Invalid_Entries();
    if (added) *added = false;
    return index;
  }
  FFrames.insert(FFrames.begin() + index, std::move(Frame));
  if (added) *added = true;
  return index;
}

void TSubtitleFrameList::Sort() {
  // Frames without a parent sort as queue position 0. Being stable, the sort keeps equal frames in
  // the order they were added.
  std::stable_sort(FFrames.begin(), FFrames.end(), [](const auto& a, const auto& b) {
    const int qa = a->Parent() ? a->Parent()->Queue_Pos() : 0;
    const int qb = b->Parent() ? b->Parent()->Queue_Pos() : 0;
    return std::tuple(qa, a->FromMs, a->Source_Index) < std::tuple(qb, b->FromMs, b->Source_Index);
  });
}

void TSubtitleFrameList::Init() {
  Sort();
  FCurrent = 0;
}

int64_t TSubtitleFrameList::next_stt_pts() const {
  const TAbstractSubtitleFrame* frame = current_frame();
  if (!frame) return std::numeric_limits<int64_t>::max();
  // Saturating: a start that far out is never reached anyway.
  constexpr int64_t limit = std::numeric_limits<int64_t>::max() / 1000;
  // Clamped before the multiplication, which would otherwise overflow a signed integer.
  return std::clamp(frame->FromMs, -limit, limit) * 1000;
}

void TSubtitleFrameList::next_frame() {
  if (FCurrent < Count()) ++FCurrent;
}

int TSubtitleFrameList::build_avpacket(AVPacket* Pkt, bool Pal, TSub_Palette& P) {
  TAbstractSubtitleFrame* frame = current_frame();
  if (!frame || !Pkt) return 0;
  const QString folder = SttDumpFolder();
  QImage dump;
  const int size = frame->RenderDVD(Pkt, Pal, folder.isEmpty() ? nullptr : &dump, P);
  // Advances even when rendering gave 0, so a caller's loop cannot stick on a frame that yields no
  // packet. The dump name below therefore counts frames from 1.
  next_frame();
  if (!dump.isNull() && ForceWritableDirectory(folder))
    dump.save(QDir(folder).filePath(SttDumpFileName(Pkt->stream_index, FCurrent, Pkt->pts / 90)), "PNG");
  return size;
}
