#pragma once
// Tuner's window without widgets: the settings copied into the controls named after
// them and back, Apply / OK / Reset, the speed boxes, the dependent controls, the
// temporary folder, the versions and the links. Controls are reached by name, like
// everything else of the window, through ITunerView.

#include <QString>
#include <QStringList>

#include "foundation/system/CmdLine.h"

class TFenwixSettings;
class ITunerView;

class TTunerMain {
 public:
  static constexpr int kPageCount = 13;
  static constexpr int kGeneralPage = 0;

  TTunerMain(TFenwixSettings& settings, ITunerView& view, TCmdLine cmdLine);

  // The first activation: defaults on a first run, the settings loaded into the
  // controls, the dependent states, the start page, versions and the log file.
  void Activate();
  // False (nothing saved) when the manual temporary folder does not exist.
  bool Apply();
  // Whether the window may close now; a refused Apply holds it open once.
  bool CloseQuery();
  // Asks, then puts the defaults into the controls; nothing is saved.
  void ResetToDefaults();
  void PageChanged(int index);

  void AutoAdjustClicked();
  void SoundLevelChanged();
  void AutoLabelClicked();
  void NameChoiceChanged();
  void SaveLogClicked();
  void IncludeIsoClicked();
  void ImportPreviousSessionClicked();
  void UseMultisessionClicked();
  void PlaySoundEventsClicked();
  void TempFolderClicked();
  void BrowseTempFolder();
  void BrowseSoundFile(const QString& event);  // "OnCompletion", ...
  void PlaySoundClicked();
  void OpenLogFile();
  void OpenWebPage();
  void CleanTemporaryFiles();
  void RunDriverSetup();

  // The five sound events, as the suffixes of their controls' names.
  static const QStringList& SoundEvents();

 private:
  void RefreshDependentStates();
  void ShowSpeeds();
  void ShowVersions();
  void CheckLogFile();
  void EnablePlaySound(bool enable);

  bool Checked(const QString& name) const;
  void SetChecked(const QString& name, bool on);
  void SetEnabled(const QString& name, bool on);
  QString Text(const QString& name) const;
  void SetText(const QString& name, const QString& text);
  QString Caption(const QString& name) const;
  void SetCaption(const QString& name, const QString& text);
  QStringList Items(const QString& name) const;
  int ItemIndex(const QString& name) const;
  void SetItemIndex(const QString& name, int index);

  TFenwixSettings& FSettings;
  ITunerView& FView;
  TCmdLine FCmdLine;
  bool FCanClose = true;
};
