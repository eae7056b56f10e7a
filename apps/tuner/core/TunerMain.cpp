#include "apps/tuner/core/TunerMain.h"

#include <QDir>
#include <QFileInfo>

#include "apps/launch/ProgramLocators.h"
#include "apps/tuner/core/SpeedChoice.h"
#include "apps/tuner/core/TemporaryFilesCleaner.h"
#include "apps/tuner/core/TunerView.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/settings/QelProduct.h"
#include "foundation/system/FileHelpers.h"
#include "foundation/system/Format.h"
#include "foundation/system/LongPath.h"
#include "foundation/system/PathText.h"
#include "foundation/system/VersionInfo.h"
#include "platform/registry/Registry.h"

namespace {

const QStringList kSpeedBoxes = {QStringLiteral("Wd_CbTargetCdSpeed"), QStringLiteral("Wd_CbTargetDvdSpeed"),
                                 QStringLiteral("Wd_CbTargetBdSpeed")};

QString ApplicationTitle() { return QStringLiteral("FenwixDVD Settings"); }

// The suite's folder in the all-users data folder (a private per-user folder here).
QString QelDataFolder() { return IncludeTrailingBackslash(GetSpecialFolderPath(CSIDL_COMMON_APPDATA)) + "Qel"; }

QString VersionOf(const QString& program) {
  QString version;
  if (!program.isEmpty() && GetFileVersionText(program, version)) return version;
  return LocaliseText("(not installed)");
}

}  // namespace

TTunerMain::TTunerMain(TFenwixSettings& settings, ITunerView& view, TCmdLine cmdLine)
    : FSettings(settings), FView(view), FCmdLine(std::move(cmdLine)) {}

const QStringList& TTunerMain::SoundEvents() {
  static const QStringList events = {QStringLiteral("OnCompletion"), QStringLiteral("OnQuestion"),
                                     QStringLiteral("OnMediaRequired"), QStringLiteral("OnProblemDetected"),
                                     QStringLiteral("OnUpdateAvailable")};
  return events;
}

void TTunerMain::Activate() {
  bool firstRun = true;
  try {
    fenwix::platform::Registry reg(fenwix::platform::HKEY_CURRENT_USER);
    firstRun = !reg.OpenKeyReadOnly(FSettings.FullRegistryPath()) || !reg.ValueExists(QStringLiteral("We_AutoTemp"));
  } catch (const std::exception&) {
    // An unreadable store counts as a first run; the load below reports it.
  }
  if (firstRun) FSettings.SetDefaults();
  FSettings.LoadFromRegistry();
  FView.PutSettings(FSettings);
  SetChecked(QStringLiteral("Lab_AutoLabel"), !FSettings.Lab_PromptToEdit());
  SetChecked(QStringLiteral("Rw_QuickErase"), !FSettings.Rw_SlowErase());
  SetChecked(QStringLiteral("We_ManualTemp"), !FSettings.We_AutoTemp());
  RefreshDependentStates();
  TempFolderClicked();
  ShowSpeeds();

  // Tarvex reads a written disc back itself, so the check does not wait for Pelmark;
  // the caption still says whether Pelmark is there.
  const bool pelmark = ProgramInstalled(GetPelmarkPath());
  SetEnabled(QStringLiteral("Gen_VerifyMedia"), pelmark || ProgramInstalled(GetEnginePath()));
  SetCaption(QStringLiteral("Gen_VerifyMedia"),
             LocaliseText("Verify media with Qel Pelmark") +
                 (pelmark ? QString() : QLatin1Char(' ') + LocaliseText("(not installed)")));

  bool numeric = false;
  int page = FCmdLine.GetSwitchParam(QStringLiteral("startpage")).toInt(&numeric);
  if (!numeric || page < 0 || page >= kPageCount) page = FSettings.Sapp_CurrentPage();
  if (page < 0 || page >= kPageCount) page = kGeneralPage;
  FView.ShowPage(page);
  // The caption follows the page even when it was the one shown already.
  PageChanged(page);

  ShowVersions();
  CheckLogFile();
  SetEnabled(QStringLiteral("Bt_SetKorv"), ProgramInstalled(GetKorvSetupPath()));
}

bool TTunerMain::Apply() {
  const QString folder = ExcludeTrailingSlash(Text(QStringLiteral("We_TempFolder")));
  if (!Checked(QStringLiteral("We_AutoTemp")) && (folder.isEmpty() || !DirectoryExistsLong(folder))) {
    FView.MessageBox(LocaliseText("The temporary folder you have selected is incorrect. ") + QStringLiteral("\r\n") +
                         LocaliseText("Please select another folder or cancel."),
                     ApplicationTitle(), TBoxKind::Error);
    FView.ShowPage(kGeneralPage);
    FView.FocusControl(QStringLiteral("We_TempFolder"));
    FCanClose = false;
    return false;
  }
  FSettings.SetWd_TargetCdFloatingSpeed(ComboSpeedValue(Items(kSpeedBoxes[0]), ItemIndex(kSpeedBoxes[0])));
  FSettings.SetWd_TargetDvdFloatingSpeed(ComboSpeedValue(Items(kSpeedBoxes[1]), ItemIndex(kSpeedBoxes[1])));
  FSettings.SetWd_TargetBdFloatingSpeed(ComboSpeedValue(Items(kSpeedBoxes[2]), ItemIndex(kSpeedBoxes[2])));
  FView.GetSettings(FSettings);
  // Saved before the announcement, so that a listener reads the new values.
  if (!FSettings.Save()) {
    FView.MessageBox(LocaliseText("The settings could not be saved."), ApplicationTitle(), TBoxKind::Error);
    FCanClose = false;
    return false;
  }
  FSettings.NotifyChange();
  FView.PutSettings(FSettings);
  ShowSpeeds();
  AutoAdjustClicked();
  FCanClose = true;
  return true;
}

bool TTunerMain::CloseQuery() {
  const bool answer = FCanClose;
  FCanClose = true;
  return answer;
}

void TTunerMain::ResetToDefaults() {
  if (!FView.MessageBox(LocaliseText("This will reset all settings to their default values. Do you want to continue?"),
                        ApplicationTitle(), TBoxKind::Question))
    return;
  FSettings.SetDefaults();
  FView.PutSettings(FSettings);
  SetChecked(QStringLiteral("Lab_AutoLabel"), !FSettings.Lab_PromptToEdit());
  SetChecked(QStringLiteral("Rw_QuickErase"), !FSettings.Rw_SlowErase());
  SetChecked(QStringLiteral("We_ManualTemp"), !FSettings.We_AutoTemp());
  ShowSpeeds();
  RefreshDependentStates();
}

void TTunerMain::PageChanged(int index) {
  FSettings.SetSapp_CurrentPage(index);
  FView.SetCaption(LocaliseText("Kestory Settings") +
                   SafeFormat(QStringLiteral(" - %s -"), {FView.PageCaption(index)}));
}

void TTunerMain::RefreshDependentStates() {
  AutoAdjustClicked();
  SoundLevelChanged();
  AutoLabelClicked();
  SaveLogClicked();
  ImportPreviousSessionClicked();
  UseMultisessionClicked();
  PlaySoundEventsClicked();
  const bool manual = !Checked(QStringLiteral("We_AutoTemp"));
  SetEnabled(QStringLiteral("We_TempFolder"), manual);
  SetEnabled(QStringLiteral("We_BT_Select_temp_folder"), manual);
}

void TTunerMain::AutoAdjustClicked() {
  const bool on = Checked(QStringLiteral("Aud_AutoAdjust"));
  SetEnabled(QStringLiteral("Aud_SoundLevel"), on);
  SetEnabled(QStringLiteral("Audio_Db"), on);
}

void TTunerMain::SoundLevelChanged() {
  const int position = FView.ControlValue(QStringLiteral("Aud_SoundLevel"), QStringLiteral("Position")).toInt();
  SetCaption(QStringLiteral("Audio_Db"), SafeFormat(LocaliseText("%d dB"), {position}));
}

void TTunerMain::AutoLabelClicked() {
  const bool on = Checked(QStringLiteral("Lab_AutoLabel"));
  SetEnabled(QStringLiteral("Lab_NameChoice"), on);
  NameChoiceChanged();
}

void TTunerMain::NameChoiceChanged() {
  // Only the first two naming rules use the fixed name.
  const int choice = ItemIndex(QStringLiteral("Lab_NameChoice"));
  const bool fixed = Checked(QStringLiteral("Lab_AutoLabel")) && (choice == 0 || choice == 1);
  SetEnabled(QStringLiteral("cdlabel_lbl_fixedname"), fixed);
  SetEnabled(QStringLiteral("Lab_FixedName"), fixed);
}

void TTunerMain::SaveLogClicked() {
  const bool on = Checked(QStringLiteral("Log_SaveLog"));
  for (const char* name : {"Log_Incremental", "Log_Filename", "log_bt_browsefile", "Log_MaxLines"})
    SetEnabled(QString::fromLatin1(name), on);
}

void TTunerMain::IncludeIsoClicked() {
  if (!Checked(QStringLiteral("Fs_IncludeIso")) && !Checked(QStringLiteral("Fs_IncludeUdf")))
    SetChecked(QStringLiteral("Fs_IncludeJoliet"), true);
}

void TTunerMain::ImportPreviousSessionClicked() {
  SetEnabled(QStringLiteral("Ms_DuplicateFileBehaviour"), Checked(QStringLiteral("Ms_ImportPreviousSession")));
}

void TTunerMain::UseMultisessionClicked() {
  const bool on = !Checked(QStringLiteral("Ms_UseMultisession"));
  SetEnabled(QStringLiteral("ms_lb_casequestion"), on);
  SetEnabled(QStringLiteral("Ms_MsBehaviour"), on);
}

void TTunerMain::PlaySoundEventsClicked() {
  const bool on = Checked(QStringLiteral("Se_PlaySoundEvents"));
  for (const QString& event : SoundEvents()) {
    for (const char* prefix : {"hd_", "Se_", "bt_Browse", "bt_Play"})
      SetEnabled(QString::fromLatin1(prefix) + event, on);
  }
}

void TTunerMain::TempFolderClicked() {
  const bool manual = !Checked(QStringLiteral("We_AutoTemp"));
  SetEnabled(QStringLiteral("We_TempFolder"), manual);
  SetEnabled(QStringLiteral("We_BT_Select_temp_folder"), manual);
  if (manual && !DirectoryExistsLong(ExcludeTrailingSlash(Text(QStringLiteral("We_TempFolder"))))) {
    const QString folder = QelDataFolder();
    if (ForceDirectoriesLong(folder)) SetText(QStringLiteral("We_TempFolder"), folder);
  }
  FSettings.SetWe_TempFolder(Text(QStringLiteral("We_TempFolder")));
}

void TTunerMain::BrowseTempFolder() {
  const QString current = Text(QStringLiteral("We_TempFolder"));
  const QString chosen =
      FView.ChooseFolder(LocaliseText("Select the folder where Qel Kestory will store temporary files:"),
                         DirectoryExistsLong(current) ? current : QString());
  if (chosen.isEmpty()) return;
  SetText(QStringLiteral("We_TempFolder"), IncludeTrailingBackslash(chosen));
  FSettings.SetWe_TempFolder(Text(QStringLiteral("We_TempFolder")));
}

void TTunerMain::BrowseSoundFile(const QString& event) {
  const QString filter = LocaliseText("All supported audio formats") +
                         QStringLiteral(" (*.mp? *.ogg *.wav *.wma *.asf *.ape *.ac3 *.mpc);;") +
                         LocaliseText("Mpeg audio (mp3, mp2, mp1, mpa)") + QStringLiteral(" (*.mp?);;") +
                         LocaliseText("Ogg Vorbis (ogg)") + QStringLiteral(" (*.ogg);;") + LocaliseText("Wave (wav)") +
                         QStringLiteral(" (*.wav);;") + LocaliseText("Windows Media (wma, asf)") +
                         QStringLiteral(" (*.wma *.asf);;") + LocaliseText("Monkey Audio (ape)") +
                         QStringLiteral(" (*.ape);;") + LocaliseText("DVD audio (ac3)") + QStringLiteral(" (*.ac3);;") +
                         LocaliseText("Musepack (mpc)") + QStringLiteral(" (*.mpc);;") +
                         LocaliseText("Any files (*.*)") + QStringLiteral(" (*)");
  const QString edit = QStringLiteral("Se_") + event;
  const QString current = Text(edit);
  const QString chosen =
      FView.ChooseFile(SafeFormat(LocaliseText("Select a sound for %s"), {Caption(QStringLiteral("hd_") + event)}),
                       filter, FileExistsLong(current) ? current : QString());
  if (!chosen.isEmpty()) SetText(edit, chosen);
}

void TTunerMain::PlaySoundClicked() {
  // Nothing plays the sounds here; the buttons come back at once.
  EnablePlaySound(false);
  EnablePlaySound(Checked(QStringLiteral("Se_PlaySoundEvents")));
}

void TTunerMain::EnablePlaySound(bool enable) {
  for (const QString& event : SoundEvents()) SetEnabled(QStringLiteral("bt_Play") + event, enable);
}

void TTunerMain::OpenLogFile() {
  const QString log = Text(QStringLiteral("Log_Filename"));
  if (FileExistsLong(log)) FView.OpenDocument(log);
}

void TTunerMain::OpenWebPage() {
  if (const TQelProduct* product = GetRunningProduct()) FView.OpenDocument(GetProductPageUrl(*product));
}

void TTunerMain::CleanTemporaryFiles() { ::CleanTemporaryFiles(FSettings, FView); }

void TTunerMain::RunDriverSetup() {
  const QString setup = GetKorvSetupPath();
  if (!ProgramInstalled(setup)) return;
  SetEnabled(QStringLiteral("Bt_SetKorv"), false);
  FView.RunAndWait(setup);
  SetEnabled(QStringLiteral("Bt_SetKorv"), true);
}

void TTunerMain::ShowSpeeds() {
  const float speeds[] = {FSettings.Wd_TargetCdFloatingSpeed(), FSettings.Wd_TargetDvdFloatingSpeed(),
                          FSettings.Wd_TargetBdFloatingSpeed()};
  for (int i = 0; i < 3; ++i) SetItemIndex(kSpeedBoxes[i], SelectComboSpeed(Items(kSpeedBoxes[i]), speeds[i]).Index);
}

void TTunerMain::ShowVersions() {
  QString own;
  SetCaption(QStringLiteral("LbVersion_FxD"), VersionOf(GetEnginePath()));
  SetCaption(QStringLiteral("LbVersion_Manager"), VersionOf(GetManagerPath()));
  SetCaption(QStringLiteral("LbVersion_Settings"), GetFileVersionText(QString(), own) ? own : QString());
}

void TTunerMain::CheckLogFile() {
  const QString log = Text(QStringLiteral("Log_Filename"));
  const QFileInfo info(log);
  if (!log.isEmpty() && info.isFile() && info.dir().exists()) return;
  const QString folder = QelDataFolder();
  ForceDirectoriesLong(folder);
  SetText(QStringLiteral("Log_Filename"), IncludeTrailingBackslash(folder) + QStringLiteral("FenwixDVD.log"));
}

bool TTunerMain::Checked(const QString& name) const {
  return FView.ControlValue(name, QStringLiteral("Checked")).toInt() != 0;
}

void TTunerMain::SetChecked(const QString& name, bool on) {
  FView.SetControlValue(name, QStringLiteral("Checked"), on ? 1 : 0);
}

void TTunerMain::SetEnabled(const QString& name, bool on) {
  FView.SetControlValue(name, QStringLiteral("Enabled"), on ? 1 : 0);
}

QString TTunerMain::Text(const QString& name) const {
  return FView.ControlValue(name, QStringLiteral("Text")).toString();
}

void TTunerMain::SetText(const QString& name, const QString& text) {
  FView.SetControlValue(name, QStringLiteral("Text"), text);
}

QString TTunerMain::Caption(const QString& name) const {
  return FView.ControlValue(name, QStringLiteral("Caption")).toString();
}

void TTunerMain::SetCaption(const QString& name, const QString& text) {
  FView.SetControlValue(name, QStringLiteral("Caption"), text);
}

QStringList TTunerMain::Items(const QString& name) const {
  return FView.ControlValue(name, QStringLiteral("Items")).toStringList();
}

int TTunerMain::ItemIndex(const QString& name) const {
  const QVariant index = FView.ControlValue(name, QStringLiteral("ItemIndex"));
  return index.isValid() ? index.toInt() : -1;
}

void TTunerMain::SetItemIndex(const QString& name, int index) {
  FView.SetControlValue(name, QStringLiteral("ItemIndex"), index);
}
