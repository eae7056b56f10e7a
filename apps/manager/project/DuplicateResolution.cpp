// How a folder settles a name clash between an added entry and one it already holds.

#include "apps/manager/project/FenwixProject.h"
#include "foundation/log/Log.h"
#include "foundation/system/PathText.h"

namespace {

enum class TVerdict { Accept, Refuse, Open };

TVerdict Judge(TFileDuplicatePolicySet policy, TFileCompareResult cmp) {
  if (policy == TFileDuplicatePolicySet{FDP_Always}) return TVerdict::Accept;
  if (policy == TFileDuplicatePolicySet{FDP_Never}) return TVerdict::Refuse;
  if (cmp == FCR_Same && policy.Has(FDP_IfSameFolderName) &&
      (policy.Has(FDP_Folders_Merge) || policy.Has(FDP_Folders_KeepBoth)))
    return TVerdict::Accept;
  struct {
    TFileCompareResult cmp;
    TFileDuplicatePolicy accept, refuse;
  } const rules[] = {{FCR_Older, FDP_IfOlder, FDP_IfNewer},
                     {FCR_Newer, FDP_IfNewer, FDP_IfOlder},
                     {FCR_Smaller, FDP_IfSmaller, FDP_IfBigger},
                     {FCR_Bigger, FDP_IfBigger, FDP_IfSmaller}};
  for (const auto& r : rules) {
    if (cmp != r.cmp) continue;
    if (policy.Has(r.accept)) return TVerdict::Accept;
    if (policy.Has(r.refuse)) return TVerdict::Refuse;
  }
  return TVerdict::Open;
}

}  // namespace

bool TManagerFolderEntry::ResolveDuplicate(const QString& Name, QString& SettledName, const TFindData* Data,
                                           bool IsFile) {
  TFenwixProject& p = *Project();
  // The whole name: a native file name may hold "\".
  const TChildNameIndex& names = IsFile ? FFileNames : FDirNames;
  TManagerBaseEntry* existing = names.First(Name);
  SettledName = Name;
  if (!existing) return true;
  TFileDuplicatePolicySet policy = p.FileDuplicatePolicy();
  if (policy == TFileDuplicatePolicySet{FDP_Never}) return false;
  const TFileCompareResult cmp = Data ? existing->CompareWith(*Data) : FCR_Same;
  if (cmp == FCR_NameDiffer) return true;
  if (IsFile && Data && cmp == FCR_Same) return false;

  QString suggested;
  const QString base = ExtractFileBaseName(Name), ext = ExtractFileExtPart(Name);
  for (int n = 1;; ++n) {
    suggested = IsFile ? QStringLiteral("%1_%2%3").arg(base).arg(n).arg(ext) : QStringLiteral("%1_%2").arg(Name).arg(n);
    if (!names.First(suggested)) break;
  }

  // One question at most: without a handler, or with an answer that settles nothing,
  // both stay, the newcomer under the suggested name as "keep both" would name it, and
  // the rename is listed so that no entry changes its name unseen.
  TVerdict verdict = Judge(policy, cmp);
  if (verdict == TVerdict::Open && p.OnFoundFileDoublon) {
    policy = p.FileDuplicatePolicy();
    p.OnFoundFileDoublon(*existing, suggested, cmp, policy);
    verdict = Judge(policy, cmp);
  }
  if (verdict == TVerdict::Open) {
    SettledName = suggested;
    const QString where = MediaPath() + Name;
    p.SkippedFiles << QStringLiteral("\"%1\" (%2)")
                          .arg(where, QStringLiteral("already in the project; added as \"%1\"").arg(suggested));
    AddToLog(LK_WARNING, QStringLiteral("\"%1\" already in the project; added as \"%2\"").arg(where, suggested));
    return true;
  }
  if (verdict != TVerdict::Accept) return false;

  if (IsFile) {
    if (policy.Has(FDP_Files_KeepBoth)) {
      SettledName = suggested;
    } else {
      Detach(existing);
    }
    return true;
  }
  const bool merge = policy.Has(FDP_Folders_Merge);
  if (!merge && !policy.Has(FDP_Folders_KeepBoth)) Detach(existing);
  SettledName = merge ? Name : suggested;
  return true;
}
