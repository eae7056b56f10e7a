#pragma once
// What the Manager's main controller asks of its window. The window implements it;
// tests fake it.

#include <QString>
#include <QStringList>
#include <cstdint>

#include "apps/manager/project/ProjectTypes.h"

class TFenwixSettings;
struct TWriterList;

// The answers of the named dialogs and of the message boxes.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// A file to choose: to open, or a name to save to.
struct TFileQuestion {
  bool Save = false;
  QString Title;
  QString Mask;      // "*.iso"
  QString MaskName;  // "ISO image files"
  QString Folder;
  QString FileName;
};

// The capacity bar's figures and the status bar's counts.
struct TProjectDetails {
  std::int64_t Max = 0;       // the target capacity
  std::int64_t Imported = 0;  // section 0: data already on the disc
  std::int64_t Own = 0;       // section 1: the project's own data
  QString Caption;
  QString Counts;  // "%d files, %d folders"
};

class IManagerMainView {
 public:
  virtual ~IManagerMainView() = default;
  // The kind chooser; false when it was cancelled.
  virtual bool AskProjectKind(std::uint8_t& kind) = 0;
  // The application is to end.
  virtual void QuitApplication() = 0;
  virtual void ShowSkippedFiles(const QString& caption, const QString& message, const QStringList& files) = 0;
  // Copies the settings into the window's controls of the same names.
  virtual void PutSettings(const TFenwixSettings& settings) = 0;
  // The project's kind was set up: the window shows its panes, title and sizes.
  virtual void ProjectKindSetUp() = 0;
  // The project's tree changed: the folder tree and the file list are filled again.
  virtual void DisplayFolderContent() = 0;
  virtual void ShowProjectDetails(const TProjectDetails& details) = 0;
  // A scan's start, progress (0 to 1) and end: true when the user asked to stop it.
  virtual bool ScanProgress(TGenericProgressOp op, double progress) = 0;
  // A short hint to the user (a refused action).
  virtual void ShowHint(const QString& text) = 0;
  // A failure the user must see and acknowledge: what failed, and why.
  virtual void ShowError(const QString& caption, const QString& message, const QString& reason) = 0;

  // The questions of the actions. A view that cannot ask answers as a cancel would.
  // The named dialog of key (Dlg_PatchISO, Dlg_CloseMultisession,
  // Dlg_SwitchToMultisession, Dlg_RemoveEntry): the button pressed.
  virtual int DisplayDialog(const QString& /*key*/) { return mrCancel; }
  // The audio stream of a media file with several to use; -1 when none was chosen.
  virtual int AskAudioTrack(const QString& /*fileName*/) { return -1; }
  // The chosen file; empty when cancelled.
  virtual QString AskFileName(const TFileQuestion& /*question*/) { return {}; }
  // "Save the changes?": mrYes, mrNo or mrCancel.
  virtual int AskSaveChanges(const QString& /*question*/) { return mrCancel; }
  virtual void ShowMessage(const QString& /*text*/) {}
  // The multisession disc chooser; false when cancelled.
  virtual bool AskMultisessionDisc() { return false; }

  // The writer toolbar.
  virtual void ShowWriterList(const TWriterList& /*list*/) {}
  virtual void ShowSpeeds(const QStringList& /*speeds*/, int /*index*/) {}
  virtual void ShowDiscStatus(const QString& /*html*/) {}
  virtual void EnableWriterTools(bool /*speeds*/, bool /*refresh*/, bool /*poll*/) {}
  // The balloon on the writer box; picture is a ReadyStatusID.
  virtual void ShowWriterBalloon(const QString& /*header*/, const QString& /*body*/, int /*picture*/) {}
};
