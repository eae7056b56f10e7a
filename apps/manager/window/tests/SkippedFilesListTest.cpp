// The skipped-files list opens with its lines in view, not behind a details button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/window/FrmManagerMain.h"
#include "foundation/settings/FenwixSettings.h"

TEST(SkippedFilesList, ShowsEveryLineOpenAndClosesWithItsButton) {
  TFenwixSettings settings(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
  TFenwixProject project(settings);
  TFrm_ManagerMain form(settings, project);
  const QStringList lines = {QStringLiteral("fifo (System file skipped regarding settings)"),
                             QStringLiteral("/src/link-folder (Link to a folder not followed)")};
  QString shown, message;
  // Starts as false, so the test also fails if the handler below never gets as far as the memo.
  bool visible = false;
  // Set up before the call that opens the dialog, which returns only after it is closed; the shot
  // fires from the dialog's own event loop.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->objectName(), QStringLiteral("Frm_InvalidFiles"));
    auto* memo = dialog->findChild<QPlainTextEdit*>(QStringLiteral("Memo_Files"));
    ASSERT_TRUE(memo);
    // Taken while the dialog is open, since a closed dialog's children no longer count as visible.
    // The values are compared once the call has returned.
    visible = memo->isVisible() && memo->isReadOnly();
    shown = memo->toPlainText();
    message = dialog->findChild<QLabel*>(QStringLiteral("Pnl_Message"))->text();
    dialog->findChild<QPushButton*>(QStringLiteral("Bt_Close"))->click();
  });
  form.ShowSkippedFiles(QStringLiteral("Files not added"), QStringLiteral("Some files has been skipped"), lines);
  EXPECT_TRUE(visible);
  // One line of the memo for each skipped file, in the order given.
  EXPECT_EQ(shown, lines.join('\n'));
  EXPECT_EQ(message, QStringLiteral("Some files has been skipped"));
}
