/*
 * Drives the Manager's main logic without a window. A scripted view stands in for the dialogs: a
 * test puts the user's answers into its fields, calls the main object, then reads what the view
 * recorded and what became of the project. Settings, project and view are shared by reference with
 * the main object, so a test can change them between calls and look at them directly. Tests that
 * go through several kinds or command lines build a new project, view and main object for each
 * case, because activation takes effect once per object.
 */
#include "apps/manager/core/ManagerMain.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <map>

#include "apps/manager/core/FileListColumns.h"
#include "apps/manager/core/TargetSizeRows.h"
#include "apps/manager/project/FenwixProject.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/system/CmdLine.h"
#include "tests/support/TestEnvironment.h"

namespace {

QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// A view that answers at once from its fields and records the calls the tests ask about. With its
// defaults it behaves like a user who cancels: no kind, no file name and mrCancel for the
// questions.
class FakeView : public IManagerMainView {
 public:
  // An unset answer counts as a cancelled chooser and leaves kind untouched.
  bool AskProjectKind(std::uint8_t& kind) override {
    ++asked;
    if (!answer) return false;
    kind = *answer;
    return true;
  }
  void QuitApplication() override { ++quits; }
  void ShowSkippedFiles(const QString& caption, const QString&, const QStringList& files) override {
    skippedCaption = caption;
    skipped = files;
  }
  void PutSettings(const TFenwixSettings&) override { ++settingsPut; }
  void ProjectKindSetUp() override { ++setUps; }
  void DisplayFolderContent() override { ++displays; }
  void ShowProjectDetails(const TProjectDetails& d) override { details = d; }
  // True asks the scan to stop. It is returned for progress steps only, so the start and done
  // calls are recorded without being answered by a cancel.
  bool ScanProgress(TGenericProgressOp op, double) override {
    scanOps.push_back(op);
    return op == Sc_FileScanProgress && cancelScan;
  }
  void ShowHint(const QString& text) override { hint = text; }
  void ShowError(const QString& caption, const QString& message, const QString& reason) override {
    errors << caption + QLatin1Char('|') + message + QLatin1Char('|') + reason;
  }
  // Answers are used up in order, one for each question, and an empty queue means the user
  // cancelled. A test must therefore queue the names in the order in which the questions will
  // come.
  QString AskFileName(const TFileQuestion& q) override {
    questions.push_back(q);
    return files.isEmpty() ? QString() : files.takeFirst();
  }
  int AskSaveChanges(const QString& question) override {
    saveQuestions << question;
    return saveAnswer;
  }
  bool AskMultisessionDisc() override { return true; }
  int AskAudioTrack(const QString& file) override {
    trackQuestions << file;
    return trackAnswer;
  }
  int DisplayDialog(const QString& key) override {
    dialogs << key;
    return dialogAnswer;
  }

  std::optional<std::uint8_t> answer;
  QStringList files, saveQuestions;
  std::vector<TFileQuestion> questions;
  // A test that expects Yes, No or a chosen track must set it first.
  int saveAnswer = mrCancel, dialogAnswer = mrCancel, trackAnswer = -1;
  QStringList trackQuestions;
  QStringList dialogs;
  bool cancelScan = false;
  std::vector<TGenericProgressOp> scanOps;
  int asked = 0, quits = 0, settingsPut = 0, setUps = 0, displays = 0;
  QString skippedCaption, hint;
  QStringList skipped, errors;
  TProjectDetails details;
};

// Gives each test its own folder, settings, project, view and main object. The members are built
// in the order of their declaration and refer to earlier ones, so main must stay last and project
// must stay after settings.
class ManagerMain : public ::testing::Test {
 protected:
  ManagerMain()
      : dir(fenwix::test::MakeTempDir("manager")),
        settings(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0")),
        project(settings),
        main(settings, project, view) {}

  void Activate(const QStringList& args) { main.ApplicationActivated(TCmdLine(args)); }
  // The name may contain folders, as in "src/a.txt"; the returned path is the full one below dir.
  QString MakeFile(const std::string& name, const std::string& bytes) {
    fenwix::test::WriteFile(dir / name, bytes);
    return Q(dir / name);
  }
  // A saved data project holding one file.
  QString SavedProject() {
    // Uses a project of its own, so the fixture's project stays new and untouched.
    TFenwixProject saved(settings);
    saved.SetProjectMode(PROJECT_KIND_DATA);
    saved.RootDir().AddEntry(MakeFile("src/a.txt", "aaaa"), {});
    QString file = Q(dir / "saved.fxc");
    EXPECT_TRUE(saved.SaveToFile(file, false));
    return file;
  }

  std::filesystem::path dir;
  TFenwixSettings settings;
  TFenwixProject project;
  FakeView view;
  TManagerMain main;
};

}  // namespace

// Checks which parameters decide the kind by themselves and which leave it to the chooser. A row
// gives the parameters, the kind the project must end with and how often the chooser was shown.
TEST_F(ManagerMain, CommandLineChoosesTheKind) {
  const QString file = SavedProject();
  struct Case {
    QStringList args;
    int kind;
    int asked;
  };
  const std::vector<Case> cases = {
      {{"ptype=audiocd"}, PROJECT_KIND_AUDIOCD, 0},
      {{"ptype", "audiocd"}, PROJECT_KIND_AUDIOCD, 0},
      {{"/ptype=MultiSession"}, PROJECT_KIND_MULTISESSION, 0},
      // The word wins over a project file.
      {{file, "-ptype", "audiomp3"}, PROJECT_KIND_AUDIOMP3, 0},
      // A kind whose source is not chosen: the chooser.
      {{"ptype=burniso"}, PROJECT_KIND_AUDIOMP3, 1},
      // One project file is opened.
      {{file}, PROJECT_KIND_DATA, 0},
      // An unknown word, two plain parameters, no command line: the chooser.
      {{"ptype=floppy"}, PROJECT_KIND_AUDIOMP3, 1},
      {{file, file}, PROJECT_KIND_AUDIOMP3, 1},
      {{}, PROJECT_KIND_AUDIOMP3, 1},
      // A file that is no project leaves the new project: the chooser.
      {{MakeFile("junk.fxc", "not a list")}, PROJECT_KIND_AUDIOMP3, 1},
  };
  // Only the first activation of a main object reads the command line, so each row needs new
  // objects.
  for (const auto& c : cases) {
    TFenwixProject p(settings);
    FakeView v;
    // The chooser always answers with this kind, so it marks the rows that reached the chooser.
    // The row that names audiomp3 on the command line ends with the same kind and is told apart by
    // its asked count of 0.
    v.answer = PROJECT_KIND_AUDIOMP3;
    TManagerMain m(settings, p, v);
    m.ApplicationActivated(TCmdLine(c.args));
    const std::string what = c.args.join(' ').toStdString();
    EXPECT_EQ(p.ProjectMode(), c.kind) << what;
    EXPECT_EQ(v.asked, c.asked) << what;
    EXPECT_EQ(v.settingsPut, 1) << what;
    EXPECT_EQ(v.quits, 0) << what;
  }
}

TEST_F(ManagerMain, OpenedProjectShowsItsFilesAndSkippedFiles) {
  const QString file = SavedProject();
  // The saved list still names a.txt, so opening must succeed with the kind intact and report the
  // file as skipped.
  QFile::remove(Q(dir / "src/a.txt"));  // the list names a file that is gone
  Activate({file});
  EXPECT_EQ(project.ProjectMode(), PROJECT_KIND_DATA);
  EXPECT_EQ(view.skippedCaption, QStringLiteral("Files not added"));
  EXPECT_FALSE(view.skipped.isEmpty());
  EXPECT_GT(view.displays, 0);
}

TEST_F(ManagerMain, OnlyTheFirstActivationRunsTheCommandLine) {
  Activate({"ptype=data"});
  // Changes the kind behind the main object's back. Had the second activation run its command
  // line, the kind would no longer be audio and the settings would have been put twice.
  project.SetProjectMode(PROJECT_KIND_AUDIOCD);
  Activate({"ptype=videodvd"});
  EXPECT_EQ(project.ProjectMode(), PROJECT_KIND_AUDIOCD);
  EXPECT_EQ(view.settingsPut, 1);
}

TEST_F(ManagerMain, CancellingTheKindChooserEndsTheApplication) {
  // No parameters lead to the chooser, and the view has no answer set, so it is cancelled.
  Activate({});
  EXPECT_EQ(view.asked, 1);
  EXPECT_EQ(view.quits, 1);
  EXPECT_EQ(project.ProjectMode(), PROJECT_KIND_ASK);
  // The kind is never set up, because the application ends before a project exists to show.
  EXPECT_EQ(view.setUps, 0);
}

TEST_F(ManagerMain, QuickAccessKeepsTheFormActionForUnknownNames) {
  // A comma and a blank both separate names here, so the list has three entries, the second of
  // them unknown.
  settings.SetGen_QuickAccessButtons(QStringLiteral("Act_About, Act_Nothing Act_StartWrite"));
  const auto a = main.QuickAccessAssignment({"Act_About", "Act_StartWrite", "Act_AddFiles"});
  EXPECT_EQ(a[0], QStringLiteral("Act_About"));
  // The unknown name yields an empty string but keeps its place, so Act_StartWrite stays at button
  // 2 and does not move up.
  EXPECT_EQ(a[1], QString());
  EXPECT_EQ(a[2], QStringLiteral("Act_StartWrite"));
  EXPECT_EQ(a[3], QString());  // past the end of the list

  main.AssignQuickAccess(1, QStringLiteral("Act_AddFiles"));
  // A second settings object reads the stored values, which shows that AssignQuickAccess saved the
  // change and did not just keep it in memory.
  TFenwixSettings reloaded(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
  EXPECT_EQ(reloaded.GetQuickAccessButton(1), QStringLiteral("Act_AddFiles"));
}

TEST_F(ManagerMain, StructureChangesKeepUnsavedSettings) {
  Activate({"ptype=data"});
  // Set but not saved. If adding a file reloaded the settings, this value would be lost.
  settings.SetWe_DefaultProjectLocation(QStringLiteral("/not/saved/yet/"));
  main.AddPaths({MakeFile("b.txt", "bb")});
  EXPECT_EQ(settings.We_DefaultProjectLocation(), QStringLiteral("/not/saved/yet/"));
}

TEST_F(ManagerMain, CapacityFollowsTheTargetSizeAndTheProject) {
  Activate({"ptype=data"});
  // The first size offered for data: "CD-R 74".
  EXPECT_STREQ(DiscInfosTable()[static_cast<std::size_t>(main.TargetSizes().at(0))].Name, "CD-R 74");
  const QString folder = Q(dir / "tree");
  QDir().mkpath(folder + "/sub");
  MakeFile("tree/one.bin", std::string(3000, 'x'));
  MakeFile("tree/sub/two.bin", std::string(1000, 'y'));
  // The count covers folders and files: tree, sub, one.bin and two.bin.
  EXPECT_EQ(main.AddPaths({folder}), 4);
  EXPECT_EQ(view.details.Max, 688588800);
  // The size is the sum of the file bytes, 3000 + 1000; the two folders add nothing.
  EXPECT_EQ(view.details.Own, 4000);
  EXPECT_EQ(view.details.Counts, QStringLiteral("2 files, 2 folders"));
  EXPECT_TRUE(view.details.Caption.endsWith(QStringLiteral(" free"))) << view.details.Caption.toStdString();

  // The chosen name survives a kind switch where it is offered, else the first row.
  main.SetTargetSizeIndex(2);  // "CD-R 90"
  // The sizes for this kind include the CDs, so the name "CD-R 90" is found again.
  main.SwitchProjectType(PROJECT_KIND_AUDIOMP3);
  EXPECT_STREQ(DiscInfosTable()[static_cast<std::size_t>(main.TargetSizes().at(main.TargetSizeIndex()))].Name,
               "CD-R 90");
  // Blu-ray offers no CD sizes, so the chosen name cannot be kept and the index falls back to 0.
  main.SwitchProjectType(PROJECT_KIND_VIDEOBLURAY);
  std::vector<std::string> names;
  for (int row : main.TargetSizes()) names.push_back(DiscInfosTable()[static_cast<std::size_t>(row)].Name);
  EXPECT_EQ(names, (std::vector<std::string>{"BD-7.5", "BD-25", "BD-50"}));
  EXPECT_EQ(main.TargetSizeIndex(), 0);
}

TEST_F(ManagerMain, WritingAnEmptyProjectIsRefused) {
  Activate({"ptype=data"});
  int starts = 0;
  // The comma operator counts the start and then returns true, as if the engine had started.
  project.EngineStart = [&](const QString&, const QStringList&) { return ++starts, true; };
  EXPECT_FALSE(main.StartWrite(QStringLiteral("EF"), QStringLiteral("8.0x")));
  EXPECT_EQ(view.hint, QStringLiteral("You project is empty, write can't start"));
  EXPECT_EQ(starts, 0);

  main.AddPaths({MakeFile("c.txt", "c")});
  // Puts the lists for the engines into a temporary folder. The start is faked, so no engine is
  // there to read or delete them.
  project.SetHandOffFolder(Q(fenwix::test::MakeTempDir("lists")));
  EXPECT_TRUE(main.StartWrite(QStringLiteral("EF"), QStringLiteral("8.0x")));
  // The two letters "EF" stand for two writers, and each gets its own start.
  EXPECT_EQ(starts, 2);
}

TEST_F(ManagerMain, AudioCdIsMeasuredInTime) {
  // 75 minutes of audio in microseconds, as the media probe reports it.
  project.MediaProbe = [](const QString&, std::int64_t& duration, int& streams) {
    // This is 4,500,000,000, more than 32 bits can hold, so the product is computed as long long.
    duration = 75LL * 60 * 1000000;
    streams = 1;
    return true;
  };
  Activate({"ptype=audiocd"});
  ASSERT_EQ(main.AddPaths({MakeFile("long.wav", "RIFF")}), 1);
  // "CD-R 74" first: 74 minutes in milliseconds against 75.
  EXPECT_EQ(view.details.Max, 74LL * 60 * 1000);
  // The probe's microseconds are turned into milliseconds: 4,500,000 against a maximum of
  // 4,440,000, one minute too long.
  EXPECT_EQ(view.details.Own, 75LL * 60 * 1000);
  EXPECT_TRUE(view.details.Caption.startsWith(QStringLiteral("Project duration too long (1H15m")))
      << view.details.Caption.toStdString();
  // 80 minutes are enough for 75, and the caption is renewed without adding the file again.
  main.SetTargetSizeIndex(1);  // "CD-R 80"
  EXPECT_TRUE(view.details.Caption.contains(QStringLiteral("remaining"))) << view.details.Caption.toStdString();
}

TEST_F(ManagerMain, AddingShowsProgressAndCanBeStopped) {
  Activate({"ptype=data"});
  for (int i = 0; i < 5; ++i) MakeFile("big/sub" + std::to_string(i) + "/f.txt", "f");
  // Names that look like list fields stay one path.
  const QString odd = MakeFile("odd|1\tname.txt", "o");
  // The name holds a bar and a tab. Splitting the path at either would add a wrong entry or none.
  EXPECT_EQ(main.AddPaths({odd}), 1);
  EXPECT_EQ(project.RootDir().File(0)->OriginalPath(), odd);
  ASSERT_FALSE(view.scanOps.empty());
  EXPECT_EQ(view.scanOps.front(), Sc_FileScanStart);
  EXPECT_EQ(view.scanOps.back(), Sc_FileScanDone);

  // From here on the view answers the first progress step with a stop. The tree has several
  // subfolders, so a scan that kept what it had read so far would leave folders behind.
  view.cancelScan = true;
  EXPECT_EQ(main.AddPaths({Q(dir / "big")}), 0);
  EXPECT_EQ(project.RootDir().FolderCount(true), 0) << "a stopped scan adds nothing";
}

// Pins two tables for each project kind: which columns of the file list are visible and which disc
// sizes are offered, the latter with their order.
TEST_F(ManagerMain, EachKindShowsItsColumnsAndSizes) {
  struct Case {
    std::uint8_t kind;
    QString shown;  // a letter per column: # N T S D C M V
    std::vector<std::string> sizes;
  };
  const std::vector<std::string> cd = {"CD-R 74", "CD-R 80", "CD-R 90", "CD-R 99"};
  const std::vector<std::string> dvd = {"Mini DVD SL", "Mini DVD DL", "DVD+R SL (DVD-5)", "DVD+R DL (DVD-9)"};
  const std::vector<std::string> bd = {"BD-7.5", "BD-25", "BD-50"};
  // Appends the groups in the order given, so the comparison also fails when the right sizes come
  // in another order.
  auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const std::vector<Case> cases = {
      {PROJECT_KIND_DATA, "-NTS-CM-", join({cd, dvd, bd})},
      {PROJECT_KIND_AUDIOCD, "#NT-D--V", cd},
      {PROJECT_KIND_VIDEODVD, "-NTS-CM-", dvd},
      {PROJECT_KIND_VIDEOBLURAY, "-NTS-CM-", bd},
      {PROJECT_KIND_AUDIOMP3, "-NT-D--V", join({cd, dvd})},
      {PROJECT_KIND_CREATEISO, "-NTS-CM-", join({cd, dvd, bd})},
      {PROJECT_KIND_BURNISO, "-NTS-CM-", join({cd, dvd, bd})},
      {PROJECT_KIND_MULTISESSION, "-NTS-CM-", join({cd, dvd})},
  };
  // The position of a letter is the column number, so the string must follow the order of the FLC_
  // values. "#NT-D--V" means that columns 0, 1, 2, 4 and 7 are shown.
  const QString letters = QStringLiteral("#NTSDCMV");
  for (const Case& c : cases) {
    QString shown;
    for (int col = 0; col < FLC_Count; ++col) shown += FileListColumnShown(c.kind, col) ? letters[col] : QChar('-');
    EXPECT_EQ(shown, c.shown) << int(c.kind);
    std::vector<std::string> names;
    for (int row : TargetSizeRows(c.kind)) names.push_back(DiscInfosTable()[static_cast<std::size_t>(row)].Name);
    EXPECT_EQ(names, c.sizes) << int(c.kind);
  }
  // Data needs no source file, so the switch takes effect without a question to the view.
  main.SwitchProjectType(PROJECT_KIND_DATA);
  EXPECT_EQ(project.ProjectMode(), PROJECT_KIND_DATA);
}

// Switching to a kind that is built from an existing source asks for that source first. A usable
// file completes the switch; without one the kind chooser opens, and its answer decides.
TEST_F(ManagerMain, SourceKindsAskForTheirSourceAndACancelAsksForAKind) {
  fenwix::test::WriteFile(dir / "dvd/VIDEO_TS/VIDEO_TS.IFO", std::string(2048, '\0'));
  fenwix::test::WriteFile(dir / "bd/BDMV/index.bdmv", "INDX0200");
  view.answer = PROJECT_KIND_DATA;
  struct Case {
    std::uint8_t kind;
    QString file;
    std::uint8_t result;
    QString mask;
  };
  const std::vector<Case> cases = {
      {PROJECT_KIND_VIDEODVD, Q(dir / "dvd/VIDEO_TS/VIDEO_TS.IFO"), PROJECT_KIND_VIDEODVD, "video_ts.ifo"},
      {PROJECT_KIND_VIDEOBLURAY, Q(dir / "bd/BDMV/index.bdmv"), PROJECT_KIND_VIDEOBLURAY, "index.bdmv;index.bdm"},
      // Cancelled, or a file that fails the name test: the kind chooser.
      {PROJECT_KIND_VIDEODVD, QString(), PROJECT_KIND_DATA, "video_ts.ifo"},
      {PROJECT_KIND_BURNISO, MakeFile("image.img", "x"), PROJECT_KIND_DATA, "*.iso"},
  };
  for (const Case& c : cases) {
    TFenwixProject p(settings);
    FakeView v;
    v.answer = PROJECT_KIND_DATA;
    // An empty name in the queue is handed back like a cancelled file dialog.
    v.files << c.file;
    TManagerMain m(settings, p, v);
    m.SwitchProjectType(c.kind);
    EXPECT_EQ(p.ProjectMode(), c.result) << int(c.kind) << " " << c.file.toStdString();
    ASSERT_EQ(v.questions.size(), 1u);
    EXPECT_EQ(v.questions[0].Mask, c.mask);
    // The chooser is opened exactly when the requested kind was not reached.
    EXPECT_EQ(v.asked, c.result == c.kind ? 0 : 1);
    // A cancelled question or a refused file name is no error, so no message may appear.
    EXPECT_TRUE(v.errors.isEmpty()) << v.errors.join('\n').toStdString();
  }
  // The rows share the fixture's settings, so the folders of the two accepted sources are still
  // there after the cancelled DVD row. They are stored with a slash at the end.
  EXPECT_EQ(settings.We_DefaultDVDVideoLocation(), Q(dir / "dvd/VIDEO_TS") + "/");
  EXPECT_EQ(settings.We_DefaultBDVideoLocation(), Q(dir / "bd/BDMV") + "/");
}

// Follows the three answers to the question about unsaved changes. The order matters, since Cancel
// and Yes keep the project for the next step and No empties it.
TEST_F(ManagerMain, NewOnAChangedProjectAsks) {
  Activate({"ptype=data"});
  main.AddPaths({MakeFile("a.txt", "a")});
  project.SetUpToDate(false);
  // The kind chooser would give this answer, so a project that is still of the data kind shows
  // that the chooser was not reached.
  view.answer = PROJECT_KIND_AUDIOCD;
  view.saveAnswer = mrCancel;
  main.NewProject();
  EXPECT_FALSE(project.Empty()) << "Cancel keeps the project";
  ASSERT_EQ(view.saveQuestions.size(), 1);
  EXPECT_TRUE(view.saveQuestions[0].endsWith(QStringLiteral("\r\rDo you want to save the changes?")));

  view.saveAnswer = mrYes;
  view.files << Q(dir / "kept.fxc");
  main.NewProject();
  EXPECT_FALSE(project.Empty()) << "Yes saves and keeps the project";
  EXPECT_TRUE(QFileInfo::exists(Q(dir / "kept.fxc")));
  // The save dialog proposes the project's name with the extension .fxc.
  EXPECT_EQ(view.questions.back().FileName, project.ProjectName() + QStringLiteral(".fxc"));
  EXPECT_EQ(project.ProjectMode(), PROJECT_KIND_DATA);

  // Marks the project as changed again, so that the next call has something to ask about.
  project.SetUpToDate(false);
  view.saveAnswer = mrNo;
  main.NewProject();
  EXPECT_TRUE(project.Empty());
  EXPECT_EQ(project.ProjectMode(), PROJECT_KIND_AUDIOCD) << "No clears and asks for a kind";
}

// For each kind, saves a project, opens it in new objects and saves it again. The two files must
// be equal byte for byte, so a value that is lost or altered while reading shows up even if no
// getter is checked for it.
TEST_F(ManagerMain, SaveAndOpenOfEachKindComeBackEqual) {
  project.MediaProbe = [](const QString&, std::int64_t& duration, int& streams) {
    duration = 3000000;
    streams = 1;
    return true;
  };
  fenwix::test::WriteFile(dir / "dvd/VIDEO_TS/VIDEO_TS.IFO", std::string(2048, '\0'));
  fenwix::test::WriteFile(dir / "bd/BDMV/index.bdmv", "INDX0200");
  const QString iso = Q(dir / "image.iso");
  {
    fenwix::test::WriteFile(dir / "isosrc/in.txt", "inside");
    QProcess mk;
    // Burning an image needs a real ISO file, so xorriso builds a small one from a folder with a
    // single file.
    mk.start(QStringLiteral("xorriso"), {"-as", "mkisofs", "-quiet", "-o", iso, Q(dir / "isosrc")});
    ASSERT_TRUE(mk.waitForFinished(30000) && mk.exitCode() == 0);
  }
  const QString song = MakeFile("song.wav", "RIFF");
  const QString text = MakeFile("notes/a.txt", "a");
  const std::map<std::uint8_t, QString> sources = {
      {PROJECT_KIND_VIDEODVD, Q(dir / "dvd/VIDEO_TS/VIDEO_TS.IFO")},
      {PROJECT_KIND_VIDEOBLURAY, Q(dir / "bd/BDMV/index.bdmv")},
      {PROJECT_KIND_BURNISO, iso},
  };
  // A file that cannot be opened gives an empty array. The first file is known to exist by the
  // time of the comparison, so a missing second one does not pass as equal.
  const auto bytes = [](const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  // Relies on the kinds being numbered without gaps from 0 up to PROJECT_KIND_MULTISESSION.
  for (std::uint8_t kind = 0; kind <= PROJECT_KIND_MULTISESSION; ++kind) {
    SCOPED_TRACE(int(kind));
    TFenwixProject p(settings);
    p.MediaProbe = project.MediaProbe;
    FakeView v;
    // The switch to a source kind uses this answer. For the other kinds nothing is queued, so the
    // save name added later is the first answer in the queue.
    if (sources.count(kind)) v.files << sources.at(kind);
    TManagerMain m(settings, p, v);
    m.SwitchProjectType(kind);
    ASSERT_EQ(p.ProjectMode(), kind);
    // Source kinds get their content from the chosen source; the others need one file, a sound
    // file for the two audio kinds.
    if (!sources.count(kind)) {
      const bool audio = kind == PROJECT_KIND_AUDIOCD || kind == PROJECT_KIND_AUDIOMP3;
      ASSERT_EQ(m.AddPaths({audio ? song : text}), 1);
    }
    const QString first = Q(dir / QStringLiteral("k%1.fxc").arg(kind).toStdString());
    EXPECT_TRUE(m.ProjectFile().isEmpty());
    v.files << first;
    m.SaveProjectAs();
    ASSERT_TRUE(QFileInfo::exists(first)) << v.errors.join('\n').toStdString();
    EXPECT_EQ(m.ProjectFile(), first) << "the window's title names it";
    EXPECT_EQ(settings.We_DefaultProjectLocation(), Q(dir) + "/");

    TFenwixProject opened(settings);
    // Opening measures audio through the probe again, so both projects need the same one for equal
    // sizes.
    opened.MediaProbe = project.MediaProbe;
    FakeView ov;
    TManagerMain om(settings, opened, ov);
    ov.files << first;
    om.OpenProjectFile();
    EXPECT_EQ(om.ProjectFile(), first);
    EXPECT_EQ(ov.asked, 0);
    EXPECT_EQ(opened.ProjectMode(), kind);
    EXPECT_EQ(opened.RootDir().FileCount(true), p.RootDir().FileCount(true));
    EXPECT_EQ(opened.TotalSize(), p.TotalSize());
    const QString second = Q(dir / QStringLiteral("k%1-again.fxc").arg(kind).toStdString());
    ov.files << second;
    om.SaveProjectAs();
    EXPECT_EQ(bytes(first), bytes(second));
  }
}

// Edits one small tree step by step; each step builds on the names and places left by the one
// before.
TEST_F(ManagerMain, EntriesAreRenamedMovedDroppedAndDeleted) {
  Activate({"ptype=data"});
  MakeFile("tree/a.txt", "aa");
  MakeFile("tree/sub/b.txt", "bbb");
  MakeFile("tree/e.txt", "e");
  MakeFile("c.txt", "c");
  // Five entries: the folders tree and sub, and the files a.txt, b.txt and e.txt.
  ASSERT_EQ(main.AddPaths({Q(dir / "tree")}), 5);
  TManagerFolderEntry& root = project.RootDir();
  TManagerFolderEntry* tree = root.FindFolder(QStringLiteral("tree"), true, false);
  ASSERT_TRUE(tree);
  TManagerFolderEntry* sub = tree->FindFolder(QStringLiteral("sub"), true, false);
  TManagerFileEntry* a = tree->FindFile(QStringLiteral("a.txt"), true, false);
  ASSERT_TRUE(sub && a);

  // The extension stays; a sibling's name is refused.
  EXPECT_TRUE(main.RenameEntry(*a, QStringLiteral("renamed.doc")));
  EXPECT_EQ(a->TargetName(), QStringLiteral("renamed.txt"));
  // Both files are in tree, where a.txt now bears the name renamed.txt.
  EXPECT_FALSE(main.RenameEntry(*tree->FindFile(QStringLiteral("e.txt"), true, false), QStringLiteral("renamed.txt")));
  // Renaming the root renames the project.
  EXPECT_TRUE(main.RenameEntry(root, QStringLiteral("MYDISC")));
  EXPECT_EQ(project.ProjectName(), QStringLiteral("MYDISC"));

  // A drop onto a file goes into that file's folder.
  EXPECT_EQ(main.DropPaths({Q(dir / "c.txt")}, sub->FindFile(QStringLiteral("b.txt"), true, false)), 1);
  EXPECT_TRUE(sub->FindFile(QStringLiteral("c.txt"), true, false));
  // The entry itself is moved and not replaced by a copy, so the pointer a stays valid and can be
  // used below.
  main.MoveEntriesTo({a}, sub);
  EXPECT_EQ(a->Parent(), sub);

  // Deleting asks; the root and read-only entries stay.
  view.dialogAnswer = mrCancel;
  EXPECT_EQ(main.DeleteEntries({a}), 0);
  EXPECT_EQ(view.dialogs, QStringList{"Dlg_RemoveEntry"});
  EXPECT_EQ(main.DeleteEntries({&root}), 0);
  EXPECT_EQ(view.dialogs.size(), 1) << "nothing to remove: no question";
  // From here a can be neither renamed nor removed, even when the user answers Yes.
  a->SetState({BS_ReadOnly});
  EXPECT_FALSE(main.RenameEntry(*a, QStringLiteral("x.txt")));
  view.dialogAnswer = mrYes;
  // Two entries are chosen but one is removed, c.txt; the count leaves out the read-only one.
  EXPECT_EQ(main.DeleteEntries({a, sub->FindFile(QStringLiteral("c.txt"), true, false)}), 1);
  EXPECT_EQ(sub->FileCount(false), 2) << "b.txt and the read-only entry";
  // The three files are b.txt, the read-only entry and e.txt, the folders tree and sub.
  EXPECT_EQ(view.details.Counts, QStringLiteral("3 files, 2 folders"));
  // The caller gives no name; the new entry is called "New folder".
  EXPECT_TRUE(main.AddNewFolder(*tree));
  EXPECT_TRUE(tree->FindFolder(QStringLiteral("New folder"), true, false));
}

// Opening a project must ask for a track only where there is a choice and the project file does
// not already hold one.
TEST_F(ManagerMain, AnOpenedFileOfSeveralAudioStreamsAsksWhichToUse) {
  // two.mka holds two streams, one.wav one; what a saved project named is not asked again.
  const auto probe = [](const QString& path, std::int64_t& duration, int& streams) {
    duration = 2'000'000;
    streams = path.endsWith(QStringLiteral(".mka")) ? 2 : 1;
    return true;
  };
  TFenwixProject saved(settings);
  saved.MediaProbe = probe;
  saved.SetProjectMode(PROJECT_KIND_AUDIOMP3);
  const QString two = MakeFile("two.mka", "x"), one = MakeFile("one.wav", "x"), chosen = MakeFile("chosen.mka", "x");
  saved.RootDir().AddFileList({two, one, chosen});
  ASSERT_EQ(saved.RootDir().FileCount(false), 3);
  // Stores a stream other than 0 in the project file, which marks the choice as already made.
  saved.RootDir().FindFile(QStringLiteral("chosen.mka"), true, false)->SetAudioStreamIndex(1);
  const QString file = Q(dir / "streams.fxc");
  ASSERT_TRUE(saved.SaveToFile(file, false));

  project.MediaProbe = probe;
  view.files << file;
  // Streams count from 0, so this picks the second one.
  view.trackAnswer = 1;
  main.OpenProjectFile();
  // The full list of questions is compared, since the index of chosen.mka would be 1 whether it
  // was read from the file or answered here.
  EXPECT_EQ(view.trackQuestions, QStringList{two});
  EXPECT_EQ(project.RootDir().FindFile(QStringLiteral("two.mka"), true, false)->AudioStreamIndex(), 1);
  EXPECT_EQ(project.RootDir().FindFile(QStringLiteral("one.wav"), true, false)->AudioStreamIndex(), 0);
  EXPECT_EQ(project.RootDir().FindFile(QStringLiteral("chosen.mka"), true, false)->AudioStreamIndex(), 1);
}
