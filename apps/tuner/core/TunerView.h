#pragma once
// What Tuner's controller asks of its window, its controls too: the controller reaches
// them by name through this, so that it needs no widgets. The window implements it;
// tests fake it.

#include <QString>
#include <QVariant>

#include "apps/tuner/core/TunerDialogs.h"

class TFenwixSettings;

class ITunerView : public ITunerDialogs {
 public:
  // The settings copied into the controls that bear their names, and back.
  virtual void PutSettings(const TFenwixSettings& settings) = 0;
  virtual void GetSettings(TFenwixSettings& settings) = 0;
  // A published property ("Checked", "Enabled", "Text", "Caption", "Items",
  // "ItemIndex", "Position") of the control of that name: an invalid value, or no
  // effect, when the control or the property is missing.
  virtual QVariant ControlValue(const QString& name, const QString& property) = 0;
  virtual void SetControlValue(const QString& name, const QString& property, const QVariant& value) = 0;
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
