/*
 * Runs whole update checks against small HTTP servers on the local machine and looks at the
 * signals, the registry and the requests that arrive. LocalServer plays the update or report
 * server, and Check bundles a controller with a spy on each of its signals. Servers and client
 * share one thread, so nothing moves unless events are pumped, which Run does until CheckFinished
 * arrives. The cases cover newer and equal versions, failures, default settings, the poll period
 * and the usage report.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

#include "apps/updater/core/UpdateCheckController.h"
#include "apps/updater/core/UpdaterTexts.h"
#include "platform/registry/Registry.h"
#include "tests/support/PumpEvents.h"
#include "apps/updater/core/tests/UpdaterTestProduct.h"
#include "tests/support/TestEnvironment.h"

namespace {

using updater_test::ProductKey;
using updater_test::TestProduct;

using fenwix::platform::HKEY_CURRENT_USER;
using fenwix::platform::HKEY_LOCAL_MACHINE;
using fenwix::platform::Registry;

// An HTTP server of the test's own on 127.0.0.1. It keeps each request's head and
// answers with what `answer` gives for it; a null answer keeps the client waiting.
// It serves a bounded number of requests and closes the others.
struct LocalServer {
  // Bounds a client that keeps asking, for example through a redirect loop, so that a test fails
  // instead of running on.
  static constexpr int kMaxRequests = 8;
  QTcpServer server;
  QList<QByteArray> requests;
  std::function<QByteArray(const QByteArray&)> answer;

  LocalServer() {
    // No port is given, so the system picks a free one, which Site then reads back.
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server.nextPendingConnection()) {
        // Each connection has its own buffer, since a head may arrive in several pieces. The
        // readyRead lambda shares ownership of it, so it lives as long as the connection needs it.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
          *buffer += s->readAll();
          // An empty line ends the head. Until it has arrived, the handler returns and waits for
          // the next piece.
          const qsizetype head = buffer->indexOf("\r\n\r\n");
          if (head < 0) return;
          if (requests.size() >= kMaxRequests) {
            s->abort();
            return;
          }
          requests << buffer->left(head);
          const QByteArray reply = answer ? answer(buffer->left(head)) : QByteArray();
          buffer->clear();
          // Null differs from empty here: a null answer leaves the connection open without a byte,
          // which drives the client into its time-out.
          if (reply.isNull()) return;
          s->write(reply);
          // The socket closes after the written bytes have gone out, so the reply is not cut
          // short.
          s->disconnectFromHost();
        });
      }
    });
  }
  QString Site() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }
};

// Each extra header must bring its own line end, because the empty line that closes the head
// follows directly after them.
QByteArray Http(const QByteArray& status, const QByteArray& body, const QByteArray& headers = {}) {
  return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" +
         headers + "\r\n" + body;
}

// The controller must stay the first member: members are built in the order of declaration, and
// the spies attach to its signals.
struct Check {
  TUpdateCheckController controller;
  QSignalSpy started{&controller, &TUpdateCheckController::CheckStarted};
  QSignalSpy got{&controller, &TUpdateCheckController::UpdateDataGet};
  QSignalSpy failed{&controller, &TUpdateCheckController::CheckUpdateFailed};
  QSignalSpy hit{&controller, &TUpdateCheckController::HitSent};
  QSignalSpy finished{&controller, &TUpdateCheckController::CheckFinished};

  explicit Check(const QString& site, const QString& reportSite = {}, bool report = false)
      : controller(TestProduct("Fenwix Tarvex", "Tarvex"), ProgramFile()) {
    // Fixed servers replace the registry settings for this controller. The fields are the update
    // site, the report site and the report switch, in that order.
    controller.SetServers({site, reportSite, report});
    controller.SetTimeoutMs(2000);
  }
  static QString ProgramFile() {
    const auto dir = fenwix::test::MakeTempDir("prog");
    fenwix::test::WriteFile(dir / "Tarvex", "abc");
    return QString::fromStdString((dir / "Tarvex").string());
  }
  // False means either that no check started or that CheckFinished did not come within 10 s. That
  // limit lies well above the time-outs used here, so a check that times out still ends in time.
  bool Run(bool force = true) {
    if (!controller.CheckForUpdate(force)) return false;
    return fenwix::test::PumpUntil([this] { return finished.count() > 0; }, 10000);
  }
};

TEST(UpdateRequest, ANewerVersionAndAnEqualOne) {
  LocalServer server;
  QByteArray version = "5.0.0.17\t2026/12/01 10:00:00\r\n5.0.0.16\t2026/11/01 10:00:00\r\n";
  // version is captured by reference, so the new text assigned further down is served to the later
  // check.
  server.answer = [&](const QByteArray&) { return Http("200 OK", version); };
  ProductKey();
  // The update address comes from the site setting.
  Registry machine(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(machine.OpenKey(QStringLiteral("\\SOFTWARE\\Qel"), true));
  // The slash at the end must be removed on loading, or the request line checked below would begin
  // with two slashes.
  machine.WriteString(QStringLiteral("SiteAddress"), server.Site() + QLatin1Char('/'));

  Check newer(server.Site());
  // A fixed clock makes the stored time of the last check predictable to the second.
  newer.controller.Software().SetNowFunction([] { return EncodeDateTime(2026, 12, 2, 8, 0, 0); });
  // This controller gets no fixed servers, so its address has to come from the registry value
  // written above.
  TUpdateCheckController fromSettings(TestProduct("Fenwix Tarvex", "Tarvex"), Check::ProgramFile());
  QSignalSpy settingsDone(&fromSettings, &TUpdateCheckController::CheckFinished);
  ASSERT_TRUE(fromSettings.CheckForUpdate(true));
  ASSERT_TRUE(fenwix::test::PumpUntil([&] { return settingsDone.count() > 0; }, 10000));
  ASSERT_EQ(server.requests.size(), 1);
  EXPECT_TRUE(server.requests[0].startsWith("GET /update/fenwixdvd5.htm HTTP/1.1")) << server.requests[0].toStdString();
  EXPECT_FALSE(server.requests[0].toLower().contains("cookie"));

  ASSERT_TRUE(newer.Run());
  EXPECT_EQ(newer.started.count(), 1);
  ASSERT_EQ(newer.got.count(), 1);
  EXPECT_TRUE(newer.got[0][0].toBool());
  EXPECT_TRUE(newer.controller.ConnexionReady());
  EXPECT_EQ(newer.controller.Software().LastWebVersion(), QStringLiteral("5.0.0.17"));
  // The time is stored as the eight raw bytes of a double, so the size is checked before they are
  // read as one.
  const QByteArray stamp = ProductKey().ReadBinary(QStringLiteral("NetUpdate_LastCheck"));
  ASSERT_EQ(stamp.size(), 8);
  EXPECT_DOUBLE_EQ(*reinterpret_cast<const double*>(stamp.constData()), EncodeDateTime(2026, 12, 2, 8, 0, 0));
  // No report unless the user switched it on.
  EXPECT_EQ(server.requests.size(), 2);

  // Empty lines at the start are skipped. An equal version is an answered check, but not an
  // update.
  version = "\n\n5.0.0.16\n";
  Check equal(server.Site());
  ASSERT_TRUE(equal.Run());
  ASSERT_EQ(equal.got.count(), 1);
  EXPECT_FALSE(equal.got[0][0].toBool());
  EXPECT_TRUE(equal.controller.Software().UpToDate());
  // NoRequestWithTheDefaultSettings asserts that this value is absent, so it is removed again.
  machine.DeleteValue(QStringLiteral("SiteAddress"));
}

TEST(UpdateRequest, FailuresGiveAClearReasonAndWriteNothing) {
  LocalServer server, other;
  other.answer = [](const QByteArray&) { return Http("200 OK", "9.9.9.9\n"); };
  const QByteArray markup =
      "<html><body><script>alert(1)</script>" + QByteArray(qsizetype{1024} * 1024, 'x') + "</body></html>";
  // reason is a fragment that the failure text must contain, so each case has to fail for its own
  // cause and not just fail.
  const struct {
    const char* name;
    QByteArray reply;  // null: no answer at all
    const char* reason;
  } cases[] = {
      {"server error", Http("500 Internal Server Error", "<b>broken</b>"), "answered: 500 Internal Server Error"},
      {"time-out", QByteArray(), "did not answer within"},
      {"redirect to another host",
       Http("302 Found", "", "Location: " + other.Site().toLatin1() + "/update/fenwixdvd5.htm\r\n"), "not followed"},
      {"a megabyte of markup", Http("200 OK", markup), "larger than 64 KB"},
      {"markup", Http("200 OK", "<html><body>new!</body></html>"), "holds no version"},
      {"empty answer", Http("200 OK", "  \r\n"), "was empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Registry key = ProductKey();
    // Known values to compare with afterwards: an old version that must survive and a last check
    // that must stay absent.
    key.WriteString(QStringLiteral("LastWebVersion"), QStringLiteral("5.0.0.1"));
    key.DeleteValue(QStringLiteral("NetUpdate_LastCheck"));
    // The cases share one server, so its list is emptied to count the requests of this case alone.
    server.requests.clear();
    server.answer = [&c](const QByteArray&) { return c.reply; };
    Check check(server.Site());
    // The silent server gets a short time-out to keep the test quick; the others get 5 s, so that
    // a slow machine is not mistaken for a server that does not answer.
    check.controller.SetTimeoutMs(c.reply.isNull() ? 400 : 5000);
    ASSERT_TRUE(check.Run());
    EXPECT_EQ(check.got.count(), 0);
    ASSERT_EQ(check.failed.count(), 1);
    EXPECT_FALSE(check.controller.ConnexionReady());
    EXPECT_TRUE(check.controller.FailureReason().contains(QLatin1String(c.reason)))
        << check.controller.FailureReason().toStdString();
    // What reaches the frame is escaped text.
    TUpdaterFrameFacts facts;
    facts.FailureReason = check.controller.FailureReason();
    const QString html = BuildUpdaterFrameHtml(TUpdaterView::NoConnection, facts);
    EXPECT_FALSE(html.contains(QStringLiteral("<b>broken")));
    EXPECT_EQ(key.ReadString(QStringLiteral("LastWebVersion")), QStringLiteral("5.0.0.1"));
    EXPECT_FALSE(key.ValueExists(QStringLiteral("NetUpdate_LastCheck")));
    EXPECT_EQ(server.requests.size(), 1);
  }
  // The reason text alone would not prove it: the other server must not have seen a request at
  // all.
  EXPECT_TRUE(other.requests.isEmpty());
}

TEST(UpdateRequest, NoRequestWithTheDefaultSettings) {
  TUpdateCheckController controller(TestProduct("Fenwix Tarvex", "Tarvex"), Check::ProgramFile());
  QSignalSpy started(&controller, &TUpdateCheckController::CheckStarted);
  QSignalSpy failed(&controller, &TUpdateCheckController::CheckUpdateFailed);
  // Period 0 makes a check due at once, so the refusal below comes from the missing address and
  // not from the period.
  ProductKey().WriteInteger(QStringLiteral("Gen_PollPeriodDays"), 0);
  Registry machine(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(machine.OpenKey(QStringLiteral("\\SOFTWARE\\Qel"), true));
  ASSERT_FALSE(machine.ValueExists(QStringLiteral("SiteAddress")));
  // A periodic check says nothing; one the user asked for says why nothing happens.
  EXPECT_FALSE(controller.CheckForUpdate(false));
  EXPECT_EQ(failed.count(), 0);
  // Returns false like the periodic call, but reports the failure once and sets the reason.
  EXPECT_FALSE(controller.CheckForUpdate(true));
  EXPECT_EQ(failed.count(), 1);
  EXPECT_TRUE(controller.FailureReason().contains(QStringLiteral("No update server")));
  EXPECT_EQ(started.count(), 0);
  EXPECT_FALSE(controller.Busy());
}

TEST(UpdateRequest, ThePollPeriodDecidesAndOneCheckRunsAtATime) {
  LocalServer server;
  server.answer = [](const QByteArray&) { return Http("200 OK", "5.0.0.16\n"); };
  ProductKey().WriteInteger(QStringLiteral("Gen_PollPeriodDays"), 7);
  // Without a stored last check, the first periodic call has nothing to measure from and just
  // marks the time.
  ProductKey().DeleteValue(QStringLiteral("NetUpdate_LastCheck"));
  Check check(server.Site());
  TDateTime now = EncodeDateTime(2026, 12, 1, 9, 0, 0);
  check.controller.Software().SetNowFunction([&now] { return now; });
  EXPECT_FALSE(check.Run(false));  // marks now as the last check
  // 6.5 days are too few; the 0.5 added below makes exactly 7, which is already enough.
  now += 6.5;
  EXPECT_FALSE(check.Run(false));
  EXPECT_TRUE(server.requests.isEmpty());
  now += 0.5;
  // Called directly and not through Run, which would pump events until the check had ended. The
  // second call has to meet a running one.
  ASSERT_TRUE(check.controller.CheckForUpdate(false));
  EXPECT_FALSE(check.controller.CheckForUpdate(true));  // still running
  ASSERT_TRUE(fenwix::test::PumpUntil([&] { return check.finished.count() > 0; }, 10000));
  EXPECT_EQ(server.requests.size(), 1);
  EXPECT_FALSE(check.controller.CheckForUpdate(false));  // answered just now
}

TEST(UpdateRequest, TheUsageReportFollowsEveryCheckOnlyWhenSwitchedOn) {
  LocalServer server, reports;
  // The query fails on purpose: the report must follow a failed check as well.
  server.answer = [](const QByteArray&) { return Http("503 Service Unavailable", ""); };
  reports.answer = [](const QByteArray&) { return Http("200 OK", "thanks"); };
  Check on(server.Site(), reports.Site(), true);
  ASSERT_TRUE(on.Run());
  EXPECT_EQ(on.failed.count(), 1);
  ASSERT_EQ(reports.requests.size(), 1);
  const QByteArray& post = reports.requests[0];
  // %7B is the encoded opening brace of the computer id, whose value differs between machines and
  // is not compared.
  EXPECT_TRUE(post.startsWith("POST /qel_updater/?product_name=Fenwix+Tarvex&id_computer=%7B")) << post.toStdString();
  EXPECT_TRUE(post.contains("&version=5.0.0.16&checksum=%24352441C2 HTTP/1.1"));
  ASSERT_EQ(on.hit.count(), 1);
  EXPECT_TRUE(on.hit[0][0].toBool());
  EXPECT_TRUE(on.controller.Software().WebHitSent());

  // The report address is set here too, so the switch alone must hold the report back.
  Check off(server.Site(), reports.Site(), false);
  ASSERT_TRUE(off.Run());
  // Still the one report of the first check. HitSent is emitted all the same, with false, so
  // listeners get an end to this step either way.
  EXPECT_EQ(reports.requests.size(), 1);
  ASSERT_EQ(off.hit.count(), 1);
  EXPECT_FALSE(off.hit[0][0].toBool());
}

}  // namespace
