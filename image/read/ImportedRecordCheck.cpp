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

bool OutsideRecordedArea(const TImportedFile& f, std::uint64_t endLba) {
  return std::any_of(f.Fragments.begin(), f.Fragments.end(),
                     [&](const Tfile_fragment& x) { return std::uint64_t{x.LBA} + x.alloc_len > endLba; });
}

void CheckFolder(TImportedDir& dir, const QString& path, std::uint64_t endLba, bool keepOutOfBound, QStringList& log) {
  std::erase_if(dir.Files, [&](const TImportedFile& f) {
    if (!IsKeepableName(f.Name)) {
      log << QStringLiteral("\"%1\" has a name that cannot be kept; it is not carried over").arg(Shown(path, f.Name));
      return true;
    }
    if (endLba != 0 && !keepOutOfBound && OutsideRecordedArea(f, endLba)) {
      log << QStringLiteral("\"%1\" lies outside the recorded area (sectors 0 to %2); it is not carried over")
                 .arg(Shown(path, f.Name))
                 .arg(endLba - 1);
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
  for (const auto& d : dir.Dirs) CheckFolder(*d, path + QLatin1Char('\\') + d->Name, endLba, keepOutOfBound, log);
}

}  // namespace

void DropUnusableRecords(TImportedDir& root, std::uint64_t endLba, bool keepOutOfBound, QStringList& log) {
  CheckFolder(root, QString(), endLba, keepOutOfBound, log);
}
