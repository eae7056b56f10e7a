/*
 * Pins down what TFenwixSettings stores on a first start, how its setters and getters adjust
 * values, and how it picks writing speeds and temporary file names. The tests work on one registry
 * key under HKEY_CURRENT_USER, so what one saves is there for the next; a test that needs an empty
 * key has to delete it first. StoredValues reads the store directly, past the settings object, to
 * prove what was really written. The file name tests use PlacedSettings, which replaces free
 * space, clock and current folder by fixed answers.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <map>

#include "foundation/settings/FenwixSettings.h"
#include "foundation/system/FileHelpers.h"
#include "foundation/system/VersionInfo.h"
#include "platform/ipc/HiddenWindow.h"
#include "platform/registry/Registry.h"
#include "platform/system/ShellFolders.h"
#include "tests/support/TestEnvironment.h"

namespace {

using fenwix::platform::AllUsersAppDataFolder;
using fenwix::platform::HKEY_CURRENT_USER;
using fenwix::platform::Registry;
using fenwix::platform::RegValue;
using fenwix::platform::UserAppDataFolder;

// Given to each constructor here, so the product table is not asked for the key of the test
// program.
const QString kKey = QStringLiteral("\\Software\\Qel\\Fenwix\\5.0");
// Six names, so the last valid index is 5; QuickAccessList relies on that.
const char* const kQuickDefault =
    "Act_AddFiles,Act_AddFolder,Act_SaveProject,Act_OpenProject,Act_GeneralSettings,Act_StartWrite";

RegValue Text(const QString& text) { return RegValue::String(text); }
RegValue Text(const char* text) { return RegValue::String(QString::fromLatin1(text)); }
// Takes a signed number so that the table can say -18, which is stored as 0xFFFFFFEE.
RegValue Dword(int32_t value) { return RegValue::Dword(static_cast<uint32_t>(value)); }
// The extended form of 0.0f, ten zero bytes.
RegValue ZeroFloat() { return RegValue::Binary(QByteArray(10, '\0')); }
QString ProgramFolder() { return QFileInfo(GetModulePath()).absolutePath(); }

// Opens the key anew on each call, so it shows the state after the latest save. A key that cannot
// be opened gives an empty map, and the caller's own checks then fail.
std::map<QString, RegValue> StoredValues() {
  Registry reg(HKEY_CURRENT_USER);
  std::map<QString, RegValue> values;
  if (!reg.OpenKeyReadOnly(kKey)) return values;
  for (const QString& name : reg.GetValueNames()) values[name] = *reg.ReadValue(name);
  return values;
}

// Neither a load nor a save is called: constructing the object on an empty key must already write
// the defaults. The table serves two checks, property order and stored content.
TEST(FenwixSettings, FirstStartWritesEveryDefaultInDeclarationOrder) {
  // A first start finds nothing stored, whatever the tests before it saved.
  Registry(HKEY_CURRENT_USER).DeleteKey(kKey);
  QString version;
  ASSERT_TRUE(GetModuleVersionText(nullptr, version));
  // The rows stand in declaration order. A new property needs a row at its own position and a
  // change to the three counts of 87 below.
  const std::vector<std::pair<QString, RegValue>> expected{
      {"AppVersion", Text(version)},
      {"Gen_UseSIC", Text("FALSE")},
      {"Gen_DefaultProjectType", Dword(0)},
      {"Gen_QuickAccessButtons", Text(kQuickDefault)},
      {"Gen_CloseStarter", Text("FALSE")},
      {"We_EnableMultiInstance", Text("TRUE")},
      {"We_ShowToolbarCaption", Text("FALSE")},
      {"We_MP3TempFolder", RegValue::String(AllUsersAppDataFolder() + "/Qel/MP3Temp/")},
      {"We_DefaultProjectLocation", RegValue::String(ProgramFolder() + "/Projects/")},
      {"We_DefaultFileImportLocation", Text("")},
      {"We_DefaultISOLocation", Text("")},
      {"We_DefaultDVDVideoLocation", Text("")},
      {"We_DefaultBDVideoLocation", Text("")},
      {"Gen_DoNotCloseOnCompletion", Text("TRUE")},
      {"Gen_Eject", Text("TRUE")},
      {"Gen_VerifyMedia", Text("FALSE")},
      {"Gen_CheckUpdate", Text("TRUE")},
      {"Gen_PollPeriodDays", Dword(7)},
      {"Gen_AdvancedUser", Text("FALSE")},
      {"Disp_OnTop", Text("FALSE")},
      {"Disp_AutoTransparency", Text("FALSE")},
      {"Disp_Opacity", Dword(50)},
      {"Disp_TimeDelay", Dword(30)},
      {"Disp_ShowDetails", Text("FALSE")},
      {"Disp_ShowHint", Text("FALSE")},
      {"Lab_PromptToEdit", Text("FALSE")},
      {"Lab_NameChoice", Dword(4)},
      {"Lab_FixedName", Text("MY_BACKUP")},
      {"Fs_WarnOnFileChange", Text("TRUE")},
      {"Fs_IncludeSystem", Text("FALSE")},
      {"Fs_IncludeHidden", Text("TRUE")},
      {"Fs_AlwaysUsePathName", Text("FALSE")},
      {"Fs_PreservePathName", Text("FALSE")},
      {"Fs_IncludeIso", Text("TRUE")},
      {"Fs_IncludeJoliet", Text("TRUE")},
      {"Fs_IncludeUdf", Text("FALSE")},
      {"Fs_IncludeCGMS", Text("FALSE")},
      {"Fs_IncludeIsoFileVersion", Text("FALSE")},
      {"Rw_AutoErase", Text("FALSE")},
      {"Rw_SlowErase", Text("FALSE")},
      {"Log_SaveLog", Text("TRUE")},
      {"Log_Incremental", Text("TRUE")},
      {"Log_FileName", RegValue::String(UserAppDataFolder() + "/Qel/Fenwix.log")},
      {"Log_MaxLines", Dword(0)},
      {"We_AnotherCopy", Text("FALSE")},
      {"We_AutoTemp", Text("TRUE")},
      {"We_DefaultDriveLetter", Text("")},
      {"We_TempFolder", Text("")},
      {"We_CacheAllFiles", Text("FALSE")},
      {"We_CacheNetworkFiles", Text("TRUE")},
      {"We_CacheRemovableMediaFiles", Text("TRUE")},
      {"We_CacheSmallFiles", Text("TRUE")},
      {"We_SmallBelowSize", Text("8")},
      {"We_WarnRestrictedProcess", Text("FALSE")},
      {"We_AllowOverburn", Text("FALSE")},
      {"Ms_UseMultisession", Text("FALSE")},
      {"Ms_EraseRw", Text("TRUE")},
      {"Ms_MsBehaviour", Text("MSP_ASK")},
      {"Ms_ImportPreviousSession", Text("TRUE")},
      {"Ms_PreserveVolumeName", Text("TRUE")},
      {"Ms_DuplicateDirBehaviour", Text("DDB_OVERRIDE")},
      {"Ms_DuplicateFileBehaviour", Text("DFB_OVERRIDE")},
      {"Aud_AutoAdjust", Text("TRUE")},
      {"Aud_NoGap", Text("TRUE")},
      {"Aud_SoundLevel", Dword(-18)},
      {"Aud_ShellTolerance", Dword(50)},
      {"Aud_SampleSound", Text("")},
      {"Aud_PlayProjectAsPlaylist", Text("FALSE")},
      {"Aud_MP3ConversionBitrate", Dword(1)},
      {"Wd_DefaultDataWriter", Dword(0)},
      {"Wd_DefaultVideoWriter", Dword(0)},
      {"Wd_DefaultAudioWriter", Dword(0)},
      {"Wd_TargetCdFloatingSpeed", ZeroFloat()},
      {"Wd_TargetDvdFloatingSpeed", ZeroFloat()},
      {"Wd_TargetBdFloatingSpeed", ZeroFloat()},
      {"Wd_ShowWriterSelectionDialog", Text("FALSE")},
      {"Wd_HdBurn", Text("TRUE")},
      {"Wd_Sao", Text("TRUE")},
      {"Wd_WriteAsDvdRom", Text("FALSE")},
      {"Stat_Allow", Text("TRUE")},
      {"Se_PlaySoundEvents", Text("TRUE")},
      {"Se_OnCompletion", Text("")},
      {"Se_OnQuestion", Text("")},
      {"Se_OnMediaRequired", Text("")},
      {"Se_OnProblemDetected", Text("")},
      {"Se_OnUpdateAvailable", Text("")},
      {"Sapp_CurrentPage", Dword(0)},
  };
  // Together with the next size check this keeps the index into expected within range in the loop.
  ASSERT_EQ(expected.size(), 87u);

  TFenwixSettings settings(kKey);
  const QList<QMetaProperty> properties = settings.SettingProperties();
  ASSERT_EQ(properties.size(), 87);
  // The order can be checked only on the properties, since the map of stored values is sorted by
  // name.
  for (int i = 0; i < properties.size(); ++i) {
    EXPECT_EQ(QString::fromLatin1(properties[i].name()), expected[static_cast<size_t>(i)].first) << "position " << i;
  }

  const std::map<QString, RegValue> stored = StoredValues();
  // An equal count, with each expected name found below, means that no extra value was written.
  EXPECT_EQ(stored.size(), 87u);
  for (const auto& [name, value] : expected) {
    const auto it = stored.find(name);
    // ASSERT rather than EXPECT, because the iterator is dereferenced right after.
    ASSERT_NE(it, stored.end()) << qPrintable(name);
    // The type has its own check so that a failure tells a wrong registry type from wrong content.
    EXPECT_EQ(it->second.Type(), value.Type()) << qPrintable(name);
    EXPECT_EQ(it->second, value) << qPrintable(name) << " holds " << it->second.Bytes().toHex().constData();
  }
}

// The numbers matter as well as the names: reading accepts a stored number for an enumeration, so
// renumbering would give such a value another meaning. The identifiers are what gets written.
TEST(FenwixSettings, EnumerationsAreTheSuitesOwnNames) {
  EXPECT_EQ(MSP_ASK, 0);
  EXPECT_EQ(MSP_WRITEANDCLOSE, 3);
  EXPECT_EQ(DDB_IGNORE, 2);
  EXPECT_EQ(DFB_REPLACEIFNEWER, 0);
  const TMultisessionPolicy policy = MSP_REQUIREBLANK;
  // Wrapped in a QByteArray so that the characters are compared, not two pointers.
  EXPECT_EQ(QMetaEnum::fromType<TMultisessionPolicy>().valueToKey(policy), QByteArray("MSP_REQUIREBLANK"));
}

// The two folders share one rule and differ in another. Both read as their default when set to
// empty, but only the MP3 folder gets a closing slash added; the project location comes back
// exactly as it was set.
TEST(FenwixSettings, ReadRulesOfTheFolderSettings) {
  TFenwixSettings settings(kKey);
  settings.SetWe_MP3TempFolder(QStringLiteral("/data/mp3"));
  EXPECT_EQ(settings.We_MP3TempFolder(), QStringLiteral("/data/mp3/"));
  settings.SetWe_MP3TempFolder(QString());
  EXPECT_EQ(settings.We_MP3TempFolder(), AllUsersAppDataFolder() + QStringLiteral("/Qel/MP3Temp/"));
  settings.SetWe_DefaultProjectLocation(QString());
  EXPECT_EQ(settings.We_DefaultProjectLocation(), ProgramFolder() + QStringLiteral("/Projects/"));
  settings.SetWe_DefaultProjectLocation(QStringLiteral("/data/projects"));
  EXPECT_EQ(settings.We_DefaultProjectLocation(), QStringLiteral("/data/projects"));
}

// Commas and blanks both separate names, and empty pieces are dropped, so the untidy text below
// becomes four names.
TEST(FenwixSettings, QuickAccessList) {
  TFenwixSettings settings(kKey);
  settings.SetGen_QuickAccessButtons(QStringLiteral(" Act_A, Act_B  Act_C,,Act_D "));
  EXPECT_EQ(settings.Gen_QuickAccessButtons(), QStringLiteral("Act_A,Act_B,Act_C,Act_D"));
  EXPECT_EQ(settings.GetQuickAccessButton(2), QStringLiteral("Act_C"));
  // Indexes count from 0, so 4 is one past the end. Out-of-range reads, negative ones included,
  // give an empty string.
  EXPECT_EQ(settings.GetQuickAccessButton(4), QString());
  EXPECT_EQ(settings.GetQuickAccessButton(-1), QString());
  settings.SetQuickAccessButton(1, QStringLiteral("Act_X"));
  // Index 9 does not exist: the call changes nothing and does not lengthen the list.
  settings.SetQuickAccessButton(9, QStringLiteral("Act_Y"));
  EXPECT_EQ(settings.Gen_QuickAccessButtons(), QStringLiteral("Act_A,Act_X,Act_C,Act_D"));

  // An empty list reads as the default, also through the button lookup.
  settings.SetGen_QuickAccessButtons(QString());
  EXPECT_EQ(settings.GetQuickAccessButton(5), QStringLiteral("Act_StartWrite"));
  // Only separators, hence no names at all: this counts as empty and reads as the default too.
  settings.SetGen_QuickAccessButtons(QStringLiteral(" , "));
  EXPECT_EQ(settings.Gen_QuickAccessButtons(), QString::fromLatin1(kQuickDefault));
  // A list unlike the default must be in place first, or the check after SetDefaults would prove
  // nothing.
  settings.SetGen_QuickAccessButtons(QStringLiteral("Act_A"));
  settings.SetDefaults();
  EXPECT_EQ(settings.Gen_QuickAccessButtons(), QString::fromLatin1(kQuickDefault));
}

// Save clears a sound setting when its file is missing or when the file name marks it as the
// default sound of that same event. Both the object and the store must show the result.
TEST(FenwixSettings, SaveResetsSoundsThatAreGoneOrDefaults) {
  const QString folder = QString::fromStdString(fenwix::test::MakeTempDir("sounds").string());
  const QString own = folder + QStringLiteral("/ding.wav");
  const QString defaultSound = folder + QStringLiteral("/OnQuestion_en.wav");
  const QString otherPrefix = folder + QStringLiteral("/OnQuestion_x.wav");
  // The three files have to exist; otherwise they would be cleared as missing and the rule about
  // names would not be tested.
  for (const QString& file : {own, defaultSound, otherPrefix}) fenwix::test::WriteFile(file.toStdString(), "RIFF");

  TFenwixSettings settings(kKey);
  settings.SetSe_OnCompletion(own);
  settings.SetSe_OnQuestion(defaultSound);
  settings.SetSe_OnMediaRequired(otherPrefix);  // another event's prefix is no default of this one
  settings.SetSe_OnProblemDetected(folder + QStringLiteral("/missing.wav"));
  settings.SetSe_OnUpdateAvailable(folder + QStringLiteral("/onnewversion_1.wav"));  // gone as well
  // Save, not SaveToRegistry of the base class, which writes the settings without looking at
  // files.
  ASSERT_TRUE(settings.Save());
  EXPECT_EQ(settings.Se_OnCompletion(), own);
  EXPECT_EQ(settings.Se_OnQuestion(), QString());
  EXPECT_EQ(settings.Se_OnMediaRequired(), otherPrefix);
  EXPECT_EQ(settings.Se_OnProblemDetected(), QString());
  EXPECT_EQ(settings.Se_OnUpdateAvailable(), QString());
  EXPECT_EQ(StoredValues().at("Se_OnCompletion"), Text(own));
  EXPECT_EQ(StoredValues().at("Se_OnQuestion"), Text(""));
}

// The nearest speed wins, and a tie goes to the slower one: 10 lies 2 away from both 12 and 8 and
// gives 8, while 15 is nearer to 16. Wishes outside the list end at its first or last entry, as 20
// gives 16 and 2 gives 4.
TEST(FenwixSettings, NearestWritingSpeed) {
  // Fastest first; the expected indexes count from that end.
  const std::vector<float> speeds{16, 12, 8, 4};
  const struct {
    float desired;
    float speed;
    int index;
  } cases[] = {
      {10, 8, 2},  {20, 16, 0}, {2, 4, 3},   {12, 12, 1}, {16, 16, 0}, {4, 4, 3},
      {14, 12, 1}, {13, 12, 1}, {15, 16, 0}, {6, 4, 3},   {7, 8, 2},
  };
  for (const auto& c : cases) {
    // A start value that no case expects, so an index left unset is noticed.
    int index = 99;
    EXPECT_EQ(TFenwixSettings::GetNearestFloatWritingSpeed(speeds, c.desired, index), c.speed) << c.desired;
    EXPECT_EQ(index, c.index) << c.desired;
  }
  const std::vector<float> one{8};
  int index = 99;
  EXPECT_EQ(TFenwixSettings::GetNearestFloatWritingSpeed(one, 2.4f, index), 8.0f);
  EXPECT_EQ(index, 0);
  // With no speeds there is no answer, and the index is set to -1 instead of keeping the 0 of the
  // call before.
  EXPECT_EQ(TFenwixSettings::GetNearestFloatWritingSpeed({}, 8, index), std::nullopt);
  EXPECT_EQ(index, -1);
}

TEST(FenwixSettings, ChangeAnnouncementReachesListeners) {
  TFenwixSettings settings(kKey);
  EXPECT_EQ(settings.WM_NOTIFYFXCDSETTINGCHANGE(),
            fenwix::platform::RegisterWindowMessage(QStringLiteral("fxcd_settings_has_changed")));
  std::vector<std::tuple<uint32_t, fenwix::platform::WPARAM, fenwix::platform::LPARAM>> got;
  // The window must exist before NotifyChange, as it can only receive what is sent afterwards. got
  // is declared earlier so that it outlives the callback that refers to it.
  fenwix::platform::HiddenWindow window([&](uint32_t msg, auto w, auto l) { got.emplace_back(msg, w, l); });
  ASSERT_TRUE(window.ReceivesBroadcasts());
  ASSERT_TRUE(settings.NotifyChange());
  // The message arrives through the event loop, so events are pumped until the first one is there.
  // The limit of 2000 rounds turns a lost message into a failure instead of a hang.
  for (int i = 0; i < 2000 && got.empty(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // Exactly one: a single change must not be announced twice.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], std::make_tuple(settings.WM_NOTIFYFXCDSETTINGCHANGE(), fenwix::platform::WPARAM{0},
                                    fenwix::platform::LPARAM{0}));
}

// A system whose free space, clock and current folder the test decides.
class PlacedSettings : public TFenwixSettings {
 public:
  PlacedSettings() : TFenwixSettings(kKey) {}
  // Free bytes by folder, matched by the exact path text. A folder that is not listed has 0 bytes,
  // so each block names just the places that have room.
  std::map<QString, int64_t> free;
  // Has no room unless a block lists it in free.
  QString current = QStringLiteral("/nowhere/current");
  // The folders whose room was asked for, in order; mutable because FreeBytesAt is const.
  mutable QStringList asked;

 protected:
  int64_t FreeBytesAt(const QString& folder) const override {
    asked << folder;
    const auto it = free.find(folder);
    return it == free.end() ? 0 : it->second;
  }
  // Fixed, so that the name's time part is known: 4 March 2026, 07:08:09.045 appears as
  // _03042026_070809_045, with the month first.
  QDateTime LocalNow() const override { return QDateTime(QDate(2026, 3, 4), QTime(7, 8, 9, 45)); }
  QString CurrentFolder() const override { return current; }
};

// Each block builds its own PlacedSettings and states which folders have room, then checks three
// things: the result, the name that was built, and the folder left in We_TempFolder. The order
// tried is the stored folder, then the current folder if the stored one merely lacks room, or the
// all-users folder if it is missing or not allowed.
TEST(FenwixSettings, TempFileNamePlacement) {
  // Folders made under home/ stand for the user's own, those under elsewhere for foreign ones.
  const QString existing = QString::fromStdString(fenwix::test::MakeTempDir("home/temp").string());
  const QString common = AllUsersAppDataFolder() + QStringLiteral("/Qel");
  const QString stamp = QStringLiteral("_03042026_070809_045.iso");
  const QString ownFolder = QString::fromStdString(fenwix::test::MakeTempDir("home/current").string());

  {  // A folder the user chose: not looked for, only its room counts.
    PlacedSettings s;
    s.SetWe_AutoTemp(false);
    s.SetWe_TempFolder(QStringLiteral("/not/there"));
    s.free[QStringLiteral("/not/there")] = 100;
    QString name = QStringLiteral("/some/where/toto.iso");
    // The room must be greater than the size asked for: with 100 bytes free, 99 fits and 100,
    // tried below, does not.
    EXPECT_TRUE(s.BuildTempFileName(name, 99));
    // The given path is dropped and the stamp goes behind the whole file name, so toto.iso keeps
    // its first extension and gets a second one.
    EXPECT_EQ(name, QStringLiteral("/not/there/toto.iso") + stamp);
    name = QStringLiteral("toto");
    EXPECT_FALSE(s.BuildTempFileName(name, 100));
    // Even on failure the name is built in the chosen folder; in automatic mode a failure gives a
    // bare name.
    EXPECT_EQ(name, QStringLiteral("/not/there/toto") + stamp);
    // A chosen folder is not created either.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/not/there")));
  }
  {  // Automatic, an existing folder with room is kept.
    PlacedSettings s;
    s.SetWe_TempFolder(existing);
    s.free[existing] = 1000;
    QString name = QStringLiteral("img");
    EXPECT_TRUE(s.BuildTempFileName(name, 10));
    EXPECT_EQ(name, existing + QStringLiteral("/img") + stamp);
    EXPECT_EQ(s.We_TempFolder(), existing);
  }
  {  // Without room there, the current folder comes next (not the common folder).
    PlacedSettings s;
    s.current = ownFolder;
    s.SetWe_TempFolder(existing);
    s.free[existing] = 5;
    // The all-users folder has room as well, so taking the current folder shows the order of
    // preference.
    s.free[common] = 1000;
    s.free[s.current] = 1000;
    QString name = QStringLiteral("img");
    EXPECT_TRUE(s.BuildTempFileName(name, 10));
    EXPECT_EQ(name, s.current + QStringLiteral("/img") + stamp);
    // The folder found is stored back into the setting, so later calls start from it.
    EXPECT_EQ(s.We_TempFolder(), s.current);
    // The search stops at the first folder with enough room; the all-users folder is not even
    // asked.
    EXPECT_EQ(s.asked, (QStringList{existing, s.current}));
  }
  {  // A missing folder gives way to the all-users folder, created on the way.
    PlacedSettings s;
    s.SetWe_TempFolder(existing + QStringLiteral("/gone"));
    s.free[common] = 1000;
    QString name = QStringLiteral("img");
    EXPECT_TRUE(s.BuildTempFileName(name, 10));
    EXPECT_EQ(name, common + QStringLiteral("/img") + stamp);
    EXPECT_EQ(s.We_TempFolder(), common);
    // This folder really is created on disk, although its free space is made up.
    EXPECT_TRUE(QFileInfo(common).isDir());
  }
  {  // A current folder that is not the user's own is never taken nor stored.
    const QString outside = QString::fromStdString(fenwix::test::MakeTempDir("elsewhere").string());
    for (const QString& current :
         {QStringLiteral("/"), QStringLiteral("/usr"), QStringLiteral("/nowhere/current"), outside}) {
      PlacedSettings s;
      s.current = current;
      s.SetWe_TempFolder(existing);
      // Room is given to the current folder alone, so the refusal can only come from where it
      // lies.
      s.free[current] = 1000;
      QString name = QStringLiteral("img");
      EXPECT_FALSE(s.BuildTempFileName(name, 10)) << qPrintable(current);
      EXPECT_EQ(name, QStringLiteral("img") + stamp);
      // A failed search leaves the setting as it was.
      EXPECT_EQ(s.We_TempFolder(), existing) << qPrintable(current);
    }
  }
  {  // A stored system or foreign folder is neither used nor stored again.
    const QString outside = QString::fromStdString(fenwix::test::MakeTempDir("elsewhere").string());
    for (const QString& stored : {QStringLiteral("/"), QStringLiteral("/usr"), QStringLiteral("/etc"), outside}) {
      PlacedSettings s;
      s.SetWe_TempFolder(stored);
      // The stored folder has plenty of room, so it is passed over for its place, not its space.
      // The setting then moves to the all-users folder.
      s.free[stored] = 1000;
      s.free[common] = 1000;
      QString name = QStringLiteral("img");
      EXPECT_TRUE(s.BuildTempFileName(name, 10)) << qPrintable(stored);
      EXPECT_EQ(name, common + QStringLiteral("/img") + stamp);
      EXPECT_EQ(s.We_TempFolder(), common);
    }
  }
  {  // Nothing has room: false and the bare name.
    PlacedSettings s;
    s.SetWe_TempFolder(existing);
    QString name = QStringLiteral("/x/img.iso");
    // Even a size of 0 fails where 0 bytes are free, because the comparison is strict.
    EXPECT_FALSE(s.BuildTempFileName(name, 0));
    EXPECT_EQ(name, QStringLiteral("img.iso") + stamp);
    EXPECT_EQ(s.We_TempFolder(), existing);
  }
}

// Uses the real clock and disk, with no overrides.
TEST(FenwixSettings, TempFileNameOnTheRealFileSystem) {
  TFenwixSettings settings(kKey);
  const QString folder = QString::fromStdString(fenwix::test::MakeTempDir("home/real").string());
  settings.SetWe_TempFolder(folder);
  QString name = QStringLiteral("toto.iso");
  ASSERT_TRUE(settings.BuildTempFileName(name, 1));
  // The time in the name is not known here, so only its start and its end are checked.
  EXPECT_TRUE(name.startsWith(folder + QStringLiteral("/toto.iso_")));
  EXPECT_TRUE(name.endsWith(QStringLiteral(".iso")));
  name = QStringLiteral("toto.iso");
  // No disk has more free bytes than the largest int64_t, so this request must fail on any
  // machine.
  EXPECT_FALSE(settings.BuildTempFileName(name, std::numeric_limits<int64_t>::max()));
}

}  // namespace
