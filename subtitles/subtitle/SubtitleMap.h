#pragma once
// The base of the subtitle bitmaps: owns the tagged text and a copy of the style, builds
// the block tree, breaks it by the style's wrap rule and runs the rendering sequence.
// Descendants measure, lay out and paint.

#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>

#include "subtitles/subtitle/DrawContext.h"
#include "subtitles/subtitle/SrtBloc.h"
#include "dvd/subtitlestyle/TypeSettingEntry.h"

class TSubtitleMap {
 public:
  explicit TSubtitleMap(const TTypeSettingEntry* style = nullptr);
  virtual ~TSubtitleMap() = default;
  TSubtitleMap(const TSubtitleMap&) = delete;
  TSubtitleMap& operator=(const TSubtitleMap&) = delete;

  const TTypeSettingEntry& TypeSettingEntry() const { return *FTypeSettingEntry; }
  // Copies the style into the map's own.
  virtual void SetTypeSettingEntry(const TTypeSettingEntry& style);

  // The tagged lines joined by line breaks; writing replaces them by one line.
  QString Text() const { return FTaggedText.join(u'\n'); }
  void SetText(const QString& value);
  const QStringList& TaggedText() const { return FTaggedText; }
  void SetTaggedText(const QStringList& value);

  const TSplitCharset& SplitCharset() const { return FSplitCharset; }
  void SetSplitCharset(const TSplitCharset& value) { FSplitCharset = value; }

  // Renders when the text or style changed since the last time.
  void Render(bool Clear_bitmap);

  TSrtBloc& Block() const { return *FBlock; }
  int NumberOfColors() const { return FNumberOfColors; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  QRect final_rect;

 protected:
  // Joins the lines by wrap style, builds the tree and breaks it to LineBreak characters.
  virtual void PrepareText();
  virtual void MeasureTree() { MeasureBloc(*FBlock); }
  virtual void MeasureBloc(TSrtBloc& bloc) { bloc.SetSize(0, 0, bloc.fullheight()); }
  virtual void CountColors();
  virtual void Paint(bool Clear_bitmap) = 0;
  virtual void PrepareMetrics() = 0;

  // The break characters of SplitCharset as a string, for the character wrap.
  QString SplitChars() const;

  TSplitCharset FSplitCharset;
  std::unique_ptr<TTypeSettingEntry> FTypeSettingEntry;
  std::unique_ptr<TSrtBloc> FBlock;
  int FNumberOfColors = 1;
  QStringList FTaggedText;
  QStringList FUntaggedText;
  bool FUpdate = true;
  int FWidth = 0, FHeight = 0;
};
