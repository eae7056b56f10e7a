/*
 * Stands in for the drives and the system's timers, so that scheduler tests run without hardware
 * or real timers. The writer fake offers E and F, and the backend fake appends each install,
 * uninstall and run to a log the test owns. Two flags make installing or uninstalling fail with a
 * fixed error text, which tests can look for in the messages shown. The helpers turn paths into
 * QString and write task files by hand.
 */
#pragma once
// Fakes for the Scheduler's controllers: writers without a drive layer, a backend
// that records what it was asked, and task files written by hand.

#include <QFile>
#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/scheduler/core/WriterSource.h"
#include "platform/schedule/ScheduleBackend.h"
#include "tests/support/TestEnvironment.h"

namespace scheduler_test {

struct FakeWriters : IWriterSource {
  std::vector<TSchedulerWriter> list{{'E', QStringLiteral("E: VIRTUAL DVD"), 1}, {'F', QStringLiteral("F: OTHER"), 2}};
  bool Connected() override { return true; }
  std::vector<TSchedulerWriter> Writers() override { return list; }
};

struct FakeBackend : fenwix::platform::schedule::IScheduleBackend {
  // Not owned: the test's log has to outlive the backend.
  std::vector<std::string>* log;
  bool failInstall = false, failUninstall = false;
  explicit FakeBackend(std::vector<std::string>* l) : log(l) {}
  QString Name() const override { return QStringLiteral("fake"); }
  bool Running() override { return true; }
  bool Enable(QString&) override { return true; }
  bool Install(const fenwix::platform::schedule::WorkItem& item, QString& error) override {
    log->push_back("install " + item.id.toStdString());
    // The call is logged before it fails, so the log shows attempts, not successes.
    if (failInstall) error = QStringLiteral("no timers today");
    return !failInstall;
  }
  bool Uninstall(const QString& id, QString& error) override {
    log->push_back("uninstall " + id.toStdString());
    if (failUninstall) error = QStringLiteral("the timer stays");
    return !failUninstall;
  }
  bool RunNow(const fenwix::platform::schedule::WorkItem& item, QString&) override {
    log->push_back("run " + item.id.toStdString());
    return true;
  }
};

inline QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// A private task file with these lines.
inline std::filesystem::path WriteTask(const std::filesystem::path& file, const std::string& text) {
  fenwix::test::WriteFile(file, text);
  // Owner-only access is needed because a run refuses a task file that its group can write.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  return file;
}

}  // namespace scheduler_test
