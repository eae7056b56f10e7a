#pragma once
// The frame-numbered reader: lines "{start}{end}text", frames counted at 25 per second
// until a "{1}{1}rate" line sets the rate.

#include "subtitles/subtitlefile/SrtSubtitleFile.h"

class TOpenSubtitleFile : public TSrtSubtitleFile {
 public:
  TOpenSubtitleFile(TCollection* Collection, TSubtitleFrameList* FrameList);

  static int probe(const QString& FileName, const QString& FileExt, int Probe_Size, const char* Probe_Data);
  E_SubtitleFileFormat GetFormat() const override { return SFF_OS; }
  QString GetDefault_file_extension() const override { return QStringLiteral("sub"); }
  bool Load(uint32_t aCodePage) override;
};

// "{S}{E}" at the start of a line (blanks anywhere): S above 0, E at least S, p the
// position (0-based) after the second "}".
bool ParseFrameNumberLine(const QString& line, int64_t& S, int64_t& E, qsizetype& p);
