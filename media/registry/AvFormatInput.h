#pragma once
// A media file opened by an FFmpeg demuxer that reads through the suite's file
// stream. Companion files the demuxer asks for are served read-only, and only from
// the main file's own folder: names taken from file content (references, playlists)
// cannot reach anything else.
//
// An own demuxer of the registry reads the same stream instead: its streams are laid
// out in a context of their own (no FFmpeg demuxer behind it), and ReadFrame and
// SeekFrame go to it. A file it hands back goes to FFmpeg's demuxer the record names.

#include <QString>
#include <memory>

#include "foundation/streams/Stream.h"
#include "media/ff/AvEntries.h"

class ByteReader;
class IDemuxer;
class TAvStreamIO;
struct TAvComponent;

class TAvFormatInput {
 public:
  // Opens path (with fmt, or FFmpeg's probing when null) and reads the stream
  // information. EMediaUnavailable without FFmpeg; EQelIoError when the file cannot be
  // opened; EQelBadInput when no demuxer takes it.
  explicit TAvFormatInput(const QString& path, const AVInputFormat* fmt = nullptr);
  // The same over a stream already open (the member files of a cluster read as one);
  // name is what the demuxer sees as the file's name, folder where companions may lie.
  TAvFormatInput(std::unique_ptr<TStream> stream, const QString& name, const QString& folder, const AVInputFormat* fmt);
  // The same read by an own demuxer (own.make_demuxer); EQelBadInput when its header fails.
  TAvFormatInput(std::unique_ptr<TStream> stream, const QString& name, const QString& folder, const TAvComponent& own);
  ~TAvFormatInput();
  TAvFormatInput(const TAvFormatInput&) = delete;
  TAvFormatInput& operator=(const TAvFormatInput&) = delete;

  AVFormatContext* Context() const { return FContext; }
  // Whether an own demuxer reads the file (false after it handed the file to FFmpeg).
  bool OwnDemuxer() const { return FDemuxer != nullptr; }

  // av_read_frame and av_seek_frame, or the own demuxer's read_packet and read_seek.
  int ReadFrame(AVPacket* packet);
  int SeekFrame(int stream, int64_t timestamp, int flags);
  // The byte position the reading has reached.
  int64_t Position() const;

  // AVFormatContext.io_open/io_close2: a read-only open of a file beside the main one.
  static int OpenCompanion(AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary** options);
  static int CloseCompanion(AVFormatContext* s, AVIOContext* pb);

 private:
  void Open(const QString& name, const AVInputFormat* fmt);
  void OpenOwn(const QString& name, const TAvComponent& own);
  void CloseOwn();

  QString FFolder;
  std::unique_ptr<TAvStreamIO> FIO;
  AVFormatContext* FContext = nullptr;
  std::unique_ptr<ByteReader> FReader;
  const TAvComponent* FOwn = nullptr;
  std::unique_ptr<IDemuxer> FDemuxer;
};
