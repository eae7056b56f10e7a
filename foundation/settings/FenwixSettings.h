#pragma once
// The suite's settings: one object per program (Manager, Tarvex, Tuner, Starter), all
// of them reading and writing HKEY_CURRENT_USER "\Software\Qel\Fenwix\5.0". Each
// setting is a published property (getter named like the setting, setter Set…);
// the base class stores them by name.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>

#include "foundation/settings/QelSettings.h"

// A setting: the property, its getter and setter and the field F<name>. The setter
// only stores the value.
#define FX_SETTING(type, name)                    \
  Q_PROPERTY(type name READ name WRITE Set##name) \
 public:                                          \
  type name() const { return F##name; }           \
  void Set##name(type value) { F##name = value; } \
                                                  \
 private:                                         \
  type F##name{};

class TFenwixSettings : public TQelSettings {
  Q_OBJECT

 public:
  enum TMultisessionPolicy { MSP_ASK, MSP_REQUIREBLANK, MSP_WRITEANDCONTINUE, MSP_WRITEANDCLOSE };
  Q_ENUM(TMultisessionPolicy)
  enum TDuplicateDirBehaviour { DDB_MERGE, DDB_OVERRIDE, DDB_IGNORE };
  Q_ENUM(TDuplicateDirBehaviour)
  enum TDuplicateFileBehaviour { DFB_REPLACEIFNEWER, DFB_OVERRIDE, DFB_IGNORE };
  Q_ENUM(TDuplicateFileBehaviour)

  FX_SETTING(bool, Gen_UseSIC)
  FX_SETTING(int, Gen_DefaultProjectType)
  Q_PROPERTY(QString Gen_QuickAccessButtons READ Gen_QuickAccessButtons WRITE SetGen_QuickAccessButtons)
  FX_SETTING(bool, Gen_CloseStarter)
  FX_SETTING(bool, We_EnableMultiInstance)
  FX_SETTING(bool, We_ShowToolbarCaption)
  Q_PROPERTY(QString We_MP3TempFolder READ We_MP3TempFolder WRITE SetWe_MP3TempFolder)
  Q_PROPERTY(QString We_DefaultProjectLocation READ We_DefaultProjectLocation WRITE SetWe_DefaultProjectLocation)
  FX_SETTING(QString, We_DefaultFileImportLocation)
  FX_SETTING(QString, We_DefaultISOLocation)
  FX_SETTING(QString, We_DefaultDVDVideoLocation)
  FX_SETTING(QString, We_DefaultBDVideoLocation)
  FX_SETTING(bool, Gen_DoNotCloseOnCompletion)
  FX_SETTING(bool, Gen_Eject)
  FX_SETTING(bool, Gen_VerifyMedia)
  FX_SETTING(bool, Gen_CheckUpdate)
  FX_SETTING(int, Gen_PollPeriodDays)
  FX_SETTING(bool, Gen_AdvancedUser)
  FX_SETTING(bool, Disp_OnTop)
  FX_SETTING(bool, Disp_AutoTransparency)
  FX_SETTING(int, Disp_Opacity)
  FX_SETTING(int, Disp_TimeDelay)
  FX_SETTING(bool, Disp_ShowDetails)
  FX_SETTING(bool, Disp_ShowHint)
  FX_SETTING(bool, Lab_PromptToEdit)
  FX_SETTING(int, Lab_NameChoice)
  FX_SETTING(QString, Lab_FixedName)
  FX_SETTING(bool, Fs_WarnOnFileChange)
  FX_SETTING(bool, Fs_IncludeSystem)
  FX_SETTING(bool, Fs_IncludeHidden)
  FX_SETTING(bool, Fs_AlwaysUsePathName)
  FX_SETTING(bool, Fs_PreservePathName)
  FX_SETTING(bool, Fs_IncludeIso)
  FX_SETTING(bool, Fs_IncludeJoliet)
  FX_SETTING(bool, Fs_IncludeUdf)
  FX_SETTING(bool, Fs_IncludeCGMS)
  FX_SETTING(bool, Fs_IncludeIsoFileVersion)
  FX_SETTING(bool, Rw_AutoErase)
  FX_SETTING(bool, Rw_SlowErase)
  FX_SETTING(bool, Log_SaveLog)
  FX_SETTING(bool, Log_Incremental)
  FX_SETTING(QString, Log_FileName)
  FX_SETTING(int, Log_MaxLines)
  FX_SETTING(bool, We_AnotherCopy)
  FX_SETTING(bool, We_AutoTemp)
  FX_SETTING(QString, We_DefaultDriveLetter)
  FX_SETTING(QString, We_TempFolder)
  FX_SETTING(bool, We_CacheAllFiles)
  FX_SETTING(bool, We_CacheNetworkFiles)
  FX_SETTING(bool, We_CacheRemovableMediaFiles)
  FX_SETTING(bool, We_CacheSmallFiles)
  FX_SETTING(qint64, We_SmallBelowSize)
  FX_SETTING(bool, We_WarnRestrictedProcess)
  FX_SETTING(bool, We_AllowOverburn)
  FX_SETTING(bool, Ms_UseMultisession)
  FX_SETTING(bool, Ms_EraseRw)
  FX_SETTING(TMultisessionPolicy, Ms_MsBehaviour)
  FX_SETTING(bool, Ms_ImportPreviousSession)
  FX_SETTING(bool, Ms_PreserveVolumeName)
  FX_SETTING(TDuplicateDirBehaviour, Ms_DuplicateDirBehaviour)
  FX_SETTING(TDuplicateFileBehaviour, Ms_DuplicateFileBehaviour)
  FX_SETTING(bool, Aud_AutoAdjust)
  FX_SETTING(bool, Aud_NoGap)
  FX_SETTING(int, Aud_SoundLevel)
  FX_SETTING(int, Aud_ShellTolerance)
  FX_SETTING(QString, Aud_SampleSound)
  FX_SETTING(bool, Aud_PlayProjectAsPlaylist)
  FX_SETTING(int, Aud_MP3ConversionBitrate)
  FX_SETTING(char, Wd_DefaultDataWriter)
  FX_SETTING(char, Wd_DefaultVideoWriter)
  FX_SETTING(char, Wd_DefaultAudioWriter)
  FX_SETTING(float, Wd_TargetCdFloatingSpeed)
  FX_SETTING(float, Wd_TargetDvdFloatingSpeed)
  FX_SETTING(float, Wd_TargetBdFloatingSpeed)
  FX_SETTING(bool, Wd_ShowWriterSelectionDialog)
  FX_SETTING(bool, Wd_HdBurn)
  FX_SETTING(bool, Wd_Sao)
  FX_SETTING(bool, Wd_WriteAsDvdRom)
  FX_SETTING(bool, Stat_Allow)
  FX_SETTING(bool, Se_PlaySoundEvents)
  FX_SETTING(QString, Se_OnCompletion)
  FX_SETTING(QString, Se_OnQuestion)
  FX_SETTING(QString, Se_OnMediaRequired)
  FX_SETTING(QString, Se_OnProblemDetected)
  FX_SETTING(QString, Se_OnUpdateAvailable)
  FX_SETTING(int, Sapp_CurrentPage)

 public:
  // Loads from the registry at registryPath; empty means the running product's key.
  explicit TFenwixSettings(const QString& registryPath = {}, QObject* parent = nullptr);

  void SetDefaults() override;

  // A sound-event setting whose file does not exist, or that still names a default
  // sound, gets its default (no sound); then everything is written.
  bool Save();
  // Broadcasts WM_NOTIFYFXCDSETTINGCHANGE with both parameters 0 to every program of
  // this user; no program acts on it. False when the broadcast could not be sent.
  bool NotifyChange() const;

  // The registered message "FxCD_SETTINGS_HAS_CHANGED".
  uint32_t WM_NOTIFYFXCDSETTINGCHANGE() const { return FNotifyMessage; }

  // Reading fills in the default list when the list is empty; names are separated by
  // commas or blanks and come back joined by commas.
  QString Gen_QuickAccessButtons() const;
  void SetGen_QuickAccessButtons(const QString& value);
  // Empty reads as the all-users data folder + "/Qel/MP3Temp/"; always with a
  // trailing delimiter.
  QString We_MP3TempFolder() const;
  void SetWe_MP3TempFolder(const QString& value) { FWe_MP3TempFolder = value; }
  // Empty reads as the install folder + "/Projects/".
  QString We_DefaultProjectLocation() const;
  void SetWe_DefaultProjectLocation(const QString& value) { FWe_DefaultProjectLocation = value; }

  // The action name of quick-access button index; empty past the end.
  QString GetQuickAccessButton(int index) const;
  // Replaces entry index; an index outside the list changes nothing.
  void SetQuickAccessButton(int index, const QString& name);

  // Turns the base name into "<name>_mmddyyyy_hhnnss_zzz.iso" placed in a folder with
  // more than minimumSize bytes free, and may move We_TempFolder there. The current
  // folder (and a drive root) is taken only when it is writable and lies in the
  // user's home or per-user root, so "/" or a system folder is never stored. False
  // (and the bare name) when no such folder was found.
  bool BuildTempFileName(QString& name, int64_t minimumSize);

  // The speed of the entry of speeds (descending) nearest desired, its index through
  // index; a tie goes to the lower speed. Nothing (index -1) for an empty list.
  static std::optional<float> GetNearestFloatWritingSpeed(std::span<const float> speeds, float desired, int& index);

 protected:
  // What BuildTempFileName asks of the system; tests replace them.
  virtual int64_t FreeBytesAt(const QString& folder) const;
  virtual QDateTime LocalNow() const;
  virtual QString CurrentFolder() const;

 private:
  // The defaults of the writing pages (engine, multisession, writers) and of the audio
  // and sound-event pages.
  void SetWritingDefaults();
  void SetAudioDefaults();
  bool PlaceIn(const QString& folder, QString& name, int64_t minimumSize);

  uint32_t FNotifyMessage = 0;
  mutable QStringList FQuickAccess;
  mutable QString FWe_MP3TempFolder;
  mutable QString FWe_DefaultProjectLocation;
};

#undef FX_SETTING

using TMultisessionPolicy = TFenwixSettings::TMultisessionPolicy;
using TDuplicateDirBehaviour = TFenwixSettings::TDuplicateDirBehaviour;
using TDuplicateFileBehaviour = TFenwixSettings::TDuplicateFileBehaviour;
using enum TFenwixSettings::TMultisessionPolicy;
using enum TFenwixSettings::TDuplicateDirBehaviour;
using enum TFenwixSettings::TDuplicateFileBehaviour;
