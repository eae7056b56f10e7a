#include "mediaio/input/AvFormatChooser.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <mutex>

#include "foundation/streams/QelFileStream.h"
#include "media/registry/AvRegistry.h"
#include "platform/base/QelError.h"

namespace {

constexpr int kExtensionBonus = 25;
constexpr int kTakeAtOnce = 124;
constexpr int kExtensionOnlyScore = 100;

// Whether the comma- or bar-separated list names the (lower-case) extension; read in
// place, since every probe scores every registered format.
bool ListsExtension(const QString& extensions, const QString& extension) {
  if (extension.isEmpty()) return false;
  const QStringView all(extensions);
  for (qsizetype start = 0; start <= all.size();) {
    qsizetype end = start;
    while (end < all.size() && all[end] != u',' && all[end] != u'|') ++end;
    if (all.sliced(start, end - start).trimmed().compare(extension, Qt::CaseInsensitive) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

TAvProbeData::TAvProbeData(const QString& name, const uint8_t* data, size_t size)
    : TAvProbeData(name, std::vector<uint8_t>(data, data + std::min<size_t>(size, kProbeBytes)),
                   std::min<size_t>(size, kProbeBytes)) {}

TAvProbeData::TAvProbeData(const QString& name, std::vector<uint8_t> bytes, size_t size)
    : FName(name.toUtf8()), FBytes(std::move(bytes)), FExtension(QFileInfo(name).suffix().toLower()) {
  // The padding is zero whatever the buffer held past the bytes read.
  FBytes.resize(size);
  FBytes.resize(size + AVPROBE_PADDING_SIZE, 0);
  FData.filename = FName.constData();
  FData.buf = FBytes.data();
  FData.buf_size = static_cast<int>(size);
}

TAvProbeData TAvProbeData::FromFile(const QString& path) {
  auto stream = TQelFileStream::Create_to_read(path);
  if (!stream || !stream->Opened())
    throw EQelIoError(QStringLiteral("Cannot open \"%1\" for reading").arg(path).toStdString());
  // Most files scored are small: room for what the file holds, not the whole window.
  const int64_t want = std::clamp<int64_t>(stream->GetSize(), 0, kProbeBytes);
  std::vector<uint8_t> bytes(static_cast<size_t>(want) + AVPROBE_PADDING_SIZE);
  int64_t got = 0;
  while (got < want) {
    const int64_t n = stream->Read(bytes.data() + got, want - got);
    if (n <= 0) break;
    got += n;
  }
  return TAvProbeData(path, std::move(bytes), static_cast<size_t>(got));
}

namespace {

std::vector<TAvFormatCandidate> BuildInputFormats() {
  std::vector<TAvFormatCandidate> list;
  for (const TAvRegistryEntry& entry : InputFormats()) {
    if (entry.own && entry.own->make_demuxer && entry.own->probe) {
      list.push_back({QString::fromUtf8(entry.own->name), QString::fromUtf8(entry.own->extensions),
                      [probe = entry.own->probe](const AVProbeData& pd) { return probe(&pd); }, nullptr, entry.own});
      continue;
    }
    const AVInputFormat* f = entry.demuxer;
    if (!f) continue;
    TAvFormatCandidate c{QString::fromUtf8(f->name), QString::fromUtf8(f->extensions ? f->extensions : ""), nullptr, f};
    // read_probe lies past the public part of AVInputFormat; 5.1 still has it there and
    // it is the only way to score one demuxer on its own.
    if (f->read_probe) c.probe = [probe = f->read_probe](const AVProbeData& pd) { return probe(&pd); };
    list.push_back(std::move(c));
  }
  return list;
}

}  // namespace

std::shared_ptr<const std::vector<TAvFormatCandidate>> RegisteredInputFormats() {
  static std::mutex lock;
  static std::shared_ptr<const std::vector<TAvFormatCandidate>> built;
  static uint64_t builtRevision = 0;
  // The revision is read before the list: a change in between leaves an older number
  // beside the newer list, and the next call builds it again.
  const uint64_t revision = AvRegistrationsRevision();
  const std::lock_guard guard(lock);
  if (!built || builtRevision != revision) {
    built = std::make_shared<const std::vector<TAvFormatCandidate>>(BuildInputFormats());
    builtRevision = revision;
  }
  return built;
}

int ChooseAvFormat(const std::vector<TAvFormatCandidate>& candidates, const TAvProbeData& probe) {
  int best = -1, best_score = 0;
  for (size_t i = 0; i < candidates.size(); ++i) {
    const TAvFormatCandidate& c = candidates[i];
    const bool listed = ListsExtension(c.extensions, probe.Extension());
    int score;
    if (c.probe) {
      score = c.probe(probe.Data()) + (listed ? kExtensionBonus : 0);
      if (score > kTakeAtOnce) return static_cast<int>(i);
    } else {
      score = listed ? kExtensionOnlyScore : 0;
    }
    if (score > best_score) {
      best = static_cast<int>(i);
      best_score = score;
    }
  }
  return best;
}
