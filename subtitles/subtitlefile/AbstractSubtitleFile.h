#pragma once
// A subtitle file as a file of the input model. Its reader loads the file (or its memory
// stream, when that holds data) into its own streams and the frame list it was given.

#include <QByteArray>
#include <QString>
#include <memory>

#include "subtitles/subtitlefile/SubPalette.h"
#include "media/model/BaseAvFile.h"
#include "media/model/InputStreams.h"

class TFileCluster;
class TSubtitleFrameList;

enum E_SubtitleFileFormat { SFF_UNKNOWN, SFF_SRT, SFF_SUBIDX, SFF_SSA, SFF_OS };

class TAbstractSubtitleFile : public TBase_av_file {
 public:
  TAbstractSubtitleFile(TCollection* Collection, TSubtitleFrameList* FrameList);
  ~TAbstractSubtitleFile() override;

  // 50 when the file's extension is one item of the default extensions, else 0.
  static int probe(const QString& FileName, const QString& FileExt, int Probe_Size, const char* Probe_Data,
                   const QString& Default_file_extension);

  virtual E_SubtitleFileFormat GetFormat() const { return SFF_UNKNOWN; }
  virtual bool GetText_Format() const { return false; }
  virtual QString GetDefault_file_extension() const { return {}; }
  E_SubtitleFileFormat Format() const { return GetFormat(); }
  bool Text_Format() const { return GetText_Format(); }

  virtual void Clear();
  // The base resets the durations and entry counts and answers false; readers call it first.
  virtual bool Load(uint32_t aCodePage);
  virtual bool AllFileExists() const;
  virtual bool ContainsFile(const QString& name) const;
  // Empties the cluster and adds the file; the number of files.
  virtual int GetFileList(TFileCluster& Cluster) const;
  // Loads again into list.
  virtual bool BuildFrameList(TSubtitleFrameList* list, uint32_t aCodePage);

  TBase_stream* base_stream(int Index) const override;
  int Getbase_stream_count() const override;
  // 100 .. 149: the delay of stream kind - 100 in milliseconds.
  QString GetInfoText(int kind) const override;
  void AssignTo(TPersistent& Dest) const override;

  TSubtitleFrameList* FrameList() const { return FFrameList; }
  Tinput_streams& Streams() const { return *FStreams; }
  void SetStreams(const Tinput_streams& value) { FStreams->Assign(value); }
  bool Have_Palette() const { return FHave_Palette; }
  int Built_Entries() const { return FBuilt_entries; }
  void inc_Built_Entries() { ++FBuilt_entries; }
  int Invalid_Entries() const { return FInvalid_Entries; }
  void inc_Invalid_Entries() { ++FInvalid_Entries; }
  TSub_Palette& Internal_Palette() const { return *Finternal_Palette; }
  QByteArray& Memory_Stream() { return FMemory_Stream; }
  void* Opaque() const { return FOpaque; }
  void SetOpaque(void* value) { FOpaque = value; }
  int PlayResX() const { return FPlayResX; }
  int PlayResY() const { return FPlayResY; }
  // Rescale every style to the new size.
  void SetPlayResX(int value);
  void SetPlayResY(int value);
  QString default_language() const { return fdefault_language; }
  // A two-letter code is kept as its three-letter code.
  void Setdefault_language(const QString& value);
  // An entry was counted, or the memory stream holds data.
  bool Loaded() const;
  int Tot_Entries() const;

 protected:
  // The file's bytes: the memory stream's when it holds data, else the file's; false
  // when the file cannot be read.
  bool ReadSource(QByteArray& data) const;

  TSubtitleFrameList* FFrameList;
  bool FHave_Palette = false;
  int FBuilt_entries = 0;
  int FInvalid_Entries = 0;
  void* FOpaque = nullptr;
  std::unique_ptr<TSub_Palette> Finternal_Palette;
  int FPlayResX = 720;
  int FPlayResY = 576;
  QByteArray FMemory_Stream;
  std::unique_ptr<Tinput_streams> FStreams;
  QString fdefault_language;
};
