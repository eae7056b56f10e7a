#include "subtitles/subtitlefile/SubtitleFrameList.h"

#include <QDir>
#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>

#include "subtitles/subtitlefile/AbstractSubtitleFile.h"
#include "dvd/subtitlestyle/TypeSettingList.h"
#include "foundation/system/FileHelpers.h"
#include "platform/registry/Registry.h"

namespace {

std::atomic<const ISubtitleTextRenderer*> g_text_renderer{nullptr};
std::mutex g_dump_lock;
QString g_dump_folder;

auto Key(const TAbstractSubtitleFrame& f) { return std::pair(f.FromMs, f.Source_Index); }

}  // namespace

int TAbstractSubtitleFrame::RenderDVD(AVPacket*, bool, QImage*, TSub_Palette&) { return 0; }

int TAbstractSubtitleFrame::RenderAVRECT(TAVSubtitle&) { return 0; }

bool TAbstractSubtitleFrame::RenderText(QString&) const { return false; }

TTypeSettingEntry* TAbstractSubtitleFrame::TypeSetting() const {
  return FParent ? FParent->TypeSettings().GetUsedSetting(FStyle) : nullptr;
}

int TTextSubtitleFrame::RenderDVD(AVPacket* Pkt, bool Pal, QImage* Bmp, TSub_Palette& P) {
  const ISubtitleTextRenderer* renderer = SubtitleTextRenderer();
  return renderer ? renderer->RenderDVD(*this, Pkt, Pal, Bmp, P) : 0;
}

int TTextSubtitleFrame::RenderAVRECT(TAVSubtitle& Avs) {
  const ISubtitleTextRenderer* renderer = SubtitleTextRenderer();
  return renderer ? renderer->RenderAVRECT(*this, Avs) : 0;
}

bool TTextSubtitleFrame::RenderText(QString& Text) const {
  Text = FSb;
  return true;
}

const ISubtitleTextRenderer* SubtitleTextRenderer() { return g_text_renderer.load(); }

void SetSubtitleTextRenderer(const ISubtitleTextRenderer* renderer) { g_text_renderer.store(renderer); }

QString SttDumpFolder() {
  std::lock_guard lock(g_dump_lock);
  return g_dump_folder;
}

void SetSttDumpFolder(const QString& folder) {
  std::lock_guard lock(g_dump_lock);
  g_dump_folder = folder;
}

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

bool TSubtitleFrameList::Find(uint8_t source_index, int& Index, int64_t FromMs) const {
  const auto key = std::pair(FromMs, source_index);
  const auto it =
      std::lower_bound(FFrames.begin(), FFrames.end(), key, [](const auto& f, const auto& k) { return Key(*f) < k; });
  Index = static_cast<int>(it - FFrames.begin());
  return it != FFrames.end() && Key(**it) == key;
}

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
  return std::clamp(frame->FromMs, -limit, limit) * 1000;
}

void TSubtitleFrameList::next_frame() {
  if (FCurrent < Count()) ++FCurrent;
}

int TSubtitleFrameList::build_avpacket(AVPacket* Pkt, bool Pal, TSub_Palette& P) {
  TAbstractSubtitleFrame* frame = current_frame();
  if (!frame || !Pkt) return 0;
  const QString folder = SttDumpFolder();
  const ISubtitleTextRenderer* renderer = SubtitleTextRenderer();
  // The dump is named after the frame that follows, as the list stands once it moved on.
  const int next = FCurrent + 1;
  const int size =
      folder.isEmpty() || !renderer
          ? frame->RenderDVD(Pkt, Pal, nullptr, P)
          : renderer->RenderDVDWithDump(*frame, Pkt, Pal, P, [&](const AVPacket& packet) {
              return ForceWritableDirectory(folder)
                         ? QDir(folder).filePath(SttDumpFileName(packet.stream_index, next, packet.pts / 90))
                         : QString();
            });
  next_frame();
  return size;
}
