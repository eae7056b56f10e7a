#include "apps/scheduler/core/ItemCounter.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include <QFile>

namespace {

struct TDir {
  explicit TDir(const QByteArray& path) : d(::opendir(path.constData())) {}
  ~TDir() {
    if (d) ::closedir(d);
  }
  TDir(const TDir&) = delete;
  TDir& operator=(const TDir&) = delete;
  DIR* d;
};

// The folder's contents into counts; the bytes found.
qint64 CountFolder(const QByteArray& folder, TItemCounts& counts, const std::stop_token& stop, int depth) {
  constexpr int kMaxDepth = 256;
  TDir dir(folder);
  if (!dir.d || depth > kMaxDepth) return 0;
  qint64 bytes = 0;
  while (const dirent* e = ::readdir(dir.d)) {
    if (stop.stop_requested()) break;
    const QByteArray name(e->d_name);
    if (name == "." || name == "..") continue;
    const QByteArray path = folder + '/' + name;
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (name.startsWith('.')) continue;
      ++counts.TotalFolders;
      bytes += CountFolder(path, counts, stop, depth + 1);
    } else if (S_ISREG(st.st_mode)) {
      ++counts.TotalFiles;
      bytes += st.st_size;
    }
  }
  return bytes;
}

// The paths as plain bytes: the counting thread gets its own copy, so nothing it reads is
// shared with the editor's lists (Qt's implicit sharing is not synchronised with it).
std::vector<std::string> EncodedPaths(const QStringList& paths) {
  std::vector<std::string> encoded;
  encoded.reserve(paths.size());
  for (const QString& p : paths) encoded.push_back(QFile::encodeName(p).toStdString());
  return encoded;
}

TItemCounts CountEncoded(const std::vector<std::string>& paths, const std::stop_token& stop) {
  TItemCounts counts;
  for (const std::string& p : paths) {
    const QByteArray path(p.data(), qsizetype(p.size()));
    struct stat st {};
    if (stop.stop_requested() || ::lstat(path.constData(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      ++counts.Folders;
      ++counts.TotalFolders;
      counts.Size += CountFolder(path, counts, stop, 0);
    } else if (S_ISREG(st.st_mode)) {
      ++counts.Files;
      ++counts.TotalFiles;
      counts.Size += st.st_size;
    }
  }
  return counts;
}

}  // namespace

TItemCounts CountItems(const QStringList& paths, const std::stop_token& stop) {
  return CountEncoded(EncodedPaths(paths), stop);
}

TItemCounter::TItemCounter(std::function<void(const TItemCounts&)> onCounted, QObject* parent)
    : QObject(parent), FOnCounted(std::move(onCounted)) {
  FPickUp.setInterval(30);
  connect(&FPickUp, &QTimer::timeout, this, &TItemCounter::Deliver);
}

TItemCounter::~TItemCounter() {
  for (auto& t : FThreads) t.request_stop();
  FThreads.clear();  // joins: no thread touches this object once it is gone
}

void TItemCounter::Start(const QStringList& paths) {
  for (auto& t : FThreads) t.request_stop();
  const unsigned generation = ++FGeneration;
  FThreads.emplace_back([this, encoded = EncodedPaths(paths), generation](const std::stop_token& stop) {
    const TItemCounts counts = CountEncoded(encoded, stop);
    if (stop.stop_requested()) return;
    const std::lock_guard guard(FLock);
    if (!FFinished || FFinished->Generation < generation) FFinished = TFinished{generation, counts};
  });
  FPickUp.start();
}

void TItemCounter::Deliver() {
  std::optional<TFinished> finished;
  {
    const std::lock_guard guard(FLock);
    finished.swap(FFinished);
  }
  if (!finished || finished->Generation != FGeneration) return;
  FPickUp.stop();
  if (FOnCounted) FOnCounted(finished->Counts);
}
