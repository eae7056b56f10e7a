/*
 * Runs the localiser against real translation files, registry values and widgets. A typical test
 * writes files into the translation folder, stores a remembered file name in the registry, builds
 * a TestForm and calls HotLanguageSwitch, which reads the files, selects one and applies its texts
 * to the form and to LocaliseText. Files and registry values must therefore be in place before
 * that call. They outlive a single test, so the fixture clears them each time. Other tests cover
 * the way back: originals files written by one localiser and loaded by another, one of them
 * written by a child process.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

#include "foundation/locale/LocaliseText.h"
#include "foundation/localiser/Localiser.h"
#include "foundation/localiser/PropText.h"
#include "foundation/system/FileHelpers.h"
#include "platform/registry/Registry.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

using fenwix::platform::HKEY_CURRENT_USER;
using fenwix::platform::HKEY_LOCAL_MACHINE;
using fenwix::platform::Registry;

namespace {

// Used both by the helpers below and as the reg_key of every TestForm, so that both sides read and
// write the same value.
const QString kRegKey = QStringLiteral("\\Software\\Qel\\LocaleTest");

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// A translation file as a translator's editor leaves it: UTF-16LE with a byte-order
// mark and CR LF, written here byte by byte rather than with our own writer.
void WriteUtf16File(const QString& path, const QString& text) {
  QByteArray bytes("\xFF\xFE", 2);
  // The low byte of each UTF-16 unit goes first: U+00E9 is written as E9 00.
  for (const QChar ch : text)
    bytes.append(static_cast<char>(ch.unicode() & 0xFF)).append(static_cast<char>(ch.unicode() >> 8));
  // The folder may not exist yet when the first file is written.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  // A failed ASSERT leaves only this helper, not the test that called it. The test goes on without
  // the file.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Builds the [Locale] section. The language code is written in decimal, so 0x040C becomes
// lang_code=1036. The version is a string so that a test can also pass an empty one.
QString Header(const QString& ident, const QString& version, unsigned lcid, const char* name) {
  return U("; made by hand\r\n[Locale]\r\nIdent=") + ident + U("\r\nversion=") + version +
         U("\r\ntranslation_date=12/14/2026 1:17:52 PM\r\nloc_name=") + U(name) + U("\r\nlang_code=") +
         QString::number(lcid) + U("\r\n");
}

// The counts in [Global] match the numbered sections, 0000 to 0002 and 0000 to 0006. Two code
// texts are unusable on purpose: one turns %s into %d, the other has locale_rev 3 while TestForm
// raises its original to revision 5. In the copies hint, #13#10 between the quoted parts stands
// for CR LF.
const char* kFrenchEntries =
    "\r\n[Global]\r\nTin_code_string_count=3\r\nTin_comp_string_count=7\r\n"
    "[0000_INCODE]\r\noriginal='Writing %s at %dx'\r\nlocale='\u00c9criture de %s \u00e0 %dx'\r\nlocale_rev=3\r\n"
    "[0001_INCODE]\r\noriginal='Disc %s is full'\r\nlocale='Disque %d plein'\r\nlocale_rev=3\r\n"
    "[0002_INCODE]\r\noriginal='Old text'\r\nlocale='Vieux'\r\nlocale_rev=3\r\n"
    "[0000_INCOMP]\r\ncontrol=frmMain.lbTitle.Caption\r\nlocale='Titre'\r\nlocale_rev=3\r\n"
    "[0001_INCOMP]\r\ncontrol=frmMain.cbVerify.Caption\r\nlocale='V\u00e9rifier'\r\nlocale_rev=3\r\n"
    "[0002_INCOMP]\r\ncontrol=frmMain.edName.Hint\r\nlocale='Votre nom'\r\nlocale_rev=3\r\n"
    "[0003_INCOMP]\r\ncontrol=frmMain.lbxMode.Items.1\r\nlocale='S\u00fbr'\r\nlocale_rev=3\r\n"
    "[0004_INCOMP]\r\ncontrol=frmMain.cmbSpeed.Items.0\r\nlocale='Maxi'\r\nlocale_rev=3\r\n"
    "[0005_INCOMP]\r\ncontrol=frmMain.spCopies.Hint\r\nlocale='Copies'#13#10'par disque'\r\nlocale_rev=3\r\n"
    "[0006_INCOMP]\r\ncontrol=frmMain.lbHidden.Hint\r\nlocale='cach\u00e9'\r\nlocale_rev=3\r\n";

// A form with the controls the settings and the translations reach, and its localiser.
struct TestForm {
  QWidget form;
  QLabel* lbTitle = new QLabel(U("Title"), &form);
  QCheckBox* cbVerify = new QCheckBox(U("Verify"), &form);
  QLineEdit* edName = new QLineEdit(&form);
  QListWidget* lbxMode = new QListWidget(&form);
  QComboBox* cmbSpeed = new QComboBox(&form);
  QSpinBox* spCopies = new QSpinBox(&form);
  QLabel* lbHidden = new QLabel(U("x"), &form);
  TLocaliser* localiser = nullptr;

  explicit TestForm(const QString& prefix = U("Test_")) {
    form.setObjectName(U("frmMain"));
    lbTitle->setObjectName(U("lbTitle"));
    cbVerify->setObjectName(U("cbVerify"));
    edName->setObjectName(U("edName"));
    edName->setToolTip(U("Your name"));
    lbxMode->setObjectName(U("lbxMode"));
    lbxMode->addItems({U("Fast"), U("Safe")});
    cmbSpeed->setObjectName(U("cmbSpeed"));
    cmbSpeed->addItems({U("Max"), U("Min")});
    spCopies->setObjectName(U("spCopies"));
    spCopies->setToolTip(U("Copies"));
    lbHidden->setObjectName(U("lbHidden"));
    lbHidden->setToolTip(U("hidden hint"));
    lbHidden->setProperty("ShowHint", false);

    localiser = new TLocaliser(&form);
    localiser->file_prefix = prefix;
    localiser->folder_origin = SP_APPDATA;
    localiser->folder_name = U("lang");
    localiser->reg_key = kRegKey;
    localiser->revision = 3;
    // A fresh folder for each form keeps an originals file saved by another test from being picked
    // up.
    localiser->program_folder = QString::fromStdString(fenwix::test::MakeTempDir("exe").string());
    for (const char* text : {"Writing %s at %dx", "Disc %s is full", "Old text"})
      localiser->in_code.direct_add(U(text));
    // The original counts as changed at revision 5, so a translation marked locale_rev 3 is out of
    // date for it.
    localiser->in_code.Find(U("Old text"))->revision = 5;
    // The catalogue is filled by hand with the same texts the widgets were given above. An
    // original that differs from its widget's text would make the checks on restoring misleading.
    const std::pair<const char*, const char*> comps[] = {
        {"frmMain.lbTitle.Caption", "Title"}, {"frmMain.cbVerify.Caption", "Verify"},
        {"frmMain.edName.Hint", "Your name"}, {"frmMain.lbxMode.Items.0", "Fast"},
        {"frmMain.lbxMode.Items.1", "Safe"},  {"frmMain.cmbSpeed.Items.0", "Max"},
        {"frmMain.spCopies.Hint", "Copies"},  {"frmMain.lbHidden.Hint", "hidden hint"},
    };
    for (const auto& [key, original] : comps) localiser->in_comps.direct_add(U(key)).set_original(U(original));
  }
};

// The translation folder as it lies on disk: "Lang", while the programs ask for "lang".
QString LangFolder() { return GetSpecialFolderPath(CSIDL_APPDATA) + U("/Lang"); }

// SetUp deletes the key, so it is opened with true to have it created again.
void SetRemembered(fenwix::platform::RegRoot root, const QString& name) {
  Registry reg(root);
  ASSERT_TRUE(reg.OpenKey(kRegKey, true));
  reg.WriteString(U("locale_file"), name);
}

// Opens the key read-only and answers an empty string when it does not exist.
QString Remembered(fenwix::platform::RegRoot root) {
  Registry reg(root);
  return reg.OpenKeyReadOnly(kRegKey) ? reg.ReadString(U("locale_file")) : QString();
}

// Each test starts with no translation files and no remembered choice, whatever the
// tests before it in this program left.
class Localiser : public ::testing::Test {
 protected:
  void SetUp() override {
    // The files go, the folder stays: a running localiser may be watching it.
    QDir lang(LangFolder());
    for (const QString& name : lang.entryList(QDir::Files)) lang.remove(name);
    // Both roots have to go: a name left under the machine root would override whatever a later
    // test sets for the user.
    for (const auto root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) Registry(root).DeleteKey(kRegKey);
  }
};

TEST_F(Localiser, HandMadeFileTranslatesFormAndCodeButNotBrokenTexts) {
  WriteUtf16File(
      LangFolder() + U("/Test_French_France.ini"),
      Header(U("Qel Unicode localisation file"), U("1"), 0x040C, "Fran\u00e7ais (France)") + U(kFrenchEntries));
  // The name is stored in lower case while the file on disk has capitals. The lookup must find it
  // all the same.
  SetRemembered(HKEY_CURRENT_USER, U("test_french_france.ini"));
  TestForm f;
  // With item 0 selected, currentText shows whether the translated entry replaced the selected
  // one.
  f.cmbSpeed->setCurrentIndex(0);
  f.localiser->HotLanguageSwitch();

  // An ASSERT, because the next line dereferences the pointer.
  ASSERT_NE(f.localiser->selected(), nullptr);
  EXPECT_EQ(f.localiser->selected()->localised_language_name, U("Fran\u00e7ais (France)"));
  EXPECT_EQ(f.lbTitle->text(), U("Titre"));
  EXPECT_EQ(f.cbVerify->text(), U("V\u00e9rifier"));
  EXPECT_EQ(f.edName->toolTip(), U("Votre nom"));
  // The file has no entry for Items.0, so this line keeps its original text beside a translated
  // neighbour.
  EXPECT_EQ(f.lbxMode->item(0)->text(), U("Fast"));
  EXPECT_EQ(f.lbxMode->item(1)->text(), U("S\u00fbr"));
  EXPECT_EQ(f.cmbSpeed->currentText(), U("Maxi"));
  EXPECT_EQ(f.spCopies->toolTip(), U("Copies\r\npar disque"));
  EXPECT_EQ(f.lbHidden->toolTip(), U("hidden hint"));  // ShowHint false: not catalogued

  EXPECT_EQ(LocaliseText(U("Writing %s at %dx")), U("\u00c9criture de %s \u00e0 %dx"));
  EXPECT_EQ(LocaliseText(U("Disc %s is full")), U("Disc %s is full"));  // %s became %d
  EXPECT_EQ(LocaliseText(U("Old text")), U("Old text"));                // original changed since
  EXPECT_EQ(LocaliseText(U("Not in the catalogue")), U("Not in the catalogue"));
  EXPECT_EQ(f.localiser->localise(U("Writing %s at %dx")), U("\u00c9criture de %s \u00e0 %dx"));

  // Selecting nothing puts the originals back, on the form as well as in the answers of
  // LocaliseText.
  f.localiser->set_selected(nullptr);
  EXPECT_EQ(f.lbTitle->text(), U("Title"));
  EXPECT_EQ(f.cmbSpeed->currentText(), U("Max"));
  EXPECT_EQ(LocaliseText(U("Writing %s at %dx")), U("Writing %s at %dx"));
}

TEST_F(Localiser, DestroyedComponentsAreUnbound) {
  WriteUtf16File(LangFolder() + U("/Test_French_France.ini"),
                 Header(U("Qel Unicode localisation file"), U("1"), 0x040C, "Fr") + U(kFrenchEntries));
  SetRemembered(HKEY_CURRENT_USER, U("Test_French_France.ini"));
  TestForm f;
  f.localiser->HotLanguageSwitch();
  // The label dies while its catalogue entry still refers to it. The entry's source must become
  // null, and restore_original must pass over it and still reach the check box.
  delete f.lbTitle;
  EXPECT_TRUE(f.localiser->in_comps.Find(U("frmMain.lbTitle.Caption"))->source.isNull());
  f.localiser->restore_original();
  EXPECT_EQ(f.cbVerify->text(), U("Verify"));
}

TEST_F(Localiser, MachineChoiceWinsAndIsRememberedForTheUser) {
  // No texts are needed, since only the choice of file is tested.
  const QString entries = U("\r\n[Global]\r\nTin_code_string_count=0\r\n");
  WriteUtf16File(LangFolder() + U("/Test_a.ini"),
                 Header(U("Qel Unicode localisation file"), U("1"), 0x040C, "A") + entries);
  WriteUtf16File(LangFolder() + U("/Test_b.ini"),
                 Header(U("Qel Unicode localisation file"), U("1"), 0x0407, "B") + entries);
  SetRemembered(HKEY_LOCAL_MACHINE, U("Test_b.ini"));
  SetRemembered(HKEY_CURRENT_USER, U("Test_a.ini"));
  TestForm f;
  f.localiser->HotLanguageSwitch();
  ASSERT_NE(f.localiser->selected(), nullptr);
  EXPECT_EQ(f.localiser->selected()->file_name(), U("Test_b.ini"));
  // The user's own value was Test_a.ini; the machine's choice has been written over it.
  EXPECT_EQ(Remembered(HKEY_CURRENT_USER), U("Test_b.ini"));
}

TEST_F(Localiser, UnknownRememberedNameFailsWithoutFallback) {
  // This file carries the user's own locale, so it is the one a fallback would pick. That
  // selected() stays null shows that a remembered but unknown name stops the search.
  WriteUtf16File(LangFolder() + U("/Test_mine.ini"),
                 Header(U("Qel Unicode localisation file"), U("1"), fenwix::platform::GetUserDefaultLCID(), "Mine"));
  SetRemembered(HKEY_CURRENT_USER, U("Test_gone.ini"));
  TestForm f;
  QStringList failed;
  // Set before HotLanguageSwitch, which reports the missing name through it.
  f.localiser->OnAutoLoadFailed = [&](TLocaliser&, const QString& name) { failed << name; };
  f.localiser->HotLanguageSwitch();
  EXPECT_EQ(failed, QStringList{U("Test_gone.ini")});
  EXPECT_EQ(f.localiser->selected(), nullptr);
}

TEST_F(Localiser, WithoutAChoiceTheUsersLocaleIsChosenAndRemembered) {
  WriteUtf16File(LangFolder() + U("/Test_other.ini"),
                 Header(U("Qel Unicode localisation file"), U("1"), 0x0411, "Other"));
  WriteUtf16File(LangFolder() + U("/Test_mine.ini"),
                 Header(U("Qel Unicode localisation file"), U("1"), fenwix::platform::GetUserDefaultLCID(), "Mine"));
  // SetUp has removed both remembered names, so only the lang_code in the files can decide. The
  // name of the file found is then stored for the user.
  TestForm f;
  f.localiser->HotLanguageSwitch();
  ASSERT_NE(f.localiser->selected(), nullptr);
  EXPECT_EQ(f.localiser->selected()->file_name(), U("Test_mine.ini"));
  EXPECT_EQ(Remembered(HKEY_CURRENT_USER), U("Test_mine.ini"));
}

TEST_F(Localiser, HeaderValidation) {
  // A trailing space in Ident is forgiven and another text is not. The version must be above zero,
  // so both "0" and an empty one are refused. The prefix and the extension match in any case, as
  // TEST_upper.INI shows.
  const struct {
    const char* file;
    QString ident;
    QString version;
    bool offered;
  } cases[] = {
      {"Test_trailing.ini", U("Qel Unicode localisation file "), U("1"), true},
      {"Test_other.ini", U("Another localisation file"), U("1"), false},
      {"Test_zero.ini", U("Qel Unicode localisation file"), U("0"), false},
      {"Test_noversion.ini", U("Qel Unicode localisation file"), U(""), false},
      {"TEST_upper.INI", U("Qel Unicode localisation file"), U("2"), true},
      {"Other_prefix.ini", U("Qel Unicode localisation file"), U("1"), false},
  };
  for (const auto& c : cases)
    WriteUtf16File(LangFolder() + U("/") + U(c.file), Header(c.ident, c.version, 0x0409, c.file));
  WriteUtf16File(LangFolder() + U("/Test_broken.ini"), U("\xFF\xFE garbage"));
  TestForm f;
  // With auto_load off, HotLanguageSwitch still fills locale_files, which is what this test reads.
  f.localiser->auto_load = false;
  f.localiser->save_original(QString());  // the originals file lies beside them
  f.localiser->HotLanguageSwitch();
  QStringList offered;
  for (int i = 0; i < f.localiser->locale_files.Count(); ++i) offered << f.localiser->locale_files.Items(i).file_name();
  for (const auto& c : cases) EXPECT_EQ(offered.contains(U(c.file)), c.offered) << c.file;
  // The count also catches the broken file and the originals file, which have no row in the table:
  // only the trailing and upper cases may be offered.
  EXPECT_EQ(offered.size(), 2);
}

TEST_F(Localiser, GeneratedFilesOfOneCountryKeepTheirLanguageApart) {
  TestForm f;
  // The low ten bits of a Windows language code hold the language: 0x0C in 0x0C0C is French, 0x09
  // in 0x1009 is English, both as used in Canada. If the names were built from the country alone,
  // the second file would overwrite the first.
  const QString french = f.localiser->Generate_translation_file(0x0C0C);
  const QString english = f.localiser->Generate_translation_file(0x1009);
  ASSERT_FALSE(french.isEmpty());
  ASSERT_FALSE(english.isEmpty());
  EXPECT_NE(QFileInfo(french).fileName(), QFileInfo(english).fileName());
  EXPECT_TRUE(QFileInfo::exists(french));
  EXPECT_TRUE(QFileInfo::exists(english));
  // A separate object reads the file from disk, so the values below come from what was written.
  TLocale_file back(*f.localiser);
  ASSERT_TRUE(back.Load(french));
  EXPECT_TRUE(back.Valid);
  EXPECT_EQ(back.LCID, 0x0C0Cu);
  EXPECT_EQ(back.translator_name, U("Qel Team"));
  EXPECT_TRUE(back.translation_date.isValid());
}

TEST_F(Localiser, LanguageChoiceListFollowsFilesAndChoice) {
  WriteUtf16File(LangFolder() + U("/Test_a.ini"), Header(U("Qel Unicode localisation file"), U("1"), 0x040C, "A"));
  WriteUtf16File(LangFolder() + U("/Test_b.ini"), Header(U("Qel Unicode localisation file"), U("1"), 0x0407, "B"));
  SetRemembered(HKEY_CURRENT_USER, U("Test_b.ini"));
  TestForm f;
  QComboBox choice;
  // The box is registered while no files are known yet. HotLanguageSwitch has to fill it and
  // select the current language.
  f.localiser->RegisterLanguageChoice(&choice);
  f.localiser->HotLanguageSwitch();
  ASSERT_EQ(choice.count(), 2);
  EXPECT_EQ(choice.currentText(), U("B"));
  // The choice is changed in the file list, not in the box, and the box must follow. Unregistering
  // then empties it.
  f.localiser->locale_files.Select(U("Test_a.ini"));
  EXPECT_EQ(choice.currentText(), U("A"));
  f.localiser->UnregisterLanguageChoice(&choice);
  EXPECT_EQ(choice.count(), 0);
}

// The child side of the "/co" test: a program start with the given arguments.
FENWIX_CHILD_ROLE(start_program) {
  TestForm f(U("Prog_"));
  f.localiser->folder_origin = SP_ABSOLUTE;
  f.localiser->folder_name = QString::fromStdString(args.at(0));
  f.localiser->HotLanguageSwitch();
  return 0;
}

TEST_F(Localiser, CoSwitchWritesOriginalsThatLoadBack) {
  // The switch is known by a leading slash or hyphen and is case-sensitive, so "/CO" and a bare
  // "co" write nothing.
  const struct {
    const char* sw;
    bool writes;
  } cases[] = {{"/co", true}, {"-co", true}, {"/CO", false}, {"co", false}};
  for (const auto& c : cases) {
    // A new folder for each case, so that a file from an earlier one cannot pass for this one's.
    const std::string folder = fenwix::test::MakeTempDir("co").string();
    // A child process is needed because the switch belongs to the command line of a program start.
    EXPECT_EQ(fenwix::test::StartChild("start_program", {folder, c.sw}).Wait(), 0);
    const QString written = QString::fromStdString(folder) + U("/Prog_original.ini");
    EXPECT_EQ(QFileInfo::exists(written), c.writes) << c.sw;
    if (!c.writes) continue;

    // Built in the same way as the child's form, so its catalogue is what the file should contain.
    TestForm expected(U("Prog_"));
    QWidget otherForm;
    // Starts on an empty form with no settings made, so the values checked below are those
    // load_original took from the file.
    TLocaliser loaded(&otherForm);
    ASSERT_TRUE(loaded.load_original(written));
    EXPECT_EQ(loaded.file_prefix, U("Prog_"));
    EXPECT_EQ(loaded.revision, 3);
    // The child's setting, not that of TestForm, which starts with SP_APPDATA.
    EXPECT_EQ(loaded.folder_origin, SP_ABSOLUTE);
    EXPECT_FALSE(loaded.exe_rev.isEmpty());
    ASSERT_EQ(loaded.in_code.Count(), expected.localiser->in_code.Count());
    // Compared index by index, so the order of the entries must survive the file too.
    for (int i = 0; i < loaded.in_code.Count(); ++i) {
      EXPECT_EQ(loaded.in_code.Items(i).original(), expected.localiser->in_code.Items(i).original());
      EXPECT_EQ(loaded.in_code.Items(i).revision, expected.localiser->in_code.Items(i).revision);
    }
    ASSERT_EQ(loaded.in_comps.Count(), expected.localiser->in_comps.Count());
    for (int i = 0; i < loaded.in_comps.Count(); ++i) {
      EXPECT_EQ(loaded.in_comps.Items(i).StringForSorting(), expected.localiser->in_comps.Items(i).StringForSorting());
      EXPECT_EQ(loaded.in_comps.Items(i).original(), expected.localiser->in_comps.Items(i).original());
    }
  }
}

TEST_F(Localiser, OwnOriginalsFileInProgramFolderReplacesCatalogue) {
  TestForm writer(U("Mine_"));
  writer.localiser->in_code.direct_add(U("Added later"));
  // Both originals files go into this one folder, as if two programs were installed together.
  const QString exe = writer.localiser->program_folder;
  ASSERT_FALSE(writer.localiser->save_original(exe + U("/Mine_original.ini")).isEmpty());
  TestForm other(U("Other_"));
  // An empty catalogue makes a mix-up visible: if this file were loaded, "Added later" would not
  // be found.
  other.localiser->in_code.Clear();
  ASSERT_FALSE(other.localiser->save_original(exe + U("/Other_original.ini")).isEmpty());

  TestForm f(U("Mine_"));
  // Has to be set before HotLanguageSwitch, which looks there for the originals file.
  f.localiser->program_folder = exe;
  f.localiser->auto_load = false;
  f.localiser->HotLanguageSwitch();
  // Its own file only, never another program's of the same folder.
  EXPECT_EQ(f.localiser->file_prefix, U("Mine_"));
  EXPECT_NE(f.localiser->in_code.Find(U("Added later")), nullptr);
  // The three texts of TestForm and the added one. The form's own catalogue held only three, so
  // the file has replaced it.
  EXPECT_EQ(f.localiser->in_code.Count(), 4);
}

TEST_F(Localiser, StartupRunsAtTheFirstActivationOnly) {
  TestForm f;
  int inits = 0;
  f.localiser->OnInitDone = [&](TLocaliser&) { ++inits; };
  f.localiser->Loaded();
  // Gives a start that was wrongly queued by Loaded the chance to run before the count is checked.
  for (int i = 0; i < 100; ++i) QCoreApplication::processEvents();
  // An application that is already active may start at once, so zero can be expected only when it
  // is not.
  if (QGuiApplication::applicationState() != Qt::ApplicationActive) {
    EXPECT_EQ(inits, 0);
    f.form.show();
    f.form.activateWindow();
  }
  // Polls until the first start, with an upper bound so that a missing activation fails the next
  // check and does not hang the test.
  for (int i = 0; i < 10000 && inits == 0; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(inits, 1);
  // Neither another activation nor a second call of Loaded may run the startup again.
  f.form.hide();
  f.form.show();
  f.form.activateWindow();
  f.localiser->Loaded();
  for (int i = 0; i < 100; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(inits, 1);
}

TEST(SpecialPath, JoinsBaseFolderAndFile) {
  EXPECT_EQ(SpecialPath(SP_EXELOCATION, U("lang"), U("Manager_original.ini")),
            ProgramFolder() + U("/lang/Manager_original.ini"));
  // The folder's trailing slash is not doubled.
  EXPECT_EQ(SpecialPath(SP_ABSOLUTE, U("/opt/x/"), U("f.ini")), U("/opt/x/f.ini"));
  // The whole answer is empty, so no path relative to "lang" comes back by mistake.
  EXPECT_EQ(SpecialPath(SP_WINDOWS, U("lang"), U("f.ini")), QString());
  EXPECT_EQ(InsertBeforeExtension(U("log.txt"), U("_1")), U("log_1.txt"));
  // Without a dot there is no extension, and the addition goes to the end.
  EXPECT_EQ(InsertBeforeExtension(U("log"), U("_1")), U("log_1"));
}

}  // namespace
