#pragma once
// The SubStation Alpha / ASS reader: script info, styles that become text styles and
// streams, and events that become frames; also the headers and blocks of SubStation
// streams carried in Matroska.

#include "subtitles/subtitlefile/SSASection.h"
#include "subtitles/subtitlefile/SrtSubtitleFile.h"

class TSSaSubtitleFile : public TSrtSubtitleFile {
 public:
  TSSaSubtitleFile(TCollection* Collection, TSubtitleFrameList* FrameList);

  static int probe(const QString& FileName, const QString& FileExt, int Probe_Size, const char* Probe_Data);
  E_SubtitleFileFormat GetFormat() const override { return SFF_SSA; }
  QString GetDefault_file_extension() const override { return QStringLiteral("ssa;ass"); }
  bool Load(uint32_t aCodePage) override;
  // Matroska: one frame per event row; events of the same start and style stack.
  bool BuildFrameList(TSubtitleFrameList* list, uint32_t aCodePage) override;

  // Gives the events the Matroska block format when they have none.
  bool define_mkv_styles();
  // A Matroska block line into the frame's text and style.
  bool AddBlock(const QString& Line, TTextSubtitleFrame& frame);

  QString SectionValue(const QString& name, int row) const { return EventsSection.Value(name, row); }
  int64_t SectionValueAsMillisecond(const QString& name, int row) const {
    return EventsSection.ValueAsMillisecond(name, row);
  }
  const TSSASection& Styles() const { return StylesSection; }
  const TSSASection& Events() const { return EventsSection; }
  QString Title() const { return FTitle; }
  int InternalWrapStyle() const { return FInternalWrapStyle; }
  float Timer() const { return FTimer; }

 private:
  enum class TSection { None, Info, Styles, Events, Ignored };
  void ReadInfoLine(const QString& line);
  void MakeStyles();
  void MakeEvents();
  // The style's place in the list, as the frame's stream; -1 past the 8-bit stream range.
  int StyleStream(const QString& style_name);

  TSSASection StylesSection, EventsSection;
  QString FTitle, FOriginalScript, FScriptType;
  bool FNormalCollisions = true;
  bool FLegacyStyles = false;
  int FPlayDepth = 0;
  int FInternalWrapStyle = -1;
  float FTimer = 100;
};
