#pragma once
// What the run asks of its window: the questions of a run and the display of its
// write. The main window answers with dialogs; a run without a screen answers from
// its answer file (TAnswerWindow).

#include <QString>

#include "apps/engine/core/RunDisplay.h"

class TEngineRun;

// The button that answered a question.
enum class TAnswer { Yes, No, Cancel };

// The questions of a run. Each has a name, so that a run without a screen can be
// given its answers (see the answer file).
enum class TQuestion {
  VideoDvd,              // "Video DVD found": Yes DVD-Video, No data
  BluRay,                // "Video Blu-Ray found": Yes Blu-ray video, No data
  AudioCd,               // "Audio data found": Yes audio CD, No data
  EraseMedia,            // "This media contains data already." (Yes/No/Cancel)
  BlankErasable,         // an erasable disc with data: Yes blank it, No use it as is
  AudioCdLength,         // "requires at least a %d Minutes CD" (Yes/No)
  SizeLimit,             // the project is larger than the disc kind allows (Yes/No)
  SwitchToMultisession,  // the writer holds an open multisession disc (Yes/No)
  AbortWrite,            // "Writing in progress. Do you still want to abort?" (Yes/No)
  OpenImageFolder,       // the ISO file was made: open its folder? (Yes/No)
  UnreadableAudio,       // audio files cannot be read: Yes writes the disc without them
  AudioDecodeProblems    // tracks decoded with errors or short: Yes writes them as decoded
};

// The name of a question in answer files and logs: "VideoDvd", "EraseMedia", ...
QString QuestionName(TQuestion q);

class IEngineWindow {
 public:
  virtual ~IEngineWindow() = default;

  // What the write shows.
  virtual IRunDisplay& Display() = 0;
  // Asks the window to close; closing passes the run's CloseQuery.
  virtual void CloseWindow() = 0;

  // A question with its text; buttons Yes/No (withCancel false) or Yes/No/Cancel.
  virtual TAnswer Ask(TQuestion q, const QString& Text, bool withCancel) = 0;
  // True when the ISO image file is the writer before the run gets to its writer step
  // (an answer file's Writer=ISO): a kind that only a disc takes is then not offered.
  // A window that lets the user choose later knows nothing yet.
  virtual bool ImageFileChosen() const { return false; }
  // The folder to write when no list is given; true with a folder.
  virtual bool AskFolder(QString& Folder) = 0;
  // One line of text (the volume name); true with OK.
  virtual bool AskText(const QString& Caption, const QString& Prompt, QString& Text) = 0;
  // The name of the ISO image file to create; true with a name.
  virtual bool AskImageFile(QString& FileName) = 0;
  // The writer dialog: the user picks a writer (or the ISO file) and its speed; the
  // choice is handed to run.AcceptWriter, which checks the disc. True when confirmed.
  virtual bool SelectWriter(TEngineRun& run) = 0;
  // A source file changed while the image was built (Type 1 cannot be opened, 2 bigger,
  // 3 smaller than expected, others abort): true fixes it, false aborts the build. Fix
  // is the image tree's own answer.
  virtual bool AskFileProblem(const QString& FileName, int Type, bool Fix) = 0;
  // Opens the file manager on the file's folder.
  virtual void ShowInFolder(const QString& File) = 0;
  // Why the run cannot go on (an empty project, a kind this engine cannot write),
  // where the user looks before the window closes.
  virtual void ShowRefusal(const QString& Text) = 0;
};
