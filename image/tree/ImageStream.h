#pragma once
// A built session delivered as whole 2048-byte sectors, from its first sector to the
// end of its trailing area: structures, gap, cached files and the trailing area come
// from the structure cache, other file data from the source files.
//
// The stream is read once from its start. At its end, the sectors delivered are
// checked against the layout; a difference raises.
//
// Small source files are read ahead, in order, on worker threads (TSourceReadAhead),
// up to a window of files and bytes; the others are read directly. A file read ahead
// is used only when one Read delivers it whole: one whose sectors two Reads share is
// read again directly, so a change while it is delivered is seen.

#include <QList>
#include <QString>
#include <memory>

#include "foundation/streams/Stream.h"
#include "image/tree/SourceReadAhead.h"

class TImageTree;
class TFileEntry;

class TImageStream : public TStream {
 public:
  // Over the cache file aCacheFile (and its parts), deleted when the stream goes.
  TImageStream(TImageTree& aTree, const QString& aCacheFile);
  // Over a cache stream handed over.
  TImageStream(TImageTree& aTree, std::unique_ptr<TStream> CacheStream);
  ~TImageStream() override;

  int64_t GetSize() override;
  int64_t GetLba() const { return FLba; }
  const QString& CurrentFileName() const { return FcurrentFileName; }
  // Whole sectors only: Count div 2048 of them, fewer at the end of the session.
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void*, int64_t) override { return 0; }
  // Not positioned: answers the byte position reached.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t) override {}

 private:
  int64_t ReadData(uint8_t* p, int64_t sectors);
  bool NextFile();
  void CloseLastFile();
  void OpenSource();
  // Queues the next small files while the window has room.
  void ScheduleReadAhead();
  // A source whose size is not the recorded one: goes on only when the tree's file-error
  // policy allows it, else raises with the file's name.
  void CheckSourceSize(int64_t actual);

  TImageTree& FTree;
  QList<TFileEntry*> FFileList;
  int64_t FLba;
  int FFileIndex = -1;
  QString FcurrentFileName;
  TFileEntry* FCurrentFile = nullptr;
  int64_t FCurrentFilePosition = 0;
  std::unique_ptr<TStream> FCache_Stream;
  std::unique_ptr<TStream> FOwnedDataFile;
  TStream* FDataFile = nullptr;
  bool FLoggedOutside = false;
  // The policy let the current source differ from its recorded size: zeros or a cut
  // are expected, and not asked about again.
  bool FSizeChangeAccepted = false;
  // The next file to consider for reading ahead.
  int FScheduleIndex = 0;
  // The sectors the running Read asks for, and where they end.
  int64_t FReadSectors = 0;
  int64_t FReadEnd = 0;
  TSourceReadAhead FReadAhead;
};
