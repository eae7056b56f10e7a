#include "apps/manager/core/DuplicateChoice.h"

#include "foundation/locale/LocaliseText.h"
#include "foundation/system/Format.h"

namespace {

// The condition bit under which the newcomer is taken, as the difference says it now.
bool ConditionOf(TFileCompareResult diff, TFileDuplicatePolicy& bit) {
  switch (diff) {
    case FCR_Same: bit = FDP_IfSameFolderName; return true;
    case FCR_Older: bit = FDP_IfOlder; return true;
    case FCR_Newer: bit = FDP_IfNewer; return true;
    case FCR_Smaller: bit = FDP_IfSmaller; return true;
    case FCR_Bigger: bit = FDP_IfBigger; return true;
    default: return false;
  }
}

bool OppositeOf(TFileCompareResult diff, TFileDuplicatePolicy& bit) {
  switch (diff) {
    case FCR_Same: bit = FDP_IfSameFolderName; return true;
    case FCR_Older: bit = FDP_IfNewer; return true;
    case FCR_Newer: bit = FDP_IfOlder; return true;
    case FCR_Smaller: bit = FDP_IfBigger; return true;
    case FCR_Bigger: bit = FDP_IfSmaller; return true;
    default: return false;
  }
}

QString Rule(TFileDuplicatePolicySet policy) {
  if (policy.Has(FDP_IfNewer)) return LocaliseText("Import files only if newer");
  if (policy.Has(FDP_IfOlder)) return LocaliseText("Import files only if older");
  if (policy.Has(FDP_IfBigger)) return LocaliseText("Import files only if bigger");
  if (policy.Has(FDP_IfSmaller)) return LocaliseText("Import files only if smaller");
  return LocaliseText("Ask me when a file conflict is found");
}

}  // namespace

TFileDuplicatePolicySet ApplyDuplicateChoice(TFileDuplicatePolicySet action, bool folder, TDuplicateChoice choice,
                                             TFileCompareResult diff) {
  switch (choice) {
    case DC_KeepBoth:
      if (folder) {
        action.Exclude(FDP_Folders_Merge);
        action.Include(FDP_Folders_KeepBoth);
      } else {
        action.Include(FDP_Files_KeepBoth);
      }
      break;
    case DC_ReplaceExisting:
      if (folder) {
        action.Exclude(FDP_Folders_KeepBoth);
        action.Include(FDP_Folders_Merge);
      } else {
        action.Exclude(FDP_Files_KeepBoth);
      }
      break;
    case DC_KeepExisting:
      if (folder) {
        action.Exclude(FDP_Folders_KeepBoth);
        action.Exclude(FDP_Folders_Merge);
      } else {
        action.Exclude(FDP_Files_KeepBoth);
      }
      break;
  }
  TFileDuplicatePolicy bit{};
  if (choice == DC_KeepExisting ? OppositeOf(diff, bit) : ConditionOf(diff, bit)) action.Include(bit);
  return action;
}

TDuplicateTexts DuplicateTexts(bool folder, const QString& name, const QString& suggestedName,
                               TFileDuplicatePolicySet policy, TFileCompareResult diff) {
  TDuplicateTexts t;
  if (folder) {
    t.KeepBoth = Format(LocaliseText("Keep both folders but rename the new as %s"), {suggestedName});
    t.ReplaceExisting = LocaliseText("Merge both folders using this rule : ") + QLatin1Char('\n') + Rule(policy);
    t.KeepExisting = LocaliseText("Cancel the copy and keep folder in project");
  } else {
    t.KeepBoth = Format(LocaliseText("Keep both files but rename then new as %s"), {suggestedName});
    t.ReplaceExisting = LocaliseText("Replace file in project");
    t.KeepExisting = LocaliseText("Keep file in project");
  }
  const QString what = folder ? LocaliseText("The folder") : LocaliseText("The file");
  const auto described = [&](const char* check, const char* text) {
    t.CheckBox = LocaliseText(check);
    t.Description = Format(LocaliseText(text), {what, name});
  };
  switch (diff) {
    case FCR_Same:
      t.CheckBox = LocaliseText("Always use this choice when folder duplicate found");
      t.Description =
          Format(LocaliseText("A folder named \"%s\" already exist in project. What do you want to do?"), {name});
      break;
    case FCR_Older:
      described("Always use this choice when the source file is older",
                "%s \"%s\" already exist in project and is newer than the one you want to import. What do you want "
                "to do?");
      break;
    case FCR_Newer:
      described("Always use this choice when the source file is newer",
                "%s \"%s\" already exist in project and is older than the one you want to import. What do you want "
                "to do?");
      break;
    case FCR_Smaller:
      described("Always use this choice when the source file is smaller",
                "%s \"%s\" already exist in project and is bigger than the one you want to import. What do you want "
                "to do?");
      break;
    case FCR_Bigger:
      described("Always use this choice when the source file is bigger",
                "%s \"%s\" already exist in project and is smaller than the one you want to import. What do you want "
                "to do?");
      break;
    default: break;
  }
  t.Description = QStringLiteral("<P align=\"center\">") + t.Description;
  return t;
}
