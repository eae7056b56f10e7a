/*
 * Runs the whole updater against a small HTTP server in the same process and checks the frame, the
 * opened addresses and the stored settings. Server and client share one thread, so a check
 * advances only while PumpUntil runs the event loop. Each test points the controller at the local
 * server before starting a check, then calls FrameAnchorClick in place of a mouse click.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWidget>

#include "apps/updater/core/UpdateCheckController.h"
#include "apps/updater/window/QelTrayUpdater.h"
#include "platform/registry/Registry.h"
#include "apps/updater/core/tests/UpdaterTestProduct.h"
#include "tests/support/PumpEvents.h"
#include "tests/support/TestEnvironment.h"

namespace {

using updater_test::TestProduct;

// Answers every request on 127.0.0.1 with one version file.
struct VersionServer {
  QTcpServer server;
  int requests = 0;
  QByteArray version;
  VersionServer() {
    // No port is given, so the system picks a free one, which Site() reads back.
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      QTcpSocket* s = server.nextPendingConnection();
      QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
        // The blank line that ends the request headers must arrive within one read, or the
        // connection is dropped. Only complete requests are counted, and from the fifth on they
        // are refused, so a client that keeps asking cannot run on unnoticed.
        if (!s->readAll().contains("\r\n\r\n") || ++requests > 4) return s->abort();
        s->write("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + QByteArray::number(version.size()) +
                 "\r\n\r\n" + version);
        // Closes only after the pending answer has been written.
        s->disconnectFromHost();
      });
    });
  }
  QString Site() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }
};

TEST(QelTrayUpdater, ANewerVersionOpensTheFrameAndItsAnchorsAct) {
  VersionServer server;
  server.version = "5.0.1.0\t2026/12/01 10:00:00\n";
  updater_test::ProductKey();  // the settings object of the program made it
  // Declared before the updater, so it is destroyed after it. In the other order the owner, as
  // QObject parent, would delete an updater that lives on the stack.
  QWidget owner;
  TQelTrayUpdater updater(&owner, TestProduct(), QString());
  updater.Controller()->SetServers({server.Site(), {}, false});
  QStringList opened;
  updater.SetUrlOpener([&](const QString& url) { opened << url; });
  QSignalSpy shouldUpdate(&updater, &TQelTrayUpdater::OnShouldUpdate);
  QSignalSpy done(updater.Controller(), &TUpdateCheckController::CheckFinished);

  ASSERT_TRUE(updater.CheckForUpdate(true));
  ASSERT_TRUE(fenwix::test::PumpUntil([&] { return done.count() > 0; }, 10000));
  EXPECT_EQ(shouldUpdate.count(), 1);
  EXPECT_EQ(updater.FrameView(), TUpdaterView::NewVersion);
  EXPECT_TRUE(updater.MainFrame()->isVisible());
  EXPECT_TRUE(updater.MainFrameLabel()->text().contains(QStringLiteral("(5.0.1.0) is available")));

  updater.FrameAnchorClick(QStringLiteral("DOWNLOAD"));
  ASSERT_EQ(opened.size(), 1);
  EXPECT_TRUE(opened[0].endsWith(QStringLiteral("/products/fenwixdvd/fenwixdvd.php?autoDetectLang=1")));

  // The fade-out begun by DOWNLOAD may still be running; building the options view cancels it.
  updater.FrameAnchorClick(QStringLiteral("SHOWOPTIONS"));
  EXPECT_EQ(updater.FrameView(), TUpdaterView::Options);
  updater.FrameAnchorClick(QStringLiteral("ONCEAMONTH"));
  EXPECT_EQ(updater.Controller()->Software().PollPeriod(), 30);
  // A second registry object reads the value back, which shows that the period was stored and not
  // just kept in memory.
  fenwix::platform::Registry reg(fenwix::platform::HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0")));
  EXPECT_EQ(reg.ReadInteger(QStringLiteral("Gen_PollPeriodDays")), 30);

  // Closing fades the frame out and hides it.
  updater.FrameAnchorClick(QStringLiteral("CLOSEOPTIONS"));
  EXPECT_TRUE(fenwix::test::PumpUntil([&] { return !updater.MainFrame()->isVisible(); }, 5000));
  // None of the links used above may start another check.
  EXPECT_EQ(server.requests, 1);
}

TEST(QelTrayUpdater, AFailureWithoutATrayIsShownInTheFrameAndRetryChecksAgain) {
  VersionServer server;
  // The server still answers 200, with a body of length zero, so the failure comes from the
  // content and not from the connection.
  server.version = "";
  QWidget owner;
  TQelTrayUpdater updater(&owner, TestProduct(), QString());
  updater.Controller()->SetServers({server.Site(), {}, false});
  QSignalSpy done(updater.Controller(), &TUpdateCheckController::CheckFinished);
  ASSERT_TRUE(updater.CheckForUpdate(true));
  ASSERT_TRUE(fenwix::test::PumpUntil([&] { return done.count() > 0; }, 10000));
  EXPECT_EQ(updater.FrameView(), TUpdaterView::NoConnection);
  // FrameView starts out as NoConnection, so the label text is what proves that the frame was
  // built. That happens on failure only where no tray icon exists.
  EXPECT_TRUE(updater.MainFrameLabel()->text().contains(QStringLiteral("was empty")));
  updater.FrameAnchorClick(QStringLiteral("RETRY"));
  // The spy keeps the first check's signal, so the second one brings the count to two.
  ASSERT_TRUE(fenwix::test::PumpUntil([&] { return done.count() > 1; }, 10000));
  EXPECT_EQ(server.requests, 2);
}

}  // namespace
