// Extracting a folder's files from a medium or image, verifying them against their
// sources and comparing them with a folder on disk. Names come from the medium: each
// must be one plain path component, and every target must stay inside the folder the
// caller named, links included.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "foundation/streams/HandleStream.h"
#include "image/tree/DirEntry.h"
#include "image/tree/ImageTree.h"

namespace {

namespace fs = std::filesystem;

// One failed read costs at most this much: RipFile fills the rest of that block with zeros and
// goes on with the next.
constexpr std::int64_t kRipBlock = 65536;

// A backslash is refused although POSIX allows it in a name, and a NUL because it would cut the
// name short once it is passed on as a C string. Callers test the name before they join it to a
// path.
bool SafeComponent(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

fs::path PathOf(const QString& s) { return fs::path(s.toStdString()); }

// p, with every link that exists resolved, lies in root (itself resolved).
bool Inside(const fs::path& root, const fs::path& p) {
  std::error_code ec;
  // Weakly canonical, because the target folder may not exist yet: the existing part is resolved
  // and the remainder kept as written. If resolving fails, the path counts as outside.
  const fs::path resolved = fs::weakly_canonical(p, ec);
  if (ec) return false;
  // The comparison goes by path components, not characters, so /out2/a does not pass as lying in
  // /out.
  return std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end()).first == root.end();
}

timespec TimeSpec(TDateTime t) {
  // An unset time leaves that stamp of the file as the system made it.
  if (t == 0) return timespec{0, UTIME_OMIT};
  // Days from 1899-12-30 to milliseconds from 1970, rounded: the day fraction of a
  // whole second is not exact in binary.
  const long long ms = std::llround((t - 25569.0) * 86400000.0);
  // Rounds towards the past, because the nanoseconds must not be negative. For ms = -1500 this
  // gives sec = -2, and 500 ms are left over.
  const long long sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  return timespec{time_t(sec), long((ms - sec * 1000) * 1000000)};
}

// Holds what stays the same during the recursion. Inside compares root as it stands, so it must be
// resolved before the walk starts.
struct TWalk {
  TStream& stream;
  fs::path root;
  TImageTree& tree;

  // Returns false so that callers can log and give up in one statement.
  bool Refuse(const QString& what, const QString& name) {
    tree.AddLog(LK_ERROR, QStringLiteral("Extract: %s \"%s\" refused: it would lead outside the target folder"),
                {what, name});
    return false;
  }

  // Writes one file into dest, creating that folder if needed. A false result ends the whole walk,
  // since Rip passes it straight up.
  bool RipFile(TFileEntry& file, const fs::path& dest) {
    const QString name = file.JolietName();
    if (!SafeComponent(name)) return Refuse(QStringLiteral("the name"), name);
    std::error_code ec;
    // Tested before the folder is created, because create_directories would follow a link in the
    // path and make folders beyond root. The test after it looks at the path that then really
    // exists.
    if (!Inside(root, dest)) return Refuse(QStringLiteral("the folder"), QString::fromStdString(dest.string()));
    fs::create_directories(dest, ec);
    if (ec || !Inside(root, dest)) return Refuse(QStringLiteral("the folder"), QString::fromStdString(dest.string()));
    const fs::path target = dest / PathOf(name);
    // The status of the link itself is taken, so a link whose target is gone is still found and
    // removed.
    const fs::file_status st = fs::symlink_status(target, ec);
    if (fs::exists(st)) {
      // A link (to a file or a folder) goes, never what it points at; a real folder stays.
      if (fs::is_directory(st) || !fs::remove(target, ec)) {
        tree.AddLog(LK_ERROR, QStringLiteral("Extract: \"%s\" cannot be replaced"),
                    {QString::fromStdString(target.string())});
        return false;
      }
    }
    // With O_EXCL the open fails if something has taken the name since the check above, instead of
    // writing into it.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      tree.AddLog(LK_ERROR, QStringLiteral("Extract: cannot create \"%s\""), {QString::fromStdString(target.string())});
      return false;
    }
    THandleStream out(fd);
    try {
      std::unique_ptr<TStream> src = file.GetMediaReadStream(&stream);
      if (!src) return false;
      std::vector<std::uint8_t> buf(kRipBlock);
      bool unreadable = false;
      // A file of 70000 bytes goes through in blocks of 65536 and 4464 bytes; an empty one skips
      // the loop and is still created.
      for (std::int64_t done = 0; done < file.Size();) {
        const std::int64_t n = std::min(kRipBlock, file.Size() - done);
        std::int64_t got = 0;
        try {
          got = src->ReadUpTo(buf.data(), n);
        } catch (const EQelError&) {
          // A medium that fails the read: the block is taken as unreadable below.
        }
        if (got < n) {
          // The rest of the block is zeros; the file will not count as extracted.
          std::fill(buf.begin() + got, buf.begin() + n, 0);
          unreadable = true;
          // Wherever the failed read left the source, the next block must start at its own offset,
          // or the data after the gap would be shifted.
          src->Seek(done + n, TSeekOrigin::soBeginning);
        }
        const std::int64_t written = out.Write(buf.data(), n);
        if (written != n) return false;
        done += n;
        tree.AddFileOpPos(written);
        if (!tree.FileOpProgress(&file, done, file.Size())) return false;
      }
      // Judged after the last block, so the readable parts are on disk even though the result is
      // false.
      if (unreadable) {
        tree.FileOpProgress(&file, FOC_MEDIA_UNREADABLE, file.Size());
        tree.AddLog(LK_ERROR, QStringLiteral("Extract: file \"%s\": the medium could not be read"),
                    {file.MediaFilePath()});
        return false;
      }
      // Set after the last write, since writing would move the modification time again. futimens
      // expects the access time first.
      const timespec times[2] = {TimeSpec(file.UTCAccessTime()), TimeSpec(file.UTCModificationTime())};
      ::futimens(out.Handle(), times);
      return true;
    } catch (const EQelError& e) {
      tree.AddLog(LK_ERROR, QStringLiteral("Extract: file \"%s\": %s"),
                  {file.MediaFilePath(), QString::fromLocal8Bit(e.what())});
      return false;
    }
  }

  // Takes the files of a folder before its subfolders. Paths are merely put together here; the
  // folder on disk is made by RipFile.
  bool Rip(TDirEntry& dir, const fs::path& dest) {
    for (int i = 0; i < dir.FileCount(); ++i)
      if (!RipFile(*dir.File(i), dest)) return false;
    for (int i = 0; i < dir.DirCount(); ++i) {
      const QString name = dir.Dir(i)->JolietName();
      if (!SafeComponent(name)) return Refuse(QStringLiteral("the folder name"), name);
      if (!Rip(*dir.Dir(i), dest / PathOf(name))) return false;
    }
    return true;
  }
};

QString Join(const QString& folder, const QString& name) {
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Returns the number of differences found up to the end or to a cancel. A subfolder with an
// unusable name counts as one, whatever it holds, because the walk does not enter it.
int CompareWalk(TDirEntry& dir, TStream& stream, const QString& folder, ECompareSettings settings, QStringList* report,
                bool& cancelled) {
  const bool abort = settings & COMPSETTING_ABORT_IF_DIFF;
  int count = 0;
  for (int i = 0; i < dir.FileCount() && !cancelled; ++i) {
    TFileEntry& file = *dir.File(i);
    if (!SafeComponent(file.JolietName())) {
      dir.Tree().AddLog(LK_WARNING, QStringLiteral("Compare: the name \"%s\" is not compared: it is not a plain name"),
                        {file.JolietName()});
      ++count;
    } else if (!file.CompareToFile(stream, Join(folder, file.JolietName()), cancelled, settings, report)) {
      ++count;
    }
    // A nested call that stops here returns at least 1, so the same test ends the walk at each
    // level above.
    if (abort && count > 0) return count;
  }
  for (int i = 0; i < dir.DirCount() && !cancelled; ++i) {
    const QString name = dir.Dir(i)->JolietName();
    if (!SafeComponent(name)) {
      ++count;
    } else {
      count += CompareWalk(*dir.Dir(i), stream, Join(folder, name) + QLatin1Char('/'), settings, report, cancelled);
    }
    if (abort && count > 0) return count;
  }
  return count;
}

}  // namespace

bool TDirEntry::RipToFolder(TStream& MediaStream, const QString& DestFolder) {
  std::error_code ec;
  const fs::path dest = PathOf(DestFolder);
  fs::create_directories(dest, ec);
  // Resolved once the folder exists, so that links in the path the caller chose become part of
  // root and do not count as leading outside.
  const fs::path root = fs::weakly_canonical(dest, ec);
  if (ec) return false;
  TWalk walk{MediaStream, root, Tree()};
  return walk.Rip(*this, root);
}

bool TDirEntry::CheckOnMedia(TStream& RawStream, bool& FinishNow, bool FastMode) {
  // Limited to the root because subfolders come through this same method and would set the
  // counters back.
  if (FRoot) Tree().SetFileOpCounters(0, Tree().ScannedFilestotalSize());
  // The check stands to the left of the && below, so a file that fails does not keep the following
  // ones from being checked.
  bool all = true;
  for (int i = 0; i < FileCount() && !FinishNow; ++i)
    all = File(i)->CheckOnMedia(RawStream, FinishNow, FastMode) && all;
  for (int i = 0; i < DirCount() && !FinishNow; ++i) all = Dir(i)->CheckOnMedia(RawStream, FinishNow, FastMode) && all;
  // A walk that was stopped did not find everything equal.
  return all && !FinishNow;
}

int TDirEntry::CompareToFolder(TStream& MediaStream, const QString& CompareFolder, ECompareSettings Compare_Settings,
                               QStringList* Comp_report) {
  bool cancelled = false;
  return CompareWalk(*this, MediaStream, CompareFolder, Compare_Settings, Comp_report, cancelled);
}
