// Verifying a file's copy on a medium against its source, and comparing it with a file
// on disk.
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/streams/FragmentedStream.h"
#include "foundation/streams/QelFileStream.h"
#include "foundation/system/Format.h"
#include "image/tree/FileEntry.h"
#include "image/tree/ImageTree.h"
#include "image/tree/SectorPadding.h"

namespace {

constexpr std::int64_t kBlock = 32768;
constexpr std::int64_t kFastModeAbove = 10485760;  // 10 MiB
constexpr int kSamples = 20;
constexpr std::int64_t kSampleAlign = 2048;

// Reads exactly count bytes at pos; false on any shortfall.
bool ReadAt(TStream& s, std::int64_t pos, std::uint8_t* buf, std::int64_t count) {
  try {
    if (s.Seek(pos, TSeekOrigin::soBeginning) != pos) return false;
    std::int64_t got = 0;
    while (got < count) {
      const std::int64_t n = s.Read(buf + got, count - got);
      if (n <= 0) return false;
      got += n;
    }
    return true;
  } catch (const EQelError&) {
    return false;
  }
}

// The first byte at which a and b differ, or -1.
std::int64_t FirstDifference(const std::uint8_t* a, const std::uint8_t* b, std::int64_t n) {
  const std::uint8_t* at = std::mismatch(a, a + n, b).first;
  return at == a + n ? -1 : at - a;
}

}  // namespace

bool TFileEntry::CheckOnMedia(TStream& RawStream, bool& FinishNow, bool FastMode) {
  TImageTree& tree = Tree();
  const auto progress = [&](std::int64_t value) {
    if (!tree.FileOpProgress(this, value, FSize)) FinishNow = true;
    return !FinishNow;
  };
  std::unique_ptr<TStream> source;
  try {
    source = GetMediaReadStream();
  } catch (const EQelError&) {
    source.reset();
  }
  if (!source) {
    tree.AddFileOpPos(FSize);
    progress(FOC_SOURCE_MISSING);
    tree.AddLog(LK_ERROR, QStringLiteral("Verify: source file \"%s\" missing"), {OriginalFilePath()});
    return false;
  }
  TFragmented_stream copy(RawStream, Fragments(), 0);
  const std::int64_t length = source->GetSize();
  struct Advance {
    TImageTree& tree;
    std::int64_t bytes;
    ~Advance() { tree.AddFileOpPos(bytes); }
  } advance{tree, length};

  std::vector<std::uint8_t> a(kBlock), b(kBlock);
  const auto differs = [&](TFileOpCode code, std::int64_t offset) {
    progress(code);
    const char* what = code == FOC_MEDIA_UNREADABLE    ? "the medium could not be read"
                       : code == FOC_SOURCE_UNREADABLE ? "the source could not be read"
                                                       : "the contents differ";
    tree.AddLog(LK_ERROR, QStringLiteral("Verify: file \"%s\": %s at offset %d"),
                {MediaFilePath(), QString::fromLatin1(what), offset});
    return false;
  };
  // A block the medium refuses is read again sector by sector, so the offset named is
  // the bad sector's own.
  const auto unreadable = [&](std::int64_t at, std::int64_t n) {
    const std::int64_t end = at + n;
    while (at + kSector < end && ReadAt(copy, at, a.data(), kSector)) at += kSector;
    return differs(FOC_MEDIA_UNREADABLE, at);
  };
  if (length != copy.GetSize()) {
    progress(FOC_SIZE_DIFFERS);
    tree.AddLog(LK_ERROR, QStringLiteral("Verify: file \"%s\": the sizes differ (%d, %d on the medium)"),
                {MediaFilePath(), length, copy.GetSize()});
    return false;
  }
  if (length == 0) return true;

  if (FastMode && length > kFastModeAbove) {
    std::uniform_int_distribution<int> pick(0, 999999);
    for (int k = 0; k < kSamples; ++k) {
      if (!progress(length * k / (kSamples - 1))) return true;  // stopped: nothing found so far
      const std::int64_t span = length - kBlock;
      std::int64_t at = k < 10 ? span * k / 9 : span * pick(tree.SampleRandom()) / 999999;
      at -= at % kSampleAlign;
      if (!ReadAt(copy, at, a.data(), kBlock)) return unreadable(at, kBlock);
      if (!ReadAt(*source, at, b.data(), kBlock)) return differs(FOC_SOURCE_UNREADABLE, at);
      if (const std::int64_t d = FirstDifference(a.data(), b.data(), kBlock); d >= 0)
        return differs(FOC_CONTENT_DIFFERS, at + d);
    }
    return true;
  }
  for (std::int64_t done = 0; done < length; done += kBlock) {
    if (!progress(done)) return false;
    const std::int64_t n = std::min(kBlock, length - done);
    if (!ReadAt(copy, done, a.data(), n)) return unreadable(done, n);
    if (!ReadAt(*source, done, b.data(), n)) return differs(FOC_SOURCE_UNREADABLE, done);
    if (const std::int64_t d = FirstDifference(a.data(), b.data(), n); d >= 0)
      return differs(FOC_CONTENT_DIFFERS, done + d);
  }
  return true;
}

bool TFileEntry::CompareToFile(TStream& RawStream, const QString& Cmp_file, bool& Cancelled,
                               ECompareSettings CompareSettings, QStringList* report) {
  TImageTree& tree = Tree();
  const QString path = Cmp_file.isEmpty() ? OriginalFilePath() : Cmp_file;
  std::unique_ptr<TQelFileStream> file;
  if (QFileInfo(path).isFile()) file = TQelFileStream::Create_to_read(path);
  if (!file || !file->Opened()) {
    tree.AddFileOpPos(FSize);
    if (report) report->append(QStringLiteral("FILE MISSING: \"%1\"").arg(path));
    if (!tree.FileOpProgress(this, FOC_SOURCE_MISSING, FSize)) Cancelled = true;
    return false;
  }
  TFragmented_stream copy(RawStream, Fragments(), 0);
  const std::int64_t length = file->GetSize();
  tree.AddFileOpPos(length);
  if (length != copy.GetSize()) return false;
  if (length == 0) return true;
  if (length >= kFastModeAbove && !(CompareSettings & COMPSETTING_FULL_COMPARE)) return true;
  std::vector<std::uint8_t> a(kBlock), b(kBlock);
  for (std::int64_t done = 0; done < length; done += kBlock) {
    const std::int64_t n = std::min(kBlock, length - done);
    // A part of the medium that cannot be read is never taken as equal.
    if (!ReadAt(copy, done, a.data(), n) || !ReadAt(*file, done, b.data(), n)) return false;
    if (std::memcmp(a.data(), b.data(), size_t(n)) != 0) return false;
  }
  return true;
}
