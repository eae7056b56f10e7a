// The Manager hands a data project to the real Tarvex, which writes it to blank discs
// in virtual recorders; each disc is read back by 7-Zip and compared byte for byte.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <filesystem>
#include <memory>

#include "apps/manager/core/ManagerMain.h"
#include "apps/manager/core/tests/TarvexRoadSupport.h"
#include "apps/manager/project/FenwixProject.h"
#include "foundation/log/MainLogLocation.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/system/CmdLine.h"
#include "platform/drives/DriveLetterTable.h"
#include "platform/registry/Registry.h"
#include "platform/vrec/VirtualDrive.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
namespace vrec = fenwix::platform::vrec;

using namespace fenwix::test;

namespace {

// Walks the expected tree and looks up each relative path in the actual one, so an entry found
// only in the actual tree does not fail the check. A missing path ends the walk, while differing
// bytes are reported and the walk goes on.
void ExpectSameTree(const fs::path& expected, const fs::path& actual) {
  for (const auto& e : fs::recursive_directory_iterator(expected)) {
    const fs::path rel = fs::relative(e.path(), expected);
    ASSERT_TRUE(fs::exists(actual / rel)) << rel;
    if (e.is_regular_file()) {
      EXPECT_EQ(fenwix::test::ReadFile(e.path()), fenwix::test::ReadFile(actual / rel)) << rel;
    }
  }
}

// The disc in the virtual drive, exported and unpacked by 7-Zip, holds the folder.
void ExpectDiscHolds(const std::string& drive, const fs::path& folder) {
  const fs::path disc = fenwix::test::MakeTempDir("disc") / "disc.iso";
  vrec::ExportMedium(drive, disc.string(), false);
  const fs::path out = fenwix::test::MakeTempDir("out");
  QProcess x;
  // 7z wants the output folder joined to -o without a blank, and -tiso makes it read the file as
  // an ISO image whatever it would detect.
  x.start(QStringLiteral("7z"), {"x", "-tiso", "-o" + Q(out), Q(disc)});
  ASSERT_TRUE(x.waitForFinished(120000) && x.exitCode() == 0) << x.readAll().toStdString();
  // The project was given the folder itself, so the disc holds it by name at its root, as in
  // out/Holiday.
  ExpectSameTree(folder, out / folder.filename());
}

}  // namespace

TEST(HandOffEndToEnd, TwoWritersEachGetTheProjectOnTheirDisc) {
  // Only a machine without the reader of the discs skips the test.
  if (QStandardPaths::findExecutable(QStringLiteral("7z")).isEmpty()) GTEST_SKIP() << "7z is missing";
  const fs::path src = fenwix::test::MakeTempDir("src") / "Holiday";
  fenwix::test::WriteFile(src / "readme.txt", "a disc written from the Manager\n");
  // At 2048 bytes a sector this file takes 35 sectors and two.bin takes 2, both with a partly
  // filled last one, so wrong lengths or offsets would show in the comparison.
  fenwix::test::WriteFile(src / "pics/one.jpg", std::string(70000, '\x5a'));
  fenwix::test::WriteFile(src / "pics/deep/two.bin", std::string(3000, '\x01'));

  const fs::path drives = fenwix::test::MakeTempDir("drives");
  const std::string first = (drives / "first").string(), second = (drives / "second").string();
  for (const std::string& d : {first, second}) {
    vrec::CreateVirtualDrive(d, "dvdrw");
    vrec::InsertMedium(d, "dvd+r");
  }
  // Two drive paths joined by a colon. Child processes inherit the environment, so this must be
  // set before the engines start.
  setenv("FENWIX_VIRTUAL_DRIVES", (first + ":" + second).c_str(), 1);
  fenwix::platform::DriveLetterTable table;
  // StartWrite names its writers by letter, so the letters given to the two paths are looked up
  // first.
  const auto a = table.FindByPath(first), b = table.FindByPath(second);
  ASSERT_TRUE(a && b);

  // A fatal failure inside a helper returns from that helper only; the wrapper makes it end the
  // test as well.
  ASSERT_NO_FATAL_FAILURE(RegisterTarvexFolder());

  TFenwixSettings settings(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
  // A run started without a screen must close its window when it ends.
  settings.SetGen_DoNotCloseOnCompletion(false);
  // The engine is a separate process and cannot see this object, so the changed value is saved
  // before the hand-off.
  ASSERT_TRUE(settings.Save());
  TFenwixProject project(settings);
  HeadlessView view;
  TManagerMain main(settings, project, view);
  main.ApplicationActivated(TCmdLine(QStringList{"ptype=data"}));
  ASSERT_EQ(main.AddPaths({Q(src)}), 6);  // three folders, three files

  // The engines are started as the hand-off starts them, but kept here to wait for.
  std::vector<std::unique_ptr<QProcess>> engines;
  QStringList lists;
  // No one is at the screen: Tarvex takes the answers of its writer dialog from a file
  // that names no writer, so each engine writes on the writer of its own list.
  const fs::path answers = fenwix::test::MakeTempDir("answers") / "answers.txt";
  fenwix::test::WriteFile(answers, "# the writer and speed come from the hand-off list\n");
  // Merging the channels lets readAll give error output too in the failure messages. The process
  // moves into engines even when it did not start, which keeps it alive after the lambda returns.
  project.EngineStart = [&](const QString& program, const QStringList& args) {
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(program, QStringList(args) << QStringLiteral("-answers=") + Q(answers));
    const bool started = p->waitForStarted(30000);
    engines.push_back(std::move(p));
    return started;
  };
  // The two letters form one string, and each letter leads to one engine with its own list.
  ASSERT_TRUE(
      main.StartWrite(QString(QChar::fromLatin1(a->letter)) + QChar::fromLatin1(b->letter), QStringLiteral("4.0x")))
      << project.LastError().toStdString();
  ASSERT_EQ(engines.size(), 2u);
  for (const auto& e : engines) {
    // The first argument is the prefix manager_fl= followed by the path of the list; cutting the
    // prefix's 11 characters leaves the path.
    lists << e->arguments().value(0).mid(QStringLiteral("manager_fl=").size());
    // Both engines are already running, so waiting for them in turn does not make the writes run
    // one after the other.
    ASSERT_TRUE(e->waitForFinished(240000)) << "Tarvex did not end; its log:\n"
                                            << TarvexLog().right(4000).toStdString();
  }
  // Each engine deletes the list it has read, so a shared path could vanish before the other
  // engine got to it.
  EXPECT_NE(lists[0], lists[1]);

  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(engines[i]->exitCode(), 0) << engines[i]->readAll().toStdString() << "\nits log:\n"
                                         << TarvexLog().right(4000).toStdString();
    EXPECT_FALSE(QFileInfo::exists(lists[i])) << "Tarvex deletes its list once read";
    // Relies on the engines being started in the order of the letters, so that engine 0 wrote to
    // the first drive.
    ExpectDiscHolds(i == 0 ? first : second, src);
  }
}

// Takes names that start or end with a blank through the list and the engine to the disc. A step
// that trims its fields would change the names, so the test checks both the disc's listing and its
// unpacked content.
TEST(HandOffEndToEnd, NamesWithBlanksAtEitherEndReachTheDisc) {
  if (QStandardPaths::findExecutable(QStringLiteral("7z")).isEmpty()) GTEST_SKIP() << "7z is missing";
  const fs::path src = fenwix::test::MakeTempDir("blanks") / "Blanks";
  // The slash in the last name splits it into a folder " dir " and a file " both.bin ", each with
  // a blank at both ends.
  const std::vector<std::string> names = {" lead.txt", "trail.txt ", " dir / both.bin "};
  for (const std::string& name : names) fenwix::test::WriteFile(src / name, "bytes of \"" + name + "\"\n");

  const std::string drive = (fenwix::test::MakeTempDir("drives") / "blank").string();
  vrec::CreateVirtualDrive(drive, "dvdrw");
  vrec::InsertMedium(drive, "dvd+r");
  setenv("FENWIX_VIRTUAL_DRIVES", drive.c_str(), 1);
  const auto letter = fenwix::platform::DriveLetterTable().FindByPath(drive);
  ASSERT_TRUE(letter);
  ASSERT_NO_FATAL_FAILURE(RegisterTarvexFolder());

  TFenwixSettings settings(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
  settings.SetGen_DoNotCloseOnCompletion(false);
  ASSERT_TRUE(settings.Save());
  TFenwixProject project(settings);
  HeadlessView view;
  TManagerMain main(settings, project, view);
  main.ApplicationActivated(TCmdLine(QStringList{"ptype=data"}));
  ASSERT_EQ(main.AddPaths({Q(src)}), 5);  // two folders, three files

  const fs::path answers = fenwix::test::MakeTempDir("answers") / "answers.txt";
  fenwix::test::WriteFile(answers, "# the writer comes from the hand-off list\n");
  // One letter means one start, so a single process object is enough here.
  QProcess engine;
  engine.setProcessChannelMode(QProcess::MergedChannels);
  project.EngineStart = [&](const QString& program, const QStringList& args) {
    engine.start(program, QStringList(args) << QStringLiteral("-answers=") + Q(answers));
    return engine.waitForStarted(30000);
  };
  ASSERT_TRUE(main.StartWrite(QString(QChar::fromLatin1(letter->letter)), QStringLiteral("4.0x")))
      << project.LastError().toStdString();
  ASSERT_TRUE(engine.waitForFinished(240000)) << TarvexLog().right(4000).toStdString();
  EXPECT_EQ(engine.exitCode(), 0) << engine.readAll().toStdString() << TarvexLog().right(4000).toStdString();

  const fs::path disc = fenwix::test::MakeTempDir("disc") / "disc.iso";
  vrec::ExportMedium(drive, disc.string(), false);
  QProcess list;
  // With -slt each entry gets its own "Path = " line, where blanks at the end of a name are kept.
  list.start(QStringLiteral("7z"), {"l", "-slt", "-tiso", Q(disc)});
  ASSERT_TRUE(list.waitForFinished(120000) && list.exitCode() == 0);
  const QString listing = QString::fromUtf8(list.readAll());
  // The line breaks on both sides make the match exact: "trail.txt" without its last blank would
  // not be followed by the blank and the line end that are searched for.
  for (const std::string& name : names)
    EXPECT_TRUE(listing.contains(QStringLiteral("\nPath = Blanks/%1\n").arg(QString::fromStdString(name))))
        << "\"" << name << "\" is not on the disc:\n"
        << listing.toStdString();
  ExpectDiscHolds(drive, src);
  // Later tests in this process should not find this drive in their environment.
  unsetenv("FENWIX_VIRTUAL_DRIVES");
}
