#pragma once
// What the tests that hand a project to the real Tarvex share: a view that needs no
// dialog, Tarvex found in the install folder, and its log. FENWIX_TARVEX is the path
// of the Tarvex program the test target was built with.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <filesystem>

#include "apps/manager/core/ManagerMain.h"
#include "foundation/log/MainLogLocation.h"
#include "platform/registry/Registry.h"

namespace fenwix::test {

inline QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// The kind comes from the command line; no dialog is ever needed.
class HeadlessView : public IManagerMainView {
 public:
  bool AskProjectKind(std::uint8_t&) override { return false; }
  void QuitApplication() override {}
  void ShowSkippedFiles(const QString&, const QString&, const QStringList&) override {}
  void PutSettings(const TFenwixSettings&) override {}
  void ProjectKindSetUp() override {}
  void DisplayFolderContent() override {}
  void ShowProjectDetails(const TProjectDetails&) override {}
  bool ScanProgress(TGenericProgressOp, double) override { return false; }
  void ShowHint(const QString&) override {}
  void ShowError(const QString&, const QString& message, const QString& reason) override {
    ADD_FAILURE() << message.toStdString() << " " << reason.toStdString();
  }
};

// Tarvex is found in the install folder, as the Manager finds it.
inline void RegisterTarvexFolder() {
  fenwix::platform::Registry reg(fenwix::platform::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\Qel"), true));
  reg.WriteString(QStringLiteral("Fenwix"), QFileInfo(QStringLiteral(FENWIX_TARVEX)).absolutePath());
}

inline QString TarvexLog() {
  QFile log(MainLogFileName());
  return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

}  // namespace fenwix::test
