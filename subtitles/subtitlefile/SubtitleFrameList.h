#pragma once
// The timed frames of a subtitle file and their list, walked forward while the media
// layer reads the subtitle stream; each frame becomes one DVD sub-picture packet. Text
// frames are drawn by the subtitle drawing (ISubtitleTextRenderer), installed where a
// program can draw, so that reading subtitle files needs no Qt Gui.

#include <QString>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "media/ff/AvEntries.h"

class QImage;
class TAbstractSubtitleFile;
class TSub_Palette;
class TTypeSettingEntry;
struct TAVSubtitle;

class TAbstractSubtitleFrame {
 public:
  explicit TAbstractSubtitleFrame(TAbstractSubtitleFile* parent = nullptr) : FParent(parent) {}
  virtual ~TAbstractSubtitleFrame() = default;
  TAbstractSubtitleFrame(const TAbstractSubtitleFrame&) = delete;
  TAbstractSubtitleFrame& operator=(const TAbstractSubtitleFrame&) = delete;

  // Fills Pkt with the frame's sub-picture unit for a PAL (Pal) or NTSC picture in the
  // palette P (colours it lacks are added), painting it into Bmp when given; the packet
  // size, 0 when not supported or there is nothing to show.
  virtual int RenderDVD(AVPacket* Pkt, bool Pal, QImage* Bmp, TSub_Palette& P);
  virtual int RenderAVRECT(TAVSubtitle& Avs);
  // The frame's text; false when it has none.
  virtual bool RenderText(QString& Text) const;

  TAbstractSubtitleFile* Parent() const { return FParent; }
  // The parent's style of the frame's style name (else its default); null without parent.
  TTypeSettingEntry* TypeSetting() const;

  QString FStyle;
  int64_t FromMs = 0;
  int64_t DurationMs = 0;
  bool ForceDisplay = false;
  uint8_t Source_Index = 0;

 protected:
  TAbstractSubtitleFile* FParent;
};

// A text frame: its text with the tags, and the frames of the same start and style
// stacked on it.
class TTextSubtitleFrame : public TAbstractSubtitleFrame {
 public:
  using TAbstractSubtitleFrame::TAbstractSubtitleFrame;
  // The text and the stacked texts drawn over it at 720 x 576 (Pal) or 720 x 480, by the
  // installed renderer.
  int RenderDVD(AVPacket* Pkt, bool Pal, QImage* Bmp, TSub_Palette& P) override;
  // At the style's render resolution; 1 when Avs holds the rectangle, else 0 with Avs freed.
  int RenderAVRECT(TAVSubtitle& Avs) override;
  bool RenderText(QString& Text) const override;
  QString& SB() { return FSb; }
  const QString& SB() const { return FSb; }
  TTextSubtitleFrame* stacked_frame() const { return Fstacked_frame.get(); }
  void Setstacked_frame(std::unique_ptr<TTextSubtitleFrame> frame) { Fstacked_frame = std::move(frame); }

 private:
  QString FSb;
  std::unique_ptr<TTextSubtitleFrame> Fstacked_frame;
};

// What draws text frames into sub-picture units and bitmap subtitles, and saves a
// frame's picture.
class ISubtitleTextRenderer {
 public:
  virtual ~ISubtitleTextRenderer() = default;
  virtual int RenderDVD(TTextSubtitleFrame& Frame, AVPacket* Pkt, bool Pal, QImage* Bmp, TSub_Palette& P) const = 0;
  virtual int RenderAVRECT(TTextSubtitleFrame& Frame, TAVSubtitle& Avs) const = 0;
  // Frame's RenderDVD with a bitmap, which is saved as PNG at fileName(Pkt) when the
  // frame drew one; the packet size.
  virtual int RenderDVDWithDump(TAbstractSubtitleFrame& Frame, AVPacket* Pkt, bool Pal, TSub_Palette& P,
                                const std::function<QString(const AVPacket&)>& fileName) const = 0;
};
// Null until one is installed; text frames then give no packet and no rectangle.
const ISubtitleTextRenderer* SubtitleTextRenderer();
void SetSubtitleTextRenderer(const ISubtitleTextRenderer* renderer);

// The folder PNG copies of rendered frames go to; empty: none are made.
QString SttDumpFolder();
void SetSttDumpFolder(const QString& folder);
// Reads "SttDump" of the user's registry into the dump folder.
void LoadSttDumpFolder();
// "stream%d_Frame%d_PTS%d.png".
QString SttDumpFileName(int stream_index, int frame_index, int64_t pts_ms);

class TSubtitleFrameList {
 public:
  int Count() const { return static_cast<int>(FFrames.size()); }
  // Null outside 0 .. Count - 1.
  TAbstractSubtitleFrame* Items(int Index) const;
  TAbstractSubtitleFrame* Add(std::unique_ptr<TAbstractSubtitleFrame> Frame);
  // Binary search on (FromMs, source_index) of a list in that order: the equal frame's
  // place, else the insertion point.
  bool Find(uint8_t source_index, int& Index, int64_t FromMs) const;
  // Inserts in (FromMs, Source_Index) order. A frame of a stream that already has one at
  // that start is dropped and counted invalid in its file; added tells which.
  int SortAdd(std::unique_ptr<TAbstractSubtitleFrame> Frame, bool* added = nullptr);
  // By the file's queue position, then start, then stream.
  void Sort();
  // Sorts and makes the first frame current.
  void Init();

  bool have_remaining_frame() const { return FCurrent < Count(); }
  TAbstractSubtitleFrame* current_frame() const { return Items(FCurrent); }
  int current_frame_index() const { return FCurrent; }
  void Setcurrent_frame_index(int value) { FCurrent = std::clamp(value, 0, std::max(Count() - 1, 0)); }
  // Start of the current frame in microseconds; INT64_MAX when none is left.
  int64_t next_stt_pts() const;
  void next_frame();
  // The current frame's packet, then the next frame becomes current; the packet size.
  int build_avpacket(AVPacket* Pkt, bool Pal, TSub_Palette& P);

 private:
  std::vector<std::unique_ptr<TAbstractSubtitleFrame>> FFrames;
  int FCurrent = 0;
};
