// A user's session on the real window: the kind chooser, a folder added through the
// explorer and one dropped from another program, a rename, an over-full project, a
// virtual writer and the burn, read back by 7-Zip. With FENWIX_SCREENSHOTS set to a
// folder, each step leaves a picture of the window or dialog there.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QTest>
#include <functional>

#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/queues/ManagerWorkQueues.h"
#include "apps/manager/window/FrmMP3ConversionQueue.h"
#include "apps/manager/window/FrmManagerMain.h"
#include "apps/manager/window/ShellDrop.h"
#include "audiosource/source/AudioFileProbe.h"
#include "foundation/controls/FrmGenericDialog.h"
#include "foundation/controls/QelDialogManager.h"
#include "foundation/controls/QelStackedProgressBar.h"
#include "foundation/log/MainLogLocation.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/system/CmdLine.h"
#include "mediaio/components/MediaComponents.h"
#include "platform/registry/Registry.h"
#include "platform/vrec/VirtualDrive.h"
#include "tests/support/PumpEvents.h"
#include "tests/support/RegisteredRecorder.h"
#include "tests/support/TestEnvironment.h"

namespace {

QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// Returns at once when the variable is unset, so no step may count on Shot to run pending events;
// the tests call processEvents themselves where they need it. The results of the exposure wait and
// of the save are dropped, so a picture that could not be taken does not fail a test.
void Shot(QWidget& widget, const char* name) {
  const QByteArray dir = qgetenv("FENWIX_SCREENSHOTS");
  if (dir.isEmpty()) return;
  // A dialog just opened is laid out once it is shown on the screen.
  if (widget.isWindow()) {
    (void)QTest::qWaitForWindowExposed(&widget, 2000);
  }
  // Lets queued layouts and repaints run, so that the picture shows the state after the last step.
  QApplication::processEvents();
  widget.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + ".png");
}

// Runs act on the next modal dialog once it shows.
void OnNextDialog(std::function<void(QWidget&)> act) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act)] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      // Stopped before act runs, because act may run the event loop itself, as Shot and PumpUntil
      // do, and a live timer would then call act a second time on the same dialog. deleteLater
      // keeps the timer alive while its own timeout is still being delivered.
      timer->stop();
      timer->deleteLater();
      act(*modal);
    }
  });
  timer->start(20);
}

// Plays both halves of a drag without a mouse. sendEvent returns only after the event has been
// handled, so data may live on the stack.
void Drop(QWidget& viewport, const QStringList& paths, const QPoint& at) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
  data.setUrls(urls);
  // Qt hands a drop to the widget that accepted the enter event, so without this one the drop
  // below would reach nobody.
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&viewport, &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&viewport, &drop);
}

// The name cell of the file list's row named name; invalid when none.
QModelIndex FileItem(const QTreeView& files, const QString& name) {
  const QAbstractItemModel& model = *files.model();
  for (int row = 0; row < model.rowCount(); ++row)
    if (model.index(row, 1).data().toString() == name) return model.index(row, 1);
  return {};
}

// Tarvex is found where the suite is installed.
void InstallTarvex() {
  fenwix::platform::Registry reg(fenwix::platform::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\Qel"), true));
  // Stores the folder, not the program: absolutePath cuts off the file name, so a build path such
  // as /build/bin/tarvex is written as /build/bin.
  reg.WriteString(QStringLiteral("Fenwix"), QFileInfo(QStringLiteral(FENWIX_TARVEX)).absolutePath());
}

void ChooseWriter(TFrm_ManagerMain& form, const fenwix::test::RegisteredRecorder& recorder) {
  auto* writers = form.findChild<QComboBox*>(QStringLiteral("cb_Writers"));
  // The entries carry their drive letter as item data. The list must be complete by now, or
  // findData gives -1; both callers first wait until DeviceParsing is over.
  const int index = writers->findData(QChar::fromLatin1(recorder.letter));
  ASSERT_GE(index, 0);
  writers->setCurrentIndex(index);
  // Qt emits activated only when the user picks an entry, not for setCurrentIndex, so the signal
  // is sent by hand.
  emit writers->activated(index);
}

// Burn! as the user clicks it, and the Tarvex it starts, to its end.
void BurnWithTarvex(TFrm_ManagerMain& form, TFenwixProject& project) {
  const auto answers = fenwix::test::MakeTempDir("answers") / "answers.txt";
  fenwix::test::WriteFile(answers, "# the writer and speed come from the hand-off list\n");
  QProcess engine;
  engine.setProcessChannelMode(QProcess::MergedChannels);
  // Takes the place of the detached start, so that the test owns the process and can wait for its
  // end and read its exit code and output. The project's own arguments are kept and the answers
  // file is added to a copy of them. The lambda refers to locals of this function and must not
  // outlive it.
  project.EngineStart = [&](const QString& program, const QStringList& args) {
    engine.start(program, QStringList(args) << QStringLiteral("-answers=") + Q(answers));
    return engine.waitForStarted(30000);
  };
  form.findChild<QAction*>(QStringLiteral("Act_StartWrite"))->trigger();
  // Put back before the first assertion: a failing ASSERT returns at once and would leave the
  // project with a lambda whose locals are gone.
  project.EngineStart = &TFenwixProject::StartEngineDetached;
  // Not running here means that the action never got as far as starting the engine, or that the
  // start failed.
  ASSERT_EQ(engine.state(), QProcess::Running);
  ASSERT_TRUE(engine.waitForFinished(120000));
  // Read before the exit code is checked, so that the last 4000 characters can go into the failure
  // message. A log that cannot be opened just gives an empty text.
  QFile log(MainLogFileName());
  const QString logText = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
  ASSERT_EQ(engine.exitCode(), 0) << engine.readAll().toStdString() << "\nits log:\n"
                                  << logText.right(4000).toStdString();
}

// The disc in the recorder as 7-Zip lists it; empty when it cannot.
QString DiscListing(const fenwix::test::RegisteredRecorder& recorder) {
  const auto disc = fenwix::test::MakeTempDir("disc") / "disc.iso";
  fenwix::platform::vrec::ExportMedium(recorder.folder, disc.string(), false);
  QProcess x;
  // -slt lists each entry as separate property lines, among them the "Path = ..." line that the
  // tests search for; -tiso has the file read as an ISO image instead of having its type detected.
  x.start(QStringLiteral("7z"), {"l", "-slt", "-tiso", Q(disc)});
  // EXPECT and not ASSERT, since a fatal assertion can only be used in a function returning void.
  EXPECT_TRUE(x.waitForFinished(60000) && x.exitCode() == 0);
  return QString::fromUtf8(x.readAll());
}

}  // namespace

// Two of the five URLs are not local files and must fall out without disturbing the order of the
// others, and the blank in "a b.txt" must survive.
TEST(ShellDrop, TheLocalPathsOfAUriListInOrder) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/tmp/b.txt"), QUrl(QStringLiteral("computer:///")),
                QUrl::fromLocalFile("/tmp/a b.txt"), QUrl(QStringLiteral("https://example.org/x")),
                QUrl::fromLocalFile("/tmp/c")});
  EXPECT_EQ(DroppedPaths(data), (QStringList{"/tmp/b.txt", "/tmp/a b.txt", "/tmp/c"}));
  // Text that merely looks like a path is no file drop; only a list of URLs counts.
  QMimeData text;
  text.setText(QStringLiteral("/tmp/not-a-uri-list"));
  EXPECT_TRUE(DroppedPaths(text).isEmpty());
}

TEST(ManagerSession, AUserBuildsADataDiscAndBurnsIt) {
  // Only a machine without the reader of the disc skips the test.
  if (QStandardPaths::findExecutable(QStringLiteral("7z")).isEmpty()) GTEST_SKIP() << "7z is missing";
  const auto dir = fenwix::test::MakeTempDir("session");
  fenwix::test::WriteFile(dir / "src/Holiday/readme.txt", "a disc written from the Manager window\n");
  fenwix::test::WriteFile(dir / "src/Holiday/pics/one.jpg", std::string(70000, '\x5a'));
  fenwix::test::WriteFile(dir / "other/dropped.txt", "dropped from another program\n");
  {
    // Large but sparse: the project grows past a CD without the bytes on disk.
    QFile big(Q(dir / "other/big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 800 * 1024 * 1024 is 838,860,800 bytes, well past the roughly 650 MiB of the CD-R 74 chosen
    // further down.
    ASSERT_TRUE(big.resize(800LL * 1024 * 1024));
  }
  fenwix::platform::Registry(fenwix::platform::HKEY_CURRENT_USER).DeleteKey(fenwix::test::kVirtualDrivesKey);
  fenwix::test::RegisteredRecorder recorder("session", "dvdrw", "dvd+r");
  ASSERT_NE(recorder.letter, 0);
  InstallTarvex();

  TFenwixSettings settings(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
  settings.SetGen_DoNotCloseOnCompletion(false);
  settings.SetWe_EnableMultiInstance(false);
  ASSERT_TRUE(settings.Save());
  // Each object is given some of those before it, and destruction runs in reverse: the window goes
  // first, while the queues, whose ShellInfo it points to, the project and the settings still
  // exist.
  TFenwixProject project(settings);
  TManagerWorkQueues queues(project);
  TFrm_ManagerMain form(settings, project);
  form.SetShellInfo(&queues.ShellInfo());
  form.resize(1100, 760);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  // The kind chooser: "Create a data disc".
  OnNextDialog([](QWidget& chooser) {
    Shot(chooser, "dialog-kind-chooser");
    auto* button = chooser.findChild<QPushButton*>(QStringLiteral("Bt_ProjectType0"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), QStringLiteral("Create a data disc"));
    button->click();
  });
  // With an empty command line this opens the chooser and comes back once the handler above has
  // answered it, so the kind can be checked right away.
  form.ApplicationActivated(TCmdLine(QStringList{}));
  ASSERT_EQ(project.ProjectMode(), PROJECT_KIND_DATA);
  // The search for drives goes on after the call above has returned; the recorder can be picked
  // from the writer list only when it is over.
  ASSERT_TRUE(fenwix::test::PumpUntil([&] { return !form.Writers().Holder().DeviceParsing(); }));
  QApplication::processEvents();

  // A folder through the explorer: its address, then a double click in its list.
  auto* address = form.findChild<QLineEdit*>(QStringLiteral("ShellAddressBar"));
  address->setText(Q(dir / "src"));
  // setText does not emit returnPressed, so the Enter key is stood in for by the signal.
  emit address->returnPressed();
  auto* list = form.findChild<QTreeView*>(QStringLiteral("VEL"));
  auto* model = static_cast<QFileSystemModel*>(list->model());
  // QFileSystemModel reads a folder in the background and has no rows at first. The single row
  // awaited is Holiday, the only entry of src.
  ASSERT_TRUE(fenwix::test::PumpUntil([&] { return model->rowCount(list->rootIndex()) == 1; }));
  emit list->doubleClicked(model->index(0, 0, list->rootIndex()));
  // Counted through all levels: readme.txt and pics/one.jpg.
  EXPECT_EQ(project.RootDir().FileCount(true), 2);

  // A file dropped by another program onto the file list.
  auto* files = form.findChild<QTreeView*>(QStringLiteral("vst_Files"));
  Drop(*files->viewport(), {Q(dir / "other/dropped.txt")}, QPoint(20, 40));
  ASSERT_TRUE(FileItem(*files, QStringLiteral("dropped.txt")).isValid());

  // Renamed in place: F2, a new name, Enter.
  files->setFocus();
  files->setCurrentIndex(FileItem(*files, QStringLiteral("dropped.txt")));
  QTest::keyClick(files, Qt::Key_F2);
  // Item views create their editor as a child of the viewport, which is why it is looked up there.
  // Selecting its text first makes the typed name replace the old one instead of adding to it.
  auto* editor = files->viewport()->findChild<QLineEdit*>();
  ASSERT_TRUE(editor);
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("renamed.txt"));
  QTest::keyClick(editor, Qt::Key_Return);
  // The item delegate commits on Return through a queued call, so the new name reaches the project
  // only once events have run.
  QApplication::processEvents();
  ASSERT_TRUE(project.RootDir().FindFile(QStringLiteral("renamed.txt"), true, false));
  ASSERT_TRUE(FileItem(*files, QStringLiteral("renamed.txt")).isValid());
  // The explorer's markers once its items are measured.
  list->viewport()->update();
  QApplication::processEvents();
  queues.ShellSizeQueue().WaitUntilIdle();
  Shot(form, "main-data");

  // Past the target size, and back once the big file is deleted.
  auto* bar = form.findChild<TQelStackedProgressBar*>(QStringLiteral("CapacityBar"));
  auto* target = form.findChild<QComboBox*>(QStringLiteral("CB_ProjectTargetSize"));
  target->setCurrentIndex(target->findText(QStringLiteral("CD-R 74")));
  Drop(*files->viewport(), {Q(dir / "other/big.bin")}, QPoint(20, 40));
  EXPECT_TRUE(bar->Caption().startsWith(QStringLiteral("Project size too big"))) << bar->Caption().toStdString();
  Shot(form, "main-overfull");
  // Answers the question about the removal in code; the returned number stands for the button
  // pressed. The hook stays set for the rest of the test, so a later dialog run through this
  // manager would get the same answer.
  form.DialogManager().OnExecute = [](TfrmGenericDialog& dialog) {
    Shot(dialog, "dialog-remove-entry");
    return 6;  // Yes
  };
  files->setCurrentIndex(FileItem(*files, QStringLiteral("big.bin")));
  // The key release alone has to delete the current entry; no press is sent.
  QKeyEvent del(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(files, &del);
  EXPECT_FALSE(project.RootDir().FindFile(QStringLiteral("big.bin"), true, false));
  EXPECT_FALSE(bar->Caption().startsWith(QStringLiteral("Project size too big")));

  // The virtual writer, and the burn.
  ChooseWriter(form, recorder);
  // The recorder was set up with a DVD+R in it, and choosing it replaces the CD size picked by
  // hand above.
  EXPECT_EQ(target->currentText(), QStringLiteral("DVD+R SL (DVD-5)"));
  Shot(form, "main-writer");
  // A fatal failure inside a helper ends only that helper. The wrapper ends the test too, so that
  // no disc is listed after a failed burn.
  ASSERT_NO_FATAL_FAILURE(BurnWithTarvex(form, project));
  const QString listing = DiscListing(recorder);
  // The line breaks on both sides make the whole path match, so a longer name that merely contains
  // it does not count.
  for (const char* path : {"Holiday/readme.txt", "Holiday/pics/one.jpg", "renamed.txt"})
    EXPECT_TRUE(listing.contains(QStringLiteral("\nPath = %1\n").arg(QLatin1String(path)))) << path << "\n"
                                                                                            << listing.toStdString();
}

// An MP3 disc of a WAV and a FLAC file: the Manager converts them into its MP3 folder,
// Tarvex writes the MP3s, and the folder is gone once the burn is over.
TEST(ManagerSession, AnMp3DiscLeavesNoTemporaries) {
  for (const char* tool : {"7z", "ffmpeg"})
    if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) GTEST_SKIP() << tool << " is missing";
  ASSERT_TRUE(ApplyMediaComponents(true));
  const auto dir = fenwix::test::MakeTempDir("mp3session");
  QStringList sources;
  for (const char* name : {"tone.wav", "tone two.flac"}) {
    const QString path = Q(dir / name);
    QProcess ffmpeg;
    // The tone is generated, so no input file is needed, and the suffix of the output path decides
    // between WAV and FLAC.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-ac", "2", path});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << name;
    sources << path;
  }
  fenwix::platform::Registry(fenwix::platform::HKEY_CURRENT_USER).DeleteKey(fenwix::test::kVirtualDrivesKey);
  fenwix::test::RegisteredRecorder recorder("mp3", "dvdrw", "cd-r");
  ASSERT_NE(recorder.letter, 0);
  InstallTarvex();

  TFenwixSettings settings(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
  settings.SetGen_DoNotCloseOnCompletion(false);
  settings.SetWe_EnableMultiInstance(false);
  ASSERT_TRUE(settings.Save());
  TFenwixProject project(settings);
  project.MediaProbe = &ProbeAudioFile;
  TManagerWorkQueues queues(project);
  TFrm_ManagerMain form(settings, project);
  form.SetShellInfo(&queues.ShellInfo());
  // Declared after the window it is given, so that it is destroyed before it.
  TFrmMP3ConversionQueue conversion(project, queues, &form);
  // The burn calls this hook to convert the sources, and gets the result of the queue's window
  // back.
  form.Main().MP3Conversion = [&](TFenwixProject&) { return conversion.Execute(); };
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  OnNextDialog([](QWidget& chooser) { chooser.findChild<QPushButton*>(QStringLiteral("Bt_ProjectType4"))->click(); });
  form.ApplicationActivated(TCmdLine(QStringList{}));
  ASSERT_EQ(project.ProjectMode(), PROJECT_KIND_AUDIOMP3);
  ASSERT_TRUE(fenwix::test::PumpUntil([&] { return !form.Writers().Holder().DeviceParsing(); }));
  ASSERT_EQ(form.Main().AddPaths(sources), 2);
  ChooseWriter(form, recorder);

  ASSERT_NO_FATAL_FAILURE(BurnWithTarvex(form, project));
  const QString listing = DiscListing(recorder);
  for (const char* path : {"tone.mp3", "tone two.mp3"})
    EXPECT_TRUE(listing.contains(QStringLiteral("\nPath = %1\n").arg(QLatin1String(path)))) << path << "\n"
                                                                                            << listing.toStdString();
  // The sources themselves must not be on the disc, only their MP3s.
  EXPECT_FALSE(listing.contains(QStringLiteral(".wav"))) << listing.toStdString();
  const QString temporaries = settings.We_MP3TempFolder();
  // Checked first, because an empty path does not exist either and the next check would then pass
  // without proving anything.
  EXPECT_FALSE(temporaries.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(temporaries)) << temporaries.toStdString() << " is still there";
}

// The other kinds' windows and the dialogs, for the pictures.
TEST(ManagerSession, OtherKindsAndDialogs) {
  const auto dir = fenwix::test::MakeTempDir("kinds");
  fenwix::test::WriteFile(dir / "dvd/VIDEO_TS/VIDEO_TS.IFO", std::string(2048, '\0'));
  fenwix::test::WriteFile(dir / "dvd/VIDEO_TS/VTS_01_1.VOB", std::string(4096, '\1'));
  fenwix::platform::Registry(fenwix::platform::HKEY_CURRENT_USER).DeleteKey(fenwix::test::kVirtualDrivesKey);
  fenwix::test::RegisteredRecorder recorder("kinds", "dvdrw", "dvd+r");
  TFenwixSettings settings(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
  TFenwixProject project(settings);
  TFrm_ManagerMain form(settings, project);
  form.resize(1100, 760);
  form.show();
  // The kind comes with the command line here, so no chooser is awaited or answered.
  form.ApplicationActivated(TCmdLine(QStringList{"ptype=audiocd"}));
  ASSERT_TRUE(fenwix::test::PumpUntil([&] { return !form.Writers().Holder().DeviceParsing(); }));
  EXPECT_FALSE(form.findChild<QWidget*>(QStringLiteral("vst_Folders"))->isVisible());
  Shot(form, "main-audiocd");

  OnNextDialog([&](QWidget& dialog) {
    auto* file = dialog.findChild<QLineEdit*>();
    ASSERT_TRUE(file);
    file->setText(Q(dir / "dvd/VIDEO_TS/VIDEO_TS.IFO"));
    Shot(dialog, "dialog-dvd-source");
    // Called by name because the handler only has a QWidget, and queued so that the dialog closes
    // after this handler has returned.
    QMetaObject::invokeMethod(&dialog, "accept", Qt::QueuedConnection);
  });
  form.Main().SwitchProjectType(PROJECT_KIND_VIDEODVD);
  ASSERT_EQ(project.ProjectMode(), PROJECT_KIND_VIDEODVD);
  ASSERT_TRUE(fenwix::test::PumpUntil([&] { return !form.Writers().Holder().DeviceParsing(); }));
  Shot(form, "main-dvdvideo");

  project.Clear();
  OnNextDialog([&](QWidget& dialog) {
    // The button may be missing or disabled at first, so it is looked up again on each round.
    // Clicking a disabled button does nothing, and the dialog would stay open and block the switch
    // below.
    ASSERT_TRUE(fenwix::test::PumpUntil([&] {
      auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("Bt_Ok"));
      return ok && ok->isEnabled();
    }));
    Shot(dialog, "dialog-multisession");
    dialog.findChild<QPushButton*>(QStringLiteral("Bt_Ok"))->click();
  });
  form.Main().SwitchProjectType(PROJECT_KIND_MULTISESSION);
  ASSERT_EQ(project.ProjectMode(), PROJECT_KIND_MULTISESSION);
  ASSERT_TRUE(fenwix::test::PumpUntil([&] { return !form.Writers().Holder().DeviceParsing(); }));
  Shot(form, "main-multisession");

  OnNextDialog([](QWidget& about) {
    Shot(about, "dialog-about");
    static_cast<QDialog&>(about).reject();
  });
  form.findChild<QAction*>(QStringLiteral("Act_About"))->trigger();
}

// A folder added twice asks; Keep both with the box ticked becomes the project's rule.
TEST(ManagerSession, DuplicateFolderQuestion) {
  const auto dir = fenwix::test::MakeTempDir("dup");
  fenwix::test::WriteFile(dir / "a/pics/one.jpg", "1");
  fenwix::test::WriteFile(dir / "b/pics/two.jpg", "2");
  TFenwixSettings settings(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
  TFenwixProject project(settings);
  TFrm_ManagerMain form(settings, project);
  form.ApplicationActivated(TCmdLine(QStringList{"ptype=data"}));
  project.SetFileDuplicatePolicy({FDP_Ask});
  // The root has no pics folder yet, so this first add raises no question; the handler is set up
  // only after it.
  form.Main().AddPaths({Q(dir / "a/pics")});
  int asked = 0;
  OnNextDialog([&](QWidget& dialog) {
    ++asked;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Qel Kestory"));
    dialog.findChild<QCheckBox*>(QStringLiteral("Ck_DontPromptAgain"))->setChecked(true);
    Shot(dialog, "dialog-duplicate");
    dialog.findChild<QPushButton*>(QStringLiteral("Bt_Choice_KeepBoth"))->click();
  });
  // Another source folder, but the same name in the root: pics from b meets pics from a.
  form.Main().AddPaths({Q(dir / "b/pics")});
  EXPECT_EQ(asked, 1);
  // The ticked box replaces FDP_Ask by the answer given. Two folders directly below the root show
  // that the second was kept beside the first and not merged into it.
  EXPECT_TRUE(project.FileDuplicatePolicy().Has(FDP_Folders_KeepBoth));
  EXPECT_FALSE(project.FileDuplicatePolicy().Has(FDP_Ask)) << "the choice is the project's rule";
  EXPECT_EQ(project.RootDir().FolderCount(false), 2);
}
