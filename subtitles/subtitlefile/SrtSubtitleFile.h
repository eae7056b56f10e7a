#pragma once
// The SubRip reader: numbered entries of a fixed-column time line and their text.

#include "subtitles/subtitlefile/AbstractSubtitleFile.h"

class TTextSubtitleFrame;

class TSrtSubtitleFile : public TAbstractSubtitleFile {
 public:
  TSrtSubtitleFile(TCollection* Collection, TSubtitleFrameList* FrameList);

  static int probe(const QString& FileName, const QString& FileExt, int Probe_Size, const char* Probe_Data);
  E_SubtitleFileFormat GetFormat() const override { return SFF_SRT; }
  bool GetText_Format() const override { return true; }
  QString GetDefault_file_extension() const override { return QStringLiteral("srt"); }
  bool Load(uint32_t aCodePage) override;

 protected:
  // The first stream, made when there is none.
  Tinput_stream* FirstStream(bool with_destination);
  // A new subtitle stream of the file's language.
  Tinput_stream* AddTextStream(int32_t id, const QString& style_name);
  // The file's lines, from the memory stream or the file; false when unreadable.
  bool LoadLines(QStringList& lines, uint32_t CodePage) const;
  void RaiseDuration(Tinput_stream* stream, int64_t microseconds);

 private:
  struct TEntry;
  void FinishEntry(TEntry& entry, Tinput_stream* stream);
};

// "h:m:s,ms" (each field digits, minutes and seconds below 60, hours below 24) in
// milliseconds; 0 when it does not read.
int64_t SrtTimeToMs(const QString& text);
