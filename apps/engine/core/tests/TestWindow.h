#pragma once
// A window for the engine's write tests: it says no to every question, shows nothing,
// remembers its Cancel button's caption and closes when the run lets it. Tests
// override what they watch.

#include <QString>

#include "apps/engine/core/EngineRun.h"
#include "apps/engine/core/EngineWindow.h"

struct TestWindow : IEngineWindow {
  TEngineRun* run = nullptr;
  bool closed = false;
  QString cancelCaption = QStringLiteral("Cancel");

  bool AskFolder(QString&) override { return false; }
  bool AskWarningYesNo(const QString&) override { return false; }
  void CloseWindow() override {
    if (!closed && run->CloseQuery()) {
      closed = true;
      run->Close();
    }
  }
  void SetMainCaption(const QString&) override {}
  QString CancelCaption() const override { return cancelCaption; }
  void SetCancelCaption(const QString& c) override { cancelCaption = c; }
  void SetCancelEnabled(bool) override {}
  void ReassertTopmost() override {}
  void ShowTimeText(const QString&) override {}
};
