#pragma once
// What the run asks of its window and tells it. The window answers with dialogs;
// tests answer with fixed replies.

#include <QString>
#include <cstdint>

class IEngineWindow {
 public:
  virtual ~IEngineWindow() = default;

  // The folder browser ("Please select a folder to backup"); true with a folder.
  virtual bool AskFolder(QString& Folder) = 0;
  // A warning with Yes and No, captioned with the product's name; true for Yes.
  virtual bool AskWarningYesNo(const QString& Text) = 0;
  // Asks the window to close; closing passes the run's CloseQuery.
  virtual void CloseWindow() = 0;
  // The window caption and the application title.
  virtual void SetMainCaption(const QString& Caption) = 0;
  virtual QString CancelCaption() const = 0;
  virtual void SetCancelCaption(const QString& Caption) = 0;
  virtual void SetCancelEnabled(bool Enabled) = 0;
  // Brings the window to the front again (setting Disp_OnTop).
  virtual void ReassertTopmost() = 0;
  // The text under the progress bar.
  virtual void ShowTimeText(const QString& Text) = 0;

  // What the write shows; a window without these shows only the log.
  // The line above the progress bar ("Writing media...").
  virtual void SetStepCaption(const QString&) {}
  virtual void SetProgress(int64_t /*Min*/, int64_t /*Max*/, int64_t /*Position*/) {}
  // The look of the finished run: the error look ("There were errors, see details.",
  // details open, Close) with Retry shown when asked, or the look of a finished write.
  // RetryCaption empty hides the Retry button.
  virtual void ShowOutcome(bool Failed, const QString& /*RetryCaption*/) { (void)Failed; }
  // A question with Yes and No that the headless run answers No.
  virtual bool AskInformationYesNo(const QString&) { return false; }
  // Opens or closes the details (the log) below the progress.
  virtual void ShowDetails(bool) {}
  // Opens the file manager on the file's folder.
  virtual void ShowInFolder(const QString&) {}
};
