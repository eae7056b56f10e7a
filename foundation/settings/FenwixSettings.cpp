/*
 * Keeps the suite's settings in memory, fills them with defaults, overlays what the registry holds
 * and works out the few values that depend on the machine. Construction runs defaults first and
 * the load second; later edits live only in the fields until Save writes them, and NotifyChange is
 * a separate step that Save does not take. An empty text or list often means "not chosen": some
 * getters replace it on reading and keep the result in a mutable field. BuildTempFileName also
 * changes state, since a search that succeeds stores the folder it found as the temporary folder.
 */
#include "foundation/settings/FenwixSettings.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

#include "foundation/log/MainLogLocation.h"
#include "foundation/settings/ProgramPaths.h"
#include "foundation/system/DriveRoot.h"
#include "foundation/system/FileHelpers.h"
#include "foundation/system/LongPath.h"
#include "foundation/system/PathText.h"
#include "platform/ipc/WindowMessages.h"

namespace {

const QStringList kDefaultQuickAccess{QStringLiteral("Act_AddFiles"),        QStringLiteral("Act_AddFolder"),
                                      QStringLiteral("Act_SaveProject"),     QStringLiteral("Act_OpenProject"),
                                      QStringLiteral("Act_GeneralSettings"), QStringLiteral("Act_StartWrite")};

// Names apart by commas and white space. Split by hand: every program sets this at
// start, and compiling a pattern costs more than the split.
QStringList SplitActionNames(const QString& text) {
  // start is the index of the name being read, or -1 between names, so runs of separators yield no
  // empty names. For "a, b" the comma at 1 closes "a", the blank at 2 is skipped, and the end at 4
  // closes "b".
  QStringList names;
  qsizetype start = -1;
  for (qsizetype i = 0; i <= text.size(); ++i) {
    // The loop goes one step past the last character so that a name at the very end is closed too.
    // The size test must stay first, because text[i] is out of range on that step.
    const bool apart = i == text.size() || text[i] == u',' || text[i].isSpace();
    if (apart && start >= 0) {
      names << text.sliced(start, i - start);
      start = -1;
    } else if (!apart && start < 0) {
      start = i;
    }
  }
  return names;
}

// Whether a sound-event setting falls back to its default (no sound): its file is
// gone, or it still names one of the default sounds.
bool UsesDefaultSound(const QString& file, const QString& defaultPrefix) {
  // The prefix is looked for in the whole path, folder names included, and its case must match.
  return !FileExistsLong(file) || file.contains(defaultPrefix, Qt::CaseSensitive);
}

// The user's home folder or the per-user root, or a folder below one of them.
bool IsUnderUsersFolders(const QString& canonical) {
  QStringList roots{QDir::homePath()};
  const QString fenwixHome = qEnvironmentVariable("FENWIX_HOME");
  if (!fenwixHome.isEmpty()) roots << fenwixHome;
  for (const QString& root : roots) {
    // The root is resolved the same way as the folder under test, so symbolic links on either side
    // do not spoil the comparison. A root that does not exist resolves to an empty text and is
    // skipped; "/" is skipped because every absolute path would lie below it.
    const QString own = QFileInfo(root).canonicalFilePath();
    if (own.isEmpty() || own == QStringLiteral("/")) continue;
    // The delimiter keeps a sibling out: "/home/u10" starts with "/home/u1" but not with
    // "/home/u1/".
    if (canonical == own || canonical.startsWith(IncludeTrailingBackslash(own))) return true;
  }
  return false;
}

bool IsUsersOwnWritableFolder(const QString& folder) {
  if (folder.isEmpty() || !DirectoryExistsLong(folder)) return false;
  // A link inside the home folder is judged by where it leads. The write test comes last, so it
  // runs only on folders that already passed the location test.
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  return canonical != QStringLiteral("/") && IsUnderUsersFolders(canonical) && ForceWritableDirectory(canonical);
}

}  // namespace

TFenwixSettings::TFenwixSettings(const QString& registryPath, QObject* parent) : TQelSettings(registryPath, parent) {
  // Defaults must come before the load, which would otherwise be overwritten. A value the load
  // leaves alone keeps its default.
  SetDefaults();
  FNotifyMessage = fenwix::platform::RegisterWindowMessage(QStringLiteral("FxCD_SETTINGS_HAS_CHANGED"));
  LoadFromRegistry();
}

// Resets the fields only; nothing is written to the registry until Save. A new setting needs its
// default here or in one of the two helpers, or a reset will leave its old value standing.
void TFenwixSettings::SetDefaults() {
  FGen_UseSIC = false;
  FGen_DefaultProjectType = 0;
  FQuickAccess = kDefaultQuickAccess;
  FGen_CloseStarter = false;
  FWe_EnableMultiInstance = true;
  FWe_ShowToolbarCaption = false;
  // Left empty on purpose: the getters of this folder and of the project location work out the
  // real path at the first read.
  FWe_MP3TempFolder.clear();
  FWe_DefaultProjectLocation.clear();
  FWe_DefaultFileImportLocation.clear();
  FWe_DefaultISOLocation.clear();
  FWe_DefaultDVDVideoLocation.clear();
  FWe_DefaultBDVideoLocation.clear();
  FGen_DoNotCloseOnCompletion = true;
  FGen_Eject = true;
  FGen_VerifyMedia = false;
  FGen_CheckUpdate = true;
  FGen_PollPeriodDays = 7;
  FGen_AdvancedUser = false;
  FDisp_OnTop = false;
  FDisp_AutoTransparency = false;
  FDisp_Opacity = 50;
  FDisp_TimeDelay = 30;
  FDisp_ShowDetails = false;
  FDisp_ShowHint = false;
  FLab_PromptToEdit = false;
  FLab_NameChoice = 4;
  FLab_FixedName = QStringLiteral("MY_BACKUP");
  FFs_WarnOnFileChange = true;
  FFs_IncludeSystem = false;
  FFs_IncludeHidden = true;
  FFs_AlwaysUsePathName = false;
  FFs_PreservePathName = false;
  FFs_IncludeIso = true;
  FFs_IncludeJoliet = true;
  FFs_IncludeUdf = false;
  FFs_IncludeCGMS = false;
  FFs_IncludeIsoFileVersion = false;
  FRw_AutoErase = false;
  FRw_SlowErase = false;
  FLog_SaveLog = true;
  FLog_Incremental = true;
  FLog_FileName = MainLogFileName();
  FLog_MaxLines = 0;
  SetWritingDefaults();
  SetAudioDefaults();
  FStat_Allow = true;
  FSapp_CurrentPage = 0;
}

void TFenwixSettings::SetWritingDefaults() {
  FWe_AnotherCopy = false;
  // Together with the empty FWe_TempFolder this makes BuildTempFileName search for a folder by
  // itself.
  FWe_AutoTemp = true;
  FWe_DefaultDriveLetter.clear();
  FWe_TempFolder.clear();
  FWe_CacheAllFiles = false;
  FWe_CacheNetworkFiles = true;
  FWe_CacheRemovableMediaFiles = true;
  FWe_CacheSmallFiles = true;
  FWe_SmallBelowSize = 8;
  FWe_WarnRestrictedProcess = false;
  FWe_AllowOverburn = false;
  FMs_UseMultisession = false;
  FMs_EraseRw = true;
  FMs_MsBehaviour = MSP_ASK;
  FMs_ImportPreviousSession = true;
  FMs_PreserveVolumeName = true;
  FMs_DuplicateDirBehaviour = DDB_OVERRIDE;
  FMs_DuplicateFileBehaviour = DFB_OVERRIDE;
  FWd_DefaultDataWriter = 0;
  FWd_DefaultVideoWriter = 0;
  FWd_DefaultAudioWriter = 0;
  FWd_TargetCdFloatingSpeed = 0;
  FWd_TargetDvdFloatingSpeed = 0;
  FWd_TargetBdFloatingSpeed = 0;
  FWd_ShowWriterSelectionDialog = false;
  FWd_HdBurn = true;
  FWd_Sao = true;
  FWd_WriteAsDvdRom = false;
}

void TFenwixSettings::SetAudioDefaults() {
  FAud_AutoAdjust = true;
  FAud_NoGap = true;
  FAud_SoundLevel = -18;
  FAud_ShellTolerance = 50;
  FAud_SampleSound.clear();
  FAud_PlayProjectAsPlaylist = false;
  FAud_MP3ConversionBitrate = 1;
  FSe_PlaySoundEvents = true;
  // The default sound of every event is none.
  FSe_OnCompletion.clear();
  FSe_OnQuestion.clear();
  FSe_OnMediaRequired.clear();
  FSe_OnProblemDetected.clear();
  FSe_OnUpdateAvailable.clear();
}

bool TFenwixSettings::Save() {
  // The table pairs each sound field with the file name prefix of its default sound. It holds
  // pointers to the members, so clearing an entry changes this object as well as what is stored,
  // and the change remains even if the write fails.
  const struct {
    QString* setting;
    const char* prefix;
  } sounds[] = {
      {&FSe_OnCompletion, "OnOperationComplete_"},        {&FSe_OnQuestion, "OnQuestion_"},
      {&FSe_OnMediaRequired, "OnWritableMediaRequired_"}, {&FSe_OnProblemDetected, "OnProblemDetected_"},
      {&FSe_OnUpdateAvailable, "OnNewVersion_"},
  };
  for (const auto& sound : sounds) {
    if (UsesDefaultSound(*sound.setting, QLatin1String(sound.prefix))) sound.setting->clear();
  }
  return SaveToRegistry();
}

bool TFenwixSettings::NotifyChange() const {
  return fenwix::platform::PostMessage(fenwix::platform::HWND_BROADCAST, FNotifyMessage, 0, 0);
}

QString TFenwixSettings::Gen_QuickAccessButtons() const {
  // An empty list cannot be read back: after setting "" or ", ," the next read restores the
  // defaults, and the field then holds them.
  if (FQuickAccess.isEmpty()) FQuickAccess = kDefaultQuickAccess;
  return FQuickAccess.join(QLatin1Char(','));
}

void TFenwixSettings::SetGen_QuickAccessButtons(const QString& value) { FQuickAccess = SplitActionNames(value); }

QString TFenwixSettings::We_MP3TempFolder() const {
  // The computed path is kept in the field, so after the first read the setting is no longer
  // empty. The delimiter is added to the returned text only; a folder set without one stays so in
  // the field.
  if (FWe_MP3TempFolder.isEmpty()) {
    FWe_MP3TempFolder = GetSpecialFolderPath(CSIDL_COMMON_APPDATA) + QStringLiteral("/Qel/MP3Temp/");
  }
  return IncludeTrailingBackslash(FWe_MP3TempFolder);
}

QString TFenwixSettings::We_DefaultProjectLocation() const {
  // Only the built-in path is sure to end in a delimiter; a location that was set is returned
  // exactly as given.
  if (FWe_DefaultProjectLocation.isEmpty()) {
    FWe_DefaultProjectLocation = GetFenwixInstallFolder() + QStringLiteral("/Projects/");
  }
  return FWe_DefaultProjectLocation;
}

QString TFenwixSettings::GetQuickAccessButton(int index) const {
  if (FQuickAccess.isEmpty()) FQuickAccess = kDefaultQuickAccess;
  return index >= 0 && index < FQuickAccess.size() ? FQuickAccess.at(index) : QString();
}

void TFenwixSettings::SetQuickAccessButton(int index, const QString& name) {
  // The defaults are filled in before the index is checked, so an index refers to the buttons a
  // reader would see. With an empty list, replacing entry 2 changes the third default and keeps
  // the other five.
  if (FQuickAccess.isEmpty()) FQuickAccess = kDefaultQuickAccess;
  if (index >= 0 && index < FQuickAccess.size()) FQuickAccess[index] = name;
}

int64_t TFenwixSettings::FreeBytesAt(const QString& folder) const { return GetDiskFreeBytes(folder); }

QDateTime TFenwixSettings::LocalNow() const { return QDateTime::currentDateTime(); }

QString TFenwixSettings::CurrentFolder() const { return QDir::currentPath(); }

bool TFenwixSettings::PlaceIn(const QString& folder, QString& name, int64_t minimumSize) {
  // Room is checked before anything is changed, so after a false the caller can try the next
  // folder with the same bare name. Exactly minimumSize bytes free is not enough.
  if (folder.isEmpty() || FreeBytesAt(folder) <= minimumSize) return false;
  FWe_TempFolder = folder;
  name = IncludeTrailingBackslash(folder) + name;
  return true;
}

bool TFenwixSettings::BuildTempFileName(QString& name, int64_t minimumSize) {
  // The name is built once, before the search, so each folder is tried with the same one. The
  // milliseconds keep apart names made from the same base within one second.
  name = ExtractFileNamePart(name) + QLatin1Char('_') + LocalNow().toString(QStringLiteral("MMddyyyy_hhmmss_zzz")) +
         QStringLiteral(".iso");

  if (!FWe_AutoTemp && !FWe_TempFolder.isEmpty()) {
    // A folder the user chose is taken as it is; only its room is checked.
    const bool roomy = FreeBytesAt(FWe_TempFolder) > minimumSize;
    // The folder is put in front even when there is too little room, so here a false comes with a
    // full path. No other folder is tried.
    name = IncludeTrailingBackslash(FWe_TempFolder) + name;
    return roomy;
  }

  // A stored folder may come from an earlier build that took "/" or a system folder:
  // it is kept only on the same terms as the current folder below.
  const QString candidate = IsUsersOwnWritableFolder(FWe_TempFolder)
                                ? FWe_TempFolder
                                : GetSpecialFolderPath(CSIDL_COMMON_APPDATA) + QStringLiteral("/Qel");
  // Only one candidate is tried at this step: if the stored folder qualifies but is too full, the
  // search goes on to the current folder and not to the shared data folder. A missing candidate is
  // created first.
  if ((DirectoryExistsLong(candidate) || ForceDirectoriesLong(candidate)) && PlaceIn(candidate, name, minimumSize)) {
    return true;
  }
  // The current folder is often "/" or a system folder: it is taken, and stored as
  // the temporary folder, only when it is one of the user's own and can be written.
  const QString current = CurrentFolder();
  if (IsUsersOwnWritableFolder(current) && PlaceIn(current, name, minimumSize)) return true;
  for (const QChar letter : GetLocalDriveLetters()) {
    // A letter without a root folder is skipped, and a root must meet the same terms as the
    // current folder. If none fits, name stays bare and FWe_TempFolder is unchanged.
    const std::optional<QString> root = DriveRootFolder(letter);
    if (root && IsUsersOwnWritableFolder(*root) && PlaceIn(*root, name, minimumSize)) return true;
  }
  return false;
}

std::optional<float> TFenwixSettings::GetNearestFloatWritingSpeed(std::span<const float> speeds, float desired,
                                                                  int& index) {
  if (speeds.empty()) {
    index = -1;
    return std::nullopt;
  }
  size_t chosen = 0;
  // Relies on descending order: a wish above the first entry takes the fastest speed, one below
  // the last takes the slowest. A wish of 0 therefore gives the slowest of a list of positive
  // speeds.
  if (desired > speeds.front()) {
    chosen = 0;
  } else if (desired < speeds.back()) {
    chosen = speeds.size() - 1;
  } else {
    // Walks down while the next entry is at least as near. For 16, 8, 4 and a wish of 6, it moves
    // to 8 (distance 2 against 10), then to 4, because 2 against 2 counts as nearer. The equality
    // test stops at the first of several equal entries.
    while (chosen + 1 < speeds.size() && speeds[chosen] != desired &&
           std::fabs(speeds[chosen + 1] - desired) <= std::fabs(speeds[chosen] - desired)) {
      ++chosen;
    }
  }
  index = static_cast<int>(chosen);
  return speeds[chosen];
}
