/*
 * Keeps a process-wide table of readers and opens a file with the one that scores highest. Choice
 * and creation run under the table's lock, loading after it is released. When the chosen reader
 * fails to load, the next best is not tried.
 */
#include "dvd/subtitle/SubtitleCollection.h"

#include <mutex>
#include <vector>

namespace {

std::mutex& ReadersLock() {
  static std::mutex lock;
  return lock;
}

std::vector<TSubtitleReaderEntry>& Readers() {
  static std::vector<TSubtitleReaderEntry> readers;
  return readers;
}

}  // namespace

void TSubtitleCollection::Register(TSubtitleReaderEntry Entry) {
  std::lock_guard lock(ReadersLock());
  Readers().push_back(std::move(Entry));
}

std::unique_ptr<TAbstractSubtitleFile> TSubtitleCollection::Get_Instance(const QString& FileName, TPersistent*,
                                                                         Tinput_streams& Streams,
                                                                         TSubtitleFrameList& Frames, int CodePage) {
  std::unique_ptr<TAbstractSubtitleFile> file;
  {
    // The mutex is not recursive, so a score or create callback that calls Register would
    // deadlock. The pointer best refers into the vector and is used only while the lock is held.
    std::lock_guard lock(ReadersLock());
    const TSubtitleReaderEntry* best = nullptr;
    int best_score = 0;
    for (const TSubtitleReaderEntry& reader : Readers()) {
      int score = reader.score(FileName);
      if (score > best_score) {
        best = &reader;
        best_score = score;
      }
    }
    if (!best) return nullptr;
    file = best->create();
  }
  if (!file) return nullptr;
  file->Setfile_name(FileName);
  file->FStreams = &Streams;
  if (!file->Load(Streams, Frames, CodePage)) return nullptr;
  return file;
}
