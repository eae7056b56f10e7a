#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QSet>
#include <QTabWidget>

#include "apps/tuner/window/FrmMain.h"
#include "apps/tuner/window/LocaleListBox.h"
#include "foundation/controls/PublishedProps.h"
#include "foundation/settings/FenwixSettings.h"
#include "platform/registry/Registry.h"
#include "tests/support/QtPath.h"
#include "tests/support/TestEnvironment.h"

namespace {

using fenwix::platform::Registry;

const QString kKey = QStringLiteral("\\Software\\Qel\\Fenwix\\5.0");

// The window with its message boxes answered and recorded.
class TestFrmMain : public TFrmMain {
 public:
  using TFrmMain::TFrmMain;
  bool answer = true;
  QStringList shown;
  bool MessageBox(const QString& text, const QString&, TBoxKind) override {
    shown.append(text);
    return answer;
  }
};

const std::vector<TTunerWriter> kWriters = {{"[D:] QELVIRT DVD-RW", 'D'}, {"[E:] QELVIRT BD-RE", 'E'}};

struct Tuner {
  explicit Tuner(const QStringList& args = {})
      : settings(std::make_unique<TFenwixSettings>(kKey)), form(*settings, TCmdLine(args), kWriters) {}
  std::unique_ptr<TFenwixSettings> settings;
  TestFrmMain form;

  template <typename T = QWidget>
  T* Control(const char* name) {
    return form.findChild<T*>(QString::fromLatin1(name));
  }
  int Page() { return Control<QTabWidget>("PageControl1")->currentIndex(); }
};

// Settings stored before Tuner starts, as another program would have saved them.
void Store(const std::function<void(TFenwixSettings&)>& change) {
  TFenwixSettings stored(kKey);
  stored.SetDefaults();
  change(stored);
  ASSERT_TRUE(stored.SaveToRegistry());
}

std::unique_ptr<TFenwixSettings> Saved() {
  auto saved = std::make_unique<TFenwixSettings>(kKey);
  saved->LoadFromRegistry();
  return saved;
}

std::map<QString, QString> KeyDump() {
  std::map<QString, QString> values;
  Registry reg(fenwix::platform::HKEY_CURRENT_USER);
  if (!reg.OpenKeyReadOnly(kKey)) return values;
  for (const QString& name : reg.GetValueNames()) {
    const auto value = reg.ReadValue(name);
    values[name] = QString::number(value->Type()) + ':' + QString::fromLatin1(value->Bytes().toHex());
  }
  return values;
}

// A value of each setting that differs from its default and suits its control.
QVariant OtherValue(const QMetaProperty& p, const QVariant& current, QObject* control) {
  switch (TQelSettings::SettingKind(p)) {
    case TQelSettings::TSettingKind::Boolean: return !current.toBool();
    case TQelSettings::TSettingKind::Enumeration: return p.enumerator().value(p.enumerator().keyCount() - 1);
    case TQelSettings::TSettingKind::Integer:
      if (qobject_cast<QComboBox*>(control)) return 1;
      return QString(p.name()) == "Aud_SoundLevel" ? -7 : 123;
    case TQelSettings::TSettingKind::Character: return QVariant::fromValue('E');
    case TQelSettings::TSettingKind::Int64: return QVariant::fromValue(qlonglong(77));
    case TQelSettings::TSettingKind::Float: return 4.0f;
    default: return QStringLiteral("/tmp/value of ") + p.name();
  }
}

TEST(TunerWindow, EverySettingWithAControlGoesToItAndBack) {
  Tuner t;
  TFenwixSettings& given = *t.settings;
  given.SetDefaults();
  QSet<QString> transferred;
  for (const QMetaProperty& p : given.SettingProperties()) {
    QObject* control = FindComponent(&t.form, p.name());
    const bool own = FindPublishedProp(&t.form, p.name()).has_value();
    if (!control && !own) continue;
    transferred.insert(p.name());
    ASSERT_TRUE(p.write(&given, OtherValue(p, p.read(&given), control))) << p.name();
  }
  given.PutToComp(&t.form);
  TFenwixSettings back(kKey);
  back.SetDefaults();
  back.GetFromComp(&t.form);
  for (const QMetaProperty& p : given.SettingProperties()) {
    if (transferred.contains(p.name())) {
      EXPECT_EQ(p.read(&back), p.read(&given)) << p.name();
    }
  }
  // Each setting the pages show has its control, under its own name.
  const QSet<QString> shown = {"Log_SaveLog",
                               "Log_Incremental",
                               "Log_MaxLines",
                               "Log_FileName",
                               "Gen_CloseStarter",
                               "Aud_AutoAdjust",
                               "Aud_NoGap",
                               "Aud_SoundLevel",
                               "We_AutoTemp",
                               "We_TempFolder",
                               "Disp_OnTop",
                               "Disp_ShowDetails",
                               "Lab_PromptToEdit",
                               "Lab_NameChoice",
                               "Lab_FixedName",
                               "Fs_WarnOnFileChange",
                               "Fs_IncludeSystem",
                               "Fs_IncludeHidden",
                               "Fs_PreservePathName",
                               "Fs_IncludeIso",
                               "Fs_IncludeJoliet",
                               "Fs_IncludeUdf",
                               "Fs_IncludeCGMS",
                               "Fs_IncludeIsoFileVersion",
                               "We_CacheAllFiles",
                               "We_CacheNetworkFiles",
                               "We_CacheRemovableMediaFiles",
                               "We_CacheSmallFiles",
                               "We_SmallBelowSize",
                               "Gen_Eject",
                               "Gen_DoNotCloseOnCompletion",
                               "Gen_VerifyMedia",
                               "We_AnotherCopy",
                               "Rw_SlowErase",
                               "Rw_AutoErase",
                               "Gen_AdvancedUser",
                               "Ms_UseMultisession",
                               "Ms_ImportPreviousSession",
                               "Ms_DuplicateFileBehaviour",
                               "Ms_MsBehaviour",
                               "Ms_PreserveVolumeName",
                               "Ms_EraseRw",
                               "Wd_HdBurn",
                               "Wd_WriteAsDvdRom",
                               "Wd_Sao",
                               "Wd_ShowWriterSelectionDialog",
                               "Wd_DefaultDataWriter",
                               "Wd_DefaultAudioWriter",
                               "Wd_DefaultVideoWriter",
                               "Stat_Allow",
                               "Se_PlaySoundEvents",
                               "Se_OnCompletion",
                               "Se_OnQuestion",
                               "Se_OnMediaRequired",
                               "Se_OnProblemDetected",
                               "Se_OnUpdateAvailable",
                               "Gen_UseSIC",
                               "Disp_ShowHint",
                               "We_EnableMultiInstance"};
  EXPECT_EQ(transferred, shown);
  EXPECT_EQ(t.Control<QComboBox>("Wd_AudioWriterList")->currentIndex(), 2);
}

TEST(TunerWindow, AFirstRunShowsAndStoresTheDefaults) {
  // A first run finds nothing stored, whatever the tests before it saved.
  Registry(fenwix::platform::HKEY_CURRENT_USER).DeleteKey(kKey);
  ASSERT_TRUE(KeyDump().empty());
  Tuner t;
  t.form.Main().Activate();
  EXPECT_EQ(t.Control<QLineEdit>("Lab_FixedName")->text(), "MY_BACKUP");
  EXPECT_TRUE(t.Control<QAbstractButton>("We_AutoTemp")->isChecked());
  EXPECT_FALSE(t.Control<QAbstractButton>("We_ManualTemp")->isChecked());
  EXPECT_TRUE(t.Control<QAbstractButton>("Lab_AutoLabel")->isChecked());
  EXPECT_TRUE(t.Control<QAbstractButton>("Rw_QuickErase")->isChecked());
  EXPECT_FALSE(t.Control<QWidget>("We_TempFolder")->isEnabled());
  EXPECT_EQ(t.Control<QComboBox>("Wd_CbTargetDvdSpeed")->currentText(), "Auto");
  EXPECT_EQ(t.Control<QComboBox>("Wd_DataWriterList")->currentIndex(), 0);
  EXPECT_EQ(KeyDump().count("We_AutoTemp"), 1u);
}

TEST(TunerWindow, TheStartPageComesFromTheCommandLineOrTheLastVisit) {
  const struct {
    QStringList args;
    int page;
  } cases[] = {
      {{"/startpage=8"}, 8},     {{"/startpage=0"}, 0}, {{"/startpage=13"}, 5}, {{"/startpage=abc"}, 5}, {{}, 5},
      {{"-startpage", "12"}, 12}};
  Store([](TFenwixSettings& s) { s.SetSapp_CurrentPage(5); });
  for (const auto& c : cases) {
    Tuner t(c.args);
    t.form.Main().Activate();
    EXPECT_EQ(t.Page(), c.page) << c.args.join(' ').toStdString();
  }
}

TEST(TunerWindow, SpeedsAndWritersShowTheStoredChoiceAndApplyStoresTheShownOne) {
  Store([](TFenwixSettings& s) {
    s.SetWd_TargetDvdFloatingSpeed(2.2f);
    s.SetWd_TargetCdFloatingSpeed(100);
    s.SetWd_TargetBdFloatingSpeed(0);
    s.SetWd_DefaultDataWriter('e');
    s.SetWd_DefaultAudioWriter('Q');
  });
  Tuner t;
  t.form.Main().Activate();
  EXPECT_EQ(t.Control<QComboBox>("Wd_CbTargetDvdSpeed")->currentText(), "2.4x");
  EXPECT_EQ(t.Control<QComboBox>("Wd_CbTargetCdSpeed")->currentText(), "72x");
  EXPECT_EQ(t.Control<QComboBox>("Wd_CbTargetBdSpeed")->currentText(), "Auto");
  EXPECT_EQ(t.Control<QComboBox>("Wd_DataWriterList")->currentIndex(), 2);
  EXPECT_EQ(t.Control<QComboBox>("Wd_AudioWriterList")->currentIndex(), 0);

  t.Control<QComboBox>("Wd_CbTargetDvdSpeed")->setCurrentText("2.0x");
  ASSERT_TRUE(t.form.Main().Apply());
  const auto saved = Saved();
  EXPECT_FLOAT_EQ(saved->Wd_TargetDvdFloatingSpeed(), 2.0f);
  EXPECT_FLOAT_EQ(saved->Wd_TargetCdFloatingSpeed(), 72.0f);
  EXPECT_EQ(saved->Wd_DefaultDataWriter(), 'E');
  EXPECT_EQ(saved->Wd_DefaultAudioWriter(), 0);
}

TEST(TunerWindow, AMissingManualFolderSavesNothingAndHoldsOkButNotCancel) {
  Tuner t;
  t.form.show();
  t.form.Main().Activate();
  const auto before = KeyDump();
  t.Control<QAbstractButton>("We_ManualTemp")->click();
  // Choosing "Manual:" fills in the suite's own folder; the user then names a missing one.
  EXPECT_FALSE(t.Control<QLineEdit>("We_TempFolder")->text().isEmpty());
  t.Control<QLineEdit>("We_TempFolder")->setText(Q(fenwix::test::ScratchDir() / "missing" / ""));
  t.Control<QAbstractButton>("Disp_OnTop")->setChecked(true);
  t.Control<QTabWidget>("PageControl1")->setCurrentIndex(3);

  t.Control<QAbstractButton>("BT_OK")->click();
  ASSERT_EQ(t.form.shown.size(), 1);
  EXPECT_TRUE(t.form.shown[0].startsWith("The temporary folder you have selected is incorrect. \r\n"));
  EXPECT_TRUE(t.form.isVisible());
  EXPECT_EQ(t.Page(), 0);
  EXPECT_EQ(KeyDump(), before);

  t.Control<QAbstractButton>("BT_CANCEL")->click();
  EXPECT_FALSE(t.form.isVisible());
  EXPECT_FALSE(Saved()->Disp_OnTop());
}

TEST(TunerWindow, ResetShowsTheDefaultsAndCancelKeepsTheStoredSettings) {
  Store([](TFenwixSettings& s) {
    s.SetLab_FixedName("MINE");
    s.SetFs_IncludeUdf(true);
  });
  Tuner t;
  t.form.show();
  t.form.Main().Activate();
  const auto before = KeyDump();
  EXPECT_EQ(t.Control<QLineEdit>("Lab_FixedName")->text(), "MINE");
  t.form.answer = false;
  t.Control<QAbstractButton>("Bt_ResetToDefault")->click();
  EXPECT_EQ(t.Control<QLineEdit>("Lab_FixedName")->text(), "MINE");
  t.form.answer = true;
  t.Control<QAbstractButton>("Bt_ResetToDefault")->click();
  EXPECT_EQ(t.Control<QLineEdit>("Lab_FixedName")->text(), "MY_BACKUP");
  EXPECT_FALSE(t.Control<QAbstractButton>("Fs_IncludeUdf")->isChecked());
  t.Control<QAbstractButton>("BT_CANCEL")->click();
  EXPECT_FALSE(t.form.isVisible());
  EXPECT_EQ(KeyDump(), before);
}

TEST(TunerWindow, DependentControlsFollowTheirBoxes) {
  Tuner t;
  t.form.show();
  t.form.Main().Activate();
  auto* iso = t.Control<QAbstractButton>("Fs_IncludeIso");
  auto* joliet = t.Control<QAbstractButton>("Fs_IncludeJoliet");
  t.Control<QAbstractButton>("Fs_IncludeUdf")->setChecked(false);
  joliet->setChecked(false);
  iso->click();  // unticks ISO 9660: with neither ISO nor UDF, Joliet comes back
  EXPECT_FALSE(iso->isChecked());
  EXPECT_TRUE(joliet->isChecked());

  t.Control<QAbstractButton>("Aud_AutoAdjust")->setChecked(false);
  EXPECT_FALSE(t.Control<QWidget>("Aud_SoundLevel")->isEnabled());
  t.Control<QAbstractButton>("Ms_UseMultisession")->setChecked(true);
  EXPECT_FALSE(t.Control<QWidget>("Ms_MsBehaviour")->isEnabled());
  t.Control<QAbstractButton>("Se_PlaySoundEvents")->setChecked(false);
  EXPECT_FALSE(t.Control<QWidget>("bt_BrowseOnQuestion")->isEnabled());
  t.Control<QAbstractButton>("Lab_PromptToEdit")->setChecked(true);
  EXPECT_FALSE(t.Control<QWidget>("Lab_FixedName")->isEnabled());
  t.Control<QAbstractButton>("Lab_AutoLabel")->setChecked(true);
  t.Control<QComboBox>("Lab_NameChoice")->setCurrentIndex(1);
  EXPECT_TRUE(t.Control<QWidget>("Lab_FixedName")->isEnabled());
  t.Control<QComboBox>("Lab_NameChoice")->setCurrentIndex(3);
  EXPECT_FALSE(t.Control<QWidget>("Lab_FixedName")->isEnabled());
}

TEST(TunerWindow, TheFlagMarginIsClampedToTheItemHeight) {
  TLocaleListBox box;
  const struct { int given, kept; } cases[] = {{20, 10}, {-3, 0}, {4, 4}, {10, 10}};
  for (const auto& c : cases) {
    box.set_flag_margin(c.given);
    EXPECT_EQ(box.flag_margin(), c.kept) << c.given;
  }
}

// Tarvex reads the written disc back itself: the check can be chosen with Pelmark
// missing, whose caption still says so; with neither there is nothing to verify with.
TEST(TunerWindow, VerifyMediaIsOfferedWhereverTarvexCanReadTheDiscBack) {
  const QString suite = QString::fromStdString(fenwix::test::MakeTempDir("suite").string());
  Registry reg(fenwix::platform::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\Qel"), true));
  reg.WriteString(QStringLiteral("Fenwix"), suite);
  for (const bool engine : {true, false}) {
    QFile tarvex(suite + QStringLiteral("/Tarvex"));
    if (engine) {
      ASSERT_TRUE(tarvex.open(QIODevice::WriteOnly));
      tarvex.close();
      tarvex.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    } else {
      ASSERT_TRUE(tarvex.remove());
    }
    Tuner t;
    t.form.Main().Activate();
    auto* verify = t.Control<QAbstractButton>("Gen_VerifyMedia");
    EXPECT_EQ(verify->isEnabled(), engine);
    EXPECT_EQ(verify->text(), QStringLiteral("Verify media with Qel Pelmark (not installed)"));
  }
}

TEST(TunerWindow, TheLanguagePageSaysWhenThereIsNoTranslation) {
  Tuner t;
  t.form.StartLocaliser();
  t.form.show();
  auto* none = t.Control<QLabel>("Lb_NoLanguage");
  ASSERT_TRUE(none);
  EXPECT_EQ(t.Control<QWidget>("LocaleListBox1")->property("count").toInt(), 0);
  EXPECT_FALSE(none->isHidden());
  EXPECT_TRUE(none->text().startsWith(QStringLiteral("No translation files were found in \"")))
      << none->text().toStdString();
  EXPECT_TRUE(none->text().contains(QStringLiteral("/Lang\""))) << none->text().toStdString();
}

}  // namespace
