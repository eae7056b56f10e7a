// The disc's volume name: from the overrides, the dialog or the settings' rule, fixed
// once per run.

#include "apps/engine/core/EngineRun.h"
#include "apps/manager/project/FenwixProject.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/log/Log.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/system/DateTime.h"
#include "image/tree/ImageTree.h"
#include "image/tree/VolumeParameters.h"

QDate TEngineRun::Today() const { return QDate::currentDate(); }

QString TEngineRun::ProposeVolumeName() const {
  const QString name = FProject->ProjectName();
  return name.isEmpty() ? QStringLiteral("New project") : name;
}

QString TEngineRun::ComputeVolumeName(bool Ask) {
  QString proposal = ProposeVolumeName();
  if (FSettings->Lab_PromptToEdit()) {
    if (!Ask) return proposal;
    QString text = proposal;
    if (!FWindow.AskText(LocaliseText(QStringLiteral("Volume name")),
                         LocaliseText(QStringLiteral("Please enter a disc volume name")), text)) {
      FCancelled = true;
      FWindow.CloseWindow();
      return proposal;
    }
    return text;
  }
  QString date = Today().toString(QStringLiteral("yyyyMMdd"));
  switch (FSettings->Lab_NameChoice()) {
    case 0: return FSettings->Lab_FixedName();
    case 1: return FSettings->Lab_FixedName() + u'_' + date;
    case 2: return date;
    case 3: return proposal;
    case 4: return proposal + u'_' + date;
    default: return {};
  }
}

void TEngineRun::EnsureVolumeName() {
  if (!FVolumeNameIsSet) {
    // What the user typed in the writer dialog wins over the caller's and the rule's.
    if (!FVolumeNameFromDialog) FVolumeName = FTweak.HasVolumeName() ? FTweak.VolumeName() : ComputeVolumeName(true);
    FVolumeName.replace(u'\\', u'_');
    SetVolumeLabel(UdfImage->Volume(), FVolumeName);
    FVolumeNameIsSet = true;
    AddToLogFmt(LK_INFO, QStringLiteral("Volume name: \"%s\""), {FVolumeName});
  }
  SetVolumeCreationDate(UdfImage->Volume(), Now());
  SetVolumeModificationDate(UdfImage->Volume(), Now());
}
