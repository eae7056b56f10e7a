#pragma once
// The VobSub reader: the .idx settings, palette, languages and timestamps, and the
// sub-picture units of the .sub file's program-stream packs. A memory stream of exactly
// 64 bytes is a raw DVD palette.

#include <QFile>
#include <array>

#include "subtitles/subtitlefile/AbstractSubtitleFile.h"

class TSubIdxSubtitleFrame;

class TSubIdxSubtitleFile : public TAbstractSubtitleFile {
 public:
  TSubIdxSubtitleFile(TCollection* Collection, TSubtitleFrameList* FrameList);

  static int probe(const QString& FileName, const QString& FileExt, int Probe_Size, const char* Probe_Data);
  E_SubtitleFileFormat GetFormat() const override { return SFF_SUBIDX; }
  QString GetDefault_file_extension() const override { return QStringLiteral("sub;idx"); }
  void Clear() override;
  bool Load(uint32_t aCodePage) override;
  bool AllFileExists() const override;
  bool ContainsFile(const QString& name) const override;
  int GetFileList(TFileCluster& Cluster) const override;

  QString SubName() const;
  QString IdxName() const;
  int Alpha() const { return FAlpha; }
  bool Smooth() const { return FSmooth; }
  int FadeInMs() const { return FFadeInMs; }
  int FadeOutMs() const { return FFadeOutMs; }
  int64_t Time_Offset_Ms() const { return FTime_Offset_Ms; }
  bool Forced_Subs() const { return FForced_Subs; }
  bool Custom_Colors() const { return FCustom_Colors; }
  const std::array<uint8_t, 4>& Transport_idx() const { return FTransport_idx; }
  const std::array<TRGBA, 4>& Colors() const { return FColors; }
  const std::array<TRGBA, 16>& Int_RGB() const { return FInt_RGB; }
  int LangIdx() const { return FLangIdx; }
  int ScaleX() const { return FScaleX; }
  int ScaleY() const { return FScaleY; }
  int OriginX() const { return FOriginX; }
  int OriginY() const { return FOriginY; }

 private:
  bool LoadRawIdxPalette();
  void ParseIdxLine(const QString& line);
  void AddLanguage(const QString& value);
  void AddTimestamp(const QString& value);
  // Reads the frame's unit from the .sub packs of its substream; false when incomplete.
  bool ReadSubPacket(TSubIdxSubtitleFrame& frame);

  int FScaleX = 0, FScaleY = 0, FOriginX = 0, FOriginY = 0;
  int FAlpha = 255;
  bool FSmooth = true;
  int FFadeInMs = 50, FFadeOutMs = 50;
  int64_t FTime_Offset_Ms = 0;
  bool FForced_Subs = false;
  std::array<TRGBA, 16> FInt_RGB{};
  bool FCustom_Colors = false;
  std::array<uint8_t, 4> FTransport_idx{};
  std::array<TRGBA, 4> FColors{};
  int FLangIdx = 0;
  Tinput_stream* FCurrent_Stream = nullptr;
  QFile SubH;
};

// "h:m:s:ms" (the milliseconds end at "," or the end) in milliseconds, else the text as
// a decimal number; -1 when neither reads.
int64_t ParseIdxTime(const QString& text);
