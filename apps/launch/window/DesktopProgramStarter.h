#pragma once
// The program starter of a program with a window: programs start detached with an
// argument vector, web pages open with the desktop's handler.

#include "apps/launch/ProgramStarter.h"

class TDesktopProgramStarter final : public IProgramStarter {
 public:
  bool StartProgram(const QString& program, const QStringList& args) override;
  bool OpenUrl(const QString& url) override;
};
