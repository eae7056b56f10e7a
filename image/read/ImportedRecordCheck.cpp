#include "image/read/ImportedRecordCheck.h"

#include <algorithm>

namespace {

bool IsKeepableName(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// The name as the log shows it: separators and NUL stay visible.
QString Shown(const QString& folder, const QString& name) {
  QString n = name;
  n.replace(QChar(0), QStringLiteral("\\0"));
  return folder + QLatin1Char('\\') + n;
}

using TRecorded = std::vector<TRecordedExtent>;

// The first sector of the file's extents that no recorded stretch holds; -1 when every
// one is recorded (an extent may run on from one stretch into the next).
std::int64_t FirstUnrecorded(const TImportedFile& f, const TRecorded& recorded) {
  for (const Tfile_fragment& x : f.Fragments) {
    const std::int64_t end = std::int64_t{x.LBA} + x.alloc_len;
    for (std::int64_t at = x.LBA; at < end;) {
      const auto r = std::find_if(recorded.begin(), recorded.end(),
                                  [&](const TRecordedExtent& e) { return at >= e.Start && at < e.End; });
      if (r == recorded.end()) return at;
      at = r->End;
    }
  }
  return -1;
}

void CheckFolder(TImportedDir& dir, const QString& path, const TRecorded& recorded, bool keepOutOfBound,
                 QStringList& log) {
  std::erase_if(dir.Files, [&](const TImportedFile& f) {
    if (!IsKeepableName(f.Name)) {
      log << QStringLiteral("\"%1\" has a name that cannot be kept; it is not carried over").arg(Shown(path, f.Name));
      return true;
    }
    if (recorded.empty() || keepOutOfBound) return false;
    if (const std::int64_t at = FirstUnrecorded(f, recorded); at >= 0) {
      log << QStringLiteral(
                 "\"%1\" lies outside the recorded area (sector %2 was never recorded); it is not "
                 "carried over")
                 .arg(Shown(path, f.Name))
                 .arg(at);
      return true;
    }
    return false;
  });
  std::erase_if(dir.Dirs, [&](const std::unique_ptr<TImportedDir>& d) {
    if (IsKeepableName(d->Name)) return false;
    log << QStringLiteral("The folder \"%1\" has a name that cannot be kept; it is not carried over, nor its %2 files")
               .arg(Shown(path, d->Name))
               .arg(d->TotalFileCount());
    return true;
  });
  for (const auto& d : dir.Dirs) CheckFolder(*d, path + QLatin1Char('\\') + d->Name, recorded, keepOutOfBound, log);
}

}  // namespace

void DropUnusableRecords(TImportedDir& root, const std::vector<TRecordedExtent>& recorded, bool keepOutOfBound,
                         QStringList& log) {
  CheckFolder(root, QString(), recorded, keepOutOfBound, log);
}
