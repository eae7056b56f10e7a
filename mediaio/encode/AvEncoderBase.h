#pragma once
// Turns pictures and audio that the caller supplies through events into one output
// file: the muxer comes from the file's extension (or SetOutputFormat), one encoder per
// output stream, frames pulled in time-stamp order, delayed frames flushed, then the
// trailer. One object serves one encode; encode runs on the calling thread.

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/streams/FileCluster.h"
#include "mediaio/encode/EncoderEvents.h"
#include "mediaio/encode/FFmpegOutputStreams.h"
#include "media/model/ModelCollection.h"

class TAvStreamIO;

class TAvEncoderBase : public TPersistent {
 public:
  TAvEncoderBase();
  ~TAvEncoderBase() override;
  TAvEncoderBase(const TAvEncoderBase&) = delete;
  TAvEncoderBase& operator=(const TAvEncoderBase&) = delete;

  // The whole encode. True when the header and trailer were written, no frame failed
  // and no cancel was requested.
  bool encode();
  // From any thread: true when an encode runs and no cancel was pending.
  bool RequestCancel(bool wait = false);
  bool cancel_requested() const { return Fcancel_request.load() == 1; }

  // Picks the muxer by FFmpeg name ("dvd", "mp3"...; "VUV_Muxer" as FindAvOutputFormat
  // knows it) in place of the extension's choice; false when FFmpeg has none.
  bool SetOutputFormat(const QString& name);

  TFileCluster& OutputFileCluster() { return FOutputFileCluster; }
  // The folder and name of the first output file; empty without one.
  QString file_name() const;
  // Makes the output a single-file cluster of that name.
  void Setfile_name(const QString& value);
  TFFmpegOutputStreams& streams() { return *Fstreams; }
  double duration() const { return Fduration; }
  virtual void Setduration(double value) { Fduration = value; }
  QStringList Metadata;  // name=value lines

  TV3EncNotifyEvent OnEncodingStart;
  TV3EncNotifyEvent OnEncodingInitialized;
  TV3EncNotifyEvent OnLastFrameGenerated;
  TV3EncNotifyEvent OnEncodingEnd;
  TV3EncNotifyEvent OnEncodingCancelled;
  TV3EncPictureEvent OnPicture;
  TV3EncAudioEvent OnAudio;
  TV3EncChapterEvent OnChapter;
  TV3EncProgressEvent OnProgress;

  bool encoding() const { return Fencoding; }
  int64_t total_frame() const { return Ftotal_frame; }
  int64_t current_frame() const { return Fcurrent_frame; }
  int64_t StartEncodingTicks() const { return FStartEncodingTicks; }
  int64_t EndEncodingTicks() const { return FEndEncodingTicks; }

  // The muxer's context while an encode runs; the streams add themselves to it.
  AVFormatContext* format_context() const { return Fformat_context; }

 protected:
  // For encoders whose streams are a class derived from TFFmpegOutputStream.
  explicit TAvEncoderBase(TFFmpegOutputStreams::TypedFactory StreamClass);

  virtual bool OpenOutputContext();
  bool OpenStreams();
  bool OpenOutputIO();
  virtual bool SetMuxingParameters();

  const AVOutputFormat* Foutput_format = nullptr;
  AVFormatContext* Fformat_context = nullptr;

 private:
  bool RunLoop();
  bool WriteTrailer();
  void CloseEncoders();
  void CloseFormatContext();

  TFileCluster FOutputFileCluster;
  std::unique_ptr<TFFmpegOutputStreams> Fstreams;
  std::unique_ptr<TAvStreamIO> Fio;
  double Fduration = 0;
  std::atomic<int> Fcancel_request = 0;
  std::atomic<bool> Fencoding = false;
  int64_t Ftotal_frame = 0;
  int64_t Fcurrent_frame = 0;
  int64_t FStartEncodingTicks = 0;
  int64_t FEndEncodingTicks = 0;
};
