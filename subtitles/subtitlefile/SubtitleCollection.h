#pragma once
// The registered subtitle reader classes, and the opening of a subtitle file by the
// class whose probe scores the file's first bytes best.

#include <QString>
#include <functional>
#include <memory>

#include "subtitles/subtitlefile/AbstractSubtitleFile.h"

struct TSubtitleFileClass {
  QString name;
  // 0 .. 100 for the file name, its extension (no dot) and its first bytes (zero-ended).
  std::function<int(const QString& FileName, const QString& FileExt, int Probe_Size, const char* Probe_Data)> probe;
  std::function<std::unique_ptr<TAbstractSubtitleFile>(TSubtitleFrameList* FrameList)> create;
};

class TSubtitleCollection {
 public:
  // Adds the class unless one of that name is registered; its index.
  static int Register_Class(TSubtitleFileClass Class);
  static bool Unregister_Class(const QString& name);
  // The first class of the best score (100 ends the search); null when none scores,
  // the file is empty or missing, or cannot be read.
  static const TSubtitleFileClass* Get_Class(const QString& FileName);
  static bool known_format(const QString& FileName) { return Get_Class(FileName) != nullptr; }
  // A reader of the best class, loaded; null when none fits or nothing loads. A
  // two-letter language becomes its three-letter code; Streams, when given, are copied in.
  static std::unique_ptr<TAbstractSubtitleFile> Get_Instance(const QString& FileName, const QString& language,
                                                             const Tinput_streams* Streams,
                                                             TSubtitleFrameList* FrameList, uint32_t aCodePage);
};
