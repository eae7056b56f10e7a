#pragma once
// What Tuner's controller asks of its window besides the controls it finds by name.
// The window implements it; tests fake it.

#include <QString>

#include "apps/tuner/core/TunerDialogs.h"

class ITunerView : public ITunerDialogs {
 public:
  virtual void ShowPage(int index) = 0;
  virtual QString PageCaption(int index) const = 0;
  virtual void SetCaption(const QString& caption) = 0;
  virtual void FocusControl(const QString& name) = 0;
  // The chosen folder or file; empty when the dialog was cancelled.
  virtual QString ChooseFolder(const QString& title, const QString& start) = 0;
  virtual QString ChooseFile(const QString& title, const QString& filter, const QString& start) = 0;
  // Opens a document or an address with the desktop's handler.
  virtual bool OpenDocument(const QString& document) = 0;
  // Runs program and waits for its end while the window goes on handling events;
  // false when it could not be started.
  virtual bool RunAndWait(const QString& program) = 0;
};
