#include "apps/engine/core/FxCDTweak.h"

#include "foundation/system/CmdLine.h"

bool TFxCDTweak::DecodeCmdLine(const TCmdLine& cmdLine) {
  FStartOnSuccess = cmdLine.GetSwitchParam(QStringLiteral("StartOnSuccess"));
  FStartOnFailure = cmdLine.GetSwitchParam(QStringLiteral("StartOnFailure"));
  FMainCaption = cmdLine.GetSwitchParam(QStringLiteral("MainCaption"));
  return false;
}
