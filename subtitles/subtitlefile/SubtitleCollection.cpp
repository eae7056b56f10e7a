/*
 * Keeps the process-wide list of subtitle readers and opens a file with the one that suits it
 * best. Get_Class lets the registered probes score the start of the file, and Get_Instance
 * creates, prepares and loads the winner. The list is shared by all callers and guarded by one
 * mutex.
 */
#include "subtitles/subtitlefile/SubtitleCollection.h"

#include <QFile>
#include <QFileInfo>
#include <mutex>
#include <vector>

#include "foundation/system/LongPath.h"

namespace {

// A function-local static is built on first use, so registering during static initialisation works
// in any order.
std::mutex& ReadersLock() {
  static std::mutex lock;
  return lock;
}

// Entries stay where they are once added, so a class pointer outlives the lock.
std::vector<std::unique_ptr<TSubtitleFileClass>>& Readers() {
  static std::vector<std::unique_ptr<TSubtitleFileClass>> readers;
  return readers;
}

constexpr int kProbeBytes = 2047;

}  // namespace

// A name already registered keeps its first entry, and that entry's index is returned.
int TSubtitleCollection::Register_Class(TSubtitleFileClass Class) {
  std::lock_guard lock(ReadersLock());
  auto& readers = Readers();
  for (size_t i = 0; i < readers.size(); ++i)
    if (readers[i]->name == Class.name) return static_cast<int>(i);
  readers.push_back(std::make_unique<TSubtitleFileClass>(std::move(Class)));
  return static_cast<int>(readers.size()) - 1;
}

bool TSubtitleCollection::Unregister_Class(const QString& name) {
  std::lock_guard lock(ReadersLock());
  auto& readers = Readers();
  const auto it = std::ranges::find_if(readers, [&](const auto& c) { return c->name == name; });
  if (it == readers.end()) return false;
  // Destroys the entry and moves later ones down, so indexes from Register_Class shift and
  // pointers to this class end.
  readers.erase(it);
  return true;
}

const TSubtitleFileClass* TSubtitleCollection::Get_Class(const QString& FileName) {
  std::lock_guard lock(ReadersLock());
  if (Readers().empty()) return nullptr;
  const int64_t size = GetFileSizeLong(FileName);
  if (size <= 0) return nullptr;
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  QByteArray head = file.read(std::min<int64_t>(size, kProbeBytes));
  if (file.error() != QFileDevice::NoError) return nullptr;
  const int probe_size = static_cast<int>(head.size());
  // Probes get a terminated buffer; the extra byte is not in probe_size.
  head.append('\0');
  const QString name = QFileInfo(FileName).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString ext = dot < 0 ? QString() : name.mid(dot + 1);
  const TSubtitleFileClass* best = nullptr;
  int best_score = 0;
  // Probes run under the lock, which is not recursive, so they must not call back into this class.
  // Equal scores go to the earlier registration, and a score of 0 never wins.
  for (const auto& c : Readers()) {
    const int score = c->probe(FileName, ext, probe_size, head.constData());
    if (score > best_score) {
      best = c.get();
      best_score = score;
      if (score >= 100) break;
    }
  }
  return best;
}

std::unique_ptr<TAbstractSubtitleFile> TSubtitleCollection::Get_Instance(const QString& FileName,
                                                                         const QString& language,
                                                                         const Tinput_streams* Streams,
                                                                         TSubtitleFrameList* FrameList,
                                                                         uint32_t aCodePage) {
  const TSubtitleFileClass* c = Get_Class(FileName);
  if (!c) return nullptr;
  std::unique_ptr<TAbstractSubtitleFile> file = c->create(FrameList);
  if (!file) return nullptr;
  // Language, streams and name must be set before Load, since readers use them while parsing.
  file->Setdefault_language(language);
  if (Streams) file->SetStreams(*Streams);
  file->Setfile_name(FileName);
  file->Load(aCodePage);
  if (!file->Loaded()) return nullptr;
  return file;
}
