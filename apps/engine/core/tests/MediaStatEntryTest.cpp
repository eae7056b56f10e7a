#include "apps/engine/core/MediaStatEntry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <chrono>

#include "apps/engine/core/FormPoster.h"
#include "foundation/hashes/HashRMD.h"
#include "foundation/log/Log.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace L = media_stat_layout;

// The web module is beside the program, not beside the tests: they post in-process.
const bool kPostsInProcess = (SetFormPoster(&PostForm), true);

// A cancelled write of 1000 sectors on a DVD+R, as the run fills it.
TMediaStatEntry SampleEntry() {
  TMediaStatEntry e;
  e.SetConfig({QString(), "test-record-key", "test-request-key"});
  TMedia_Stat_Record& r = e.Msr;
  r.Ctr = 3;
  r.SoftVersion = "5.0.0.0";
  r.UnitString = "QEL     VIRTUAL RECORDER1.00";
  r.MediaString = "QELPLUSR";
  for (int i = 0; i < 16; ++i) r.MediaHash[size_t(i)] = uint8_t(i + 1);
  r.MediaProfile = 27;
  r.WriteSpeed = 4;
  r.BurnSize = 1000;
  r.WrittenSize = 998;
  r.BurnDate = UtcToLocal(EncodeDateTime(2026, 12, 16, 5, 6, 7));
  r.CompletionTime = EncodeDateTime(1899, 12, 30, 0, 3, 20);
  r.Success = 255;
  r.WritingMode = "DVD+R";
  r.BusType = "USB";
  e.SetErrorCode(3, 0x0C, 0);
  r.BurnDvd = true;
  return e;
}

TEST(MediaStatEntry, FileRecordLayoutAndDigest) {
  const TMediaStatEntry e = SampleEntry();
  const auto rec = e.FileRecord();
  static_assert(std::tuple_size_v<decltype(rec)> == L::kSize);
  auto text = [&rec](size_t at, size_t width) {
    const std::string field(reinterpret_cast<const char*>(rec.data() + at), width);
    return field.substr(0, field.find('\0'));
  };
  EXPECT_EQ(rec[L::kCtr], 3);
  EXPECT_EQ(text(L::kSoftID, 4), "F4");
  EXPECT_EQ(text(L::kUnitString, 28), "QEL     VIRTUAL RECORDER1.00");
  EXPECT_EQ(text(L::kMediaString, 32), "QELPLUSR");
  EXPECT_EQ(rec[L::kMediaHash], 1);
  EXPECT_EQ(rec[L::kMediaProfile], 27);
  EXPECT_EQ(rec[L::kBurnSize] | rec[L::kBurnSize + 1] << 8, 1000);
  EXPECT_EQ(rec[L::kSuccess], 255);
  EXPECT_EQ(text(L::kWritingMode, 16), "DVD+R");
  EXPECT_EQ(text(L::kErrorCode, 8), "03 0C 00");
  EXPECT_EQ(rec[L::kBurnDvd], 255);
  for (size_t i = L::kReserved; i < L::kRecordHash; ++i) EXPECT_EQ(rec[i], 0);
  // The digest is RIPEMD-128 over the configured key and the record's fields.
  THash_RMD rmd;
  rmd.SetHashSize(128);
  rmd.Init();
  rmd.UpdateStr("test-record-key");
  rmd.Update(rec.data(), L::kRecordHash);
  std::array<uint8_t, 16> digest{};
  rmd.Final(digest);
  EXPECT_TRUE(std::equal(digest.begin(), digest.end(), rec.begin() + L::kRecordHash));
}

TEST(MediaStatEntry, SignaturesMatchPrecomputedDigests) {
  const TMediaStatEntry e = SampleEntry();
  EXPECT_EQ(e.BurnDateUtcText(), "2026-12-16 05:06:07");
  EXPECT_EQ(e.CompletionTimeText(), "00:03:20");
  EXPECT_EQ(e.Signature(), "29AEF2FF18D4485FF722DF077DB495EC");
  EXPECT_EQ(e.ReadSignature(), "7E68711C0B12A6EFA595A892851B2E25");
}

TEST(MediaStatEntry, FirstErrorStaysUntilReset) {
  TMediaStatEntry e;
  e.SetErrorCode(3, 0x0C, 0);
  e.SetErrorCode(5, 0x21, 2);
  EXPECT_EQ(e.Msr.ErrorCode, "03 0C 00");
  e.ResetErrorCode();
  e.SetErrorCode(5, 0x21, 2);
  EXPECT_EQ(e.Msr.ErrorCode, "05 21 02");
}

TEST(MediaStatEntry, AppendsWholeRecordsAndFallsBack) {
  const auto dir = fenwix::test::MakeTempDir("stats");
  const QString file = QString::fromStdString((dir / "media_stats.log").string());
  const TMediaStatEntry e = SampleEntry();
  ASSERT_TRUE(e.AddToFile(file, {}));
  ASSERT_TRUE(e.AddToFile(file, {}));
  EXPECT_EQ(QFile(file).size(), int64_t(2 * L::kSize));
  // A shared file that cannot be opened: the per-user one takes the record.
  const QString fallback = QString::fromStdString((dir / "user.log").string());
  EXPECT_TRUE(e.AddToFile(QString::fromStdString((dir / "missing" / "media_stats.log").string()), fallback));
  EXPECT_EQ(QFile(fallback).size(), int64_t(L::kSize));
  EXPECT_FALSE(e.AddToFile(QString::fromStdString((dir / "missing" / "a.log").string()),
                           QString::fromStdString((dir / "missing" / "b.log").string())));
}

// A statistics host of the test's own on 127.0.0.1: it keeps the request and answers.
struct LocalHost {
  QTcpServer server;
  QByteArray request;
  QByteArray answer;
  LocalHost() {
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      QTcpSocket* s = server.nextPendingConnection();
      QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
        request += s->readAll();
        const qsizetype head = request.indexOf("\r\n\r\n");
        if (head < 0) return;
        const qsizetype at = request.toLower().indexOf("content-length:");
        const int length = at < 0 ? 0 : request.mid(at + 15, request.indexOf('\r', at) - at - 15).trimmed().toInt();
        if (request.size() < head + 4 + length) return;
        s->write("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(answer.size()) + "\r\n\r\n" + answer);
        s->disconnectFromHost();
      });
    });
  }
  QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(server.serverPort()); }
};

TEST(MediaStatEntry, UploadSendsTheSignedFieldsInOrder) {
  LocalHost host;
  TMediaStatEntry e = SampleEntry();
  e.SetConfig({host.Host(), "test-record-key", "test-request-key"});
  e.SubmitToTheWeb();
  EXPECT_TRUE(host.request.startsWith("POST /data/mediastat.php")) << host.request.left(80).toStdString();
  const char* fields[] = {"Sv",          "SoftId",    "SoftVersion",    "UnitString", "Firmware",
                          "MediaString", "MediaHash", "MediaProfile",   "WriteSpeed", "BurnSize",
                          "WrittenSize", "BurnDate",  "CompletionTime", "Success",    "WritingMode",
                          "BusType",     "ErrorCode", "BurnDVD",        "KeyString"};
  qsizetype last = -1;
  for (const char* f : fields) {
    const qsizetype at = host.request.indexOf(QByteArray("name=\"") + f + "\"");
    EXPECT_GT(at, last) << f;
    last = at;
  }
  auto value = [&host](const char* f) {
    const qsizetype at = host.request.indexOf(QByteArray("name=\"") + f + "\"");
    const qsizetype body = host.request.indexOf("\r\n\r\n", at) + 4;
    return host.request.mid(body, host.request.indexOf("\r\n", body) - body);
  };
  EXPECT_EQ(value("Success"), "-1");
  EXPECT_EQ(value("Firmware"), "1.00");
  EXPECT_EQ(value("UnitString"), "QEL     VIRTUAL RECORDER");
  EXPECT_EQ(value("BurnDate"), "2026-12-16 05:06:07");
  EXPECT_EQ(value("KeyString"), "29AEF2FF18D4485FF722DF077DB495EC");
  EXPECT_FALSE(host.request.contains("test-request-key"));
  EXPECT_FALSE(host.request.contains("test-record-key"));
}

TEST(MediaStatEntry, NoHostMeansNoNetworkAndAClosedPortReturns) {
  TMediaStatEntry e = SampleEntry();
  EXPECT_FALSE(e.GetRealWorldMediaStats(0));
  quint16 port = 0;
  {
    QTcpServer s;
    ASSERT_TRUE(s.listen(QHostAddress::LocalHost));
    port = s.serverPort();
  }
  e.SetConfig({QStringLiteral("127.0.0.1:%1").arg(port), {}, {}});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(e.GetRealWorldMediaStats(0));
  e.SubmitToTheWeb();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_FALSE(e.WebSendInProgress());
}

TEST(MediaStatEntry, SuccessRatesAreLoggedOnlyForSoundPairs) {
  LocalHost host;
  host.answer = "UnitStringTotal=8\nUnitStringSuccess=6\nMediaIdTotal=3\nMediaIdSuccess=x5\n";
  TMediaStatEntry e = SampleEntry();
  e.SetConfig({host.Host(), {}, "k"});
  ASSERT_TRUE(e.GetRealWorldMediaStats(0));
  EXPECT_TRUE(host.request.startsWith("POST /data/getmediarate.php"));
  TCustomLog log;
  log.Start();
  LogSuccessRates(e.WebAnswer());
  LogSuccessRates("MediaIdTotal=2\nMediaIdSuccess=5\n");  // more successes than writes: nothing
  QStringList lines;
  for (const TLogRecord& r : log.LogEvents().LockList()) {
    const QString line = r.localised.isEmpty() ? r.Unlocalised : r.localised;
    if (line.contains(QStringLiteral("rate"))) lines << line;
  }
  ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
  EXPECT_EQ(lines[0], "Success rate for this media in this drive: 75.00% (6/8)");
  EXPECT_EQ(lines[1], "Overall success rate for this media: 0.00% (0/3)");
}

}  // namespace
