#pragma once
// The duplicate-entry question: what each of its three buttons makes of the policy,
// and its texts.

#include <QString>

#include "apps/manager/project/ProjectTypes.h"

enum TDuplicateChoice { DC_KeepBoth, DC_ReplaceExisting, DC_KeepExisting };

// The policy after choice for an entry (folder or file) that differs from the one in
// the project by diff. Replace and Keep both take the newcomer under the condition
// that describes it now; Keep existing only under the opposite one.
TFileDuplicatePolicySet ApplyDuplicateChoice(TFileDuplicatePolicySet action, bool folder, TDuplicateChoice choice,
                                             TFileCompareResult diff);

struct TDuplicateTexts {
  QString KeepBoth, ReplaceExisting, KeepExisting;
  QString CheckBox, Description;  // empty when the difference has none
};
// The localised texts of the question about target (an entry named name).
TDuplicateTexts DuplicateTexts(bool folder, const QString& name, const QString& suggestedName,
                               TFileDuplicatePolicySet policy, TFileCompareResult diff);
