#pragma once
// What the run asks of its window and tells it. The window answers with dialogs;
// tests answer with fixed replies.

#include <QString>
#include <cstdint>

class TEngineRun;

// The button that answered a question.
enum class TAnswer { Yes, No, Cancel };

// The questions of the loading and destination steps. Each has a name, so that a run
// without a screen can be given its answers (see the window's answer file).
enum class TQuestion {
  VideoDvd,             // "Video DVD found": Yes DVD-Video, No data
  BluRay,               // "Video Blu-Ray found": Yes Blu-ray video, No data
  AudioCd,              // "Audio data found": Yes audio CD, No data
  EraseMedia,           // "This media contains data already." (Yes/No/Cancel)
  BlankErasable,        // an erasable disc with data: Yes blank it, No use it as is
  AudioCdLength,        // "requires at least a %d Minutes CD" (Yes/No)
  SizeLimit,            // the project is larger than the disc kind allows (Yes/No)
  SwitchToMultisession  // the writer holds an open multisession disc (Yes/No)
};

// The name of a question in answer files and logs: "VideoDvd", "EraseMedia", ...
QString QuestionName(TQuestion q);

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

  // --- the questions of loading and choosing the destination ------------------------
  // A window without dialogs for them refuses: Cancel, false.
  // A question with its text; buttons Yes/No (withCancel false) or Yes/No/Cancel.
  virtual TAnswer Ask(TQuestion q, const QString& Text, bool withCancel) {
    (void)q, (void)Text, (void)withCancel;
    return TAnswer::Cancel;
  }
  // One line of text (the volume name); true with OK.
  virtual bool AskText(const QString& Caption, const QString& Prompt, QString& Text) {
    (void)Caption, (void)Prompt, (void)Text;
    return false;
  }
  // The name of the ISO image file to create; true with a name.
  virtual bool AskImageFile(QString& FileName) {
    (void)FileName;
    return false;
  }
  // The writer dialog: the user picks a writer (or the ISO file) and its speed; the
  // choice is handed to run.AcceptWriter, which checks the disc. True when confirmed.
  virtual bool SelectWriter(TEngineRun& run) {
    (void)run;
    return false;
  }
  // The caption under the animation ("Erasing %s...", the refusal of a disc).
  virtual void SetStepCaption(const QString& Caption) { (void)Caption; }

  // What the write shows; a window without these shows only the log.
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
  // The title the desktop shows for the program (its task-bar entry): the share done.
  virtual void SetApplicationTitle(const QString&) {}
  // A source file changed while the image was built (Type 1 cannot be opened, 2 bigger,
  // 3 smaller than expected, others abort): true fixes it, false aborts the build. A
  // window without the problem dialog keeps Fix, the image tree's own answer.
  virtual bool AskFileProblem(const QString& FileName, int Type, bool Fix) {
    (void)FileName, (void)Type;
    return Fix;
  }
};
