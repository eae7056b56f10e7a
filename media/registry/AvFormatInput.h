#pragma once
// A media file opened by an FFmpeg demuxer that reads through the suite's file
// stream. Companion files the demuxer asks for are served read-only, and only from
// the main file's own folder: names taken from file content (references, playlists)
// cannot reach anything else.

#include <QString>
#include <memory>

#include "foundation/streams/Stream.h"
#include "media/ff/AvEntries.h"

class TAvStreamIO;

class TAvFormatInput {
 public:
  // Opens path (with fmt, or FFmpeg's probing when null) and reads the stream
  // information. EMediaUnavailable without FFmpeg; EQelIoError when the file cannot be
  // opened; EQelBadInput when no demuxer takes it.
  explicit TAvFormatInput(const QString& path, const AVInputFormat* fmt = nullptr);
  // The same over a stream already open (the member files of a cluster read as one);
  // name is what the demuxer sees as the file's name, folder where companions may lie.
  TAvFormatInput(std::unique_ptr<TStream> stream, const QString& name, const QString& folder, const AVInputFormat* fmt);
  ~TAvFormatInput();
  TAvFormatInput(const TAvFormatInput&) = delete;
  TAvFormatInput& operator=(const TAvFormatInput&) = delete;

  AVFormatContext* Context() const { return FContext; }

  // AVFormatContext.io_open/io_close2: a read-only open of a file beside the main one.
  static int OpenCompanion(AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary** options);
  static int CloseCompanion(AVFormatContext* s, AVIOContext* pb);

 private:
  void Open(const QString& name, const AVInputFormat* fmt);

  QString FFolder;
  std::unique_ptr<TAvStreamIO> FIO;
  AVFormatContext* FContext = nullptr;
};
