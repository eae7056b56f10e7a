#pragma once
// The values with which a caller overrides the engine's settings for one run, from
// the command line. So far: the follow-up commands and the window caption.

#include <QString>

class TCmdLine;

class TFxCDTweak {
 public:
  // Reads the switches of cmdLine; false (nothing else is reported).
  bool DecodeCmdLine(const TCmdLine& cmdLine);

  bool HasStartOnSuccess() const { return !FStartOnSuccess.isEmpty(); }
  const QString& StartOnSuccess() const { return FStartOnSuccess; }
  bool HasStartOnFailure() const { return !FStartOnFailure.isEmpty(); }
  const QString& StartOnFailure() const { return FStartOnFailure; }
  bool HasMainCaption() const { return !FMainCaption.isEmpty(); }
  const QString& MainCaption() const { return FMainCaption; }

 private:
  QString FStartOnSuccess;
  QString FMainCaption;
  QString FStartOnFailure;
};
