#include "image/read/ImportMerge.h"

namespace {

void MergeFolder(const TImportedDir& from, IImportFolder& into, bool joliet, TFILE_UPDATE_POLICY policy,
                 bool hasHDFiles, TImportMergeCounts& counts) {
  into.SetMediaTimes(from.Times);
  const QString access = into.AccessPath();
  for (const TImportedFile& f : from.Files) {
    const QString source = access + QLatin1Char('\\') + f.Name;
    const auto existing = hasHDFiles ? into.FindNewFile(f.Name, joliet) : std::nullopt;
    if (!existing) {
      if (into.AddImportedFile(f, source))
        ++counts.Added;
      else
        ++counts.Refused;
      continue;
    }
    TUpdateCandidate c;
    c.NewSize = existing->Size;
    c.NewModified = existing->ModifiedUtc;
    c.NewFromFatLikeSource = existing->FatLikeSource;
    c.MediaSize = f.Size;
    c.MediaModified = f.Times.modification_time;
    if (MediaCopyReplacesNewFile(policy, c)) {
      into.UseMediaCopy(f.Name, joliet, f, source);
      ++counts.Replaced;
    } else {
      ++counts.Kept;
    }
  }
  for (const auto& d : from.Dirs) {
    IImportFolder* sub = into.FindSubDir(d->Name, joliet);
    if (sub)
      sub->SetOnMediaDirIndex(d->OnMediaDirIndex);
    else
      sub = into.AddDir(d->Name, d->Times, d->OnMediaDirIndex);
    if (sub) MergeFolder(*d, *sub, joliet, policy, hasHDFiles, counts);
  }
}

}  // namespace

TImportMergeCounts MergeImportedTree(const TImportedDir& from, IImportFolder& into, bool joliet,
                                     TFILE_UPDATE_POLICY policy, bool hasHDFiles) {
  TImportMergeCounts counts;
  MergeFolder(from, into, joliet, policy, hasHDFiles, counts);
  return counts;
}
