// The web module as the program loads it: its one exported entry posts a form to a
// host of the test's own on 127.0.0.1 and answers the reply.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <dlfcn.h>

#include "apps/engine/web/FormPost.h"

namespace {

TEST(WebModule, ItsEntryPostsTheFormAndAnswersTheReply) {
  void* module = dlopen(FENWIX_TARVEX_WEB, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  const auto post = reinterpret_cast<TFormPoster>(dlsym(module, kTarvexWebEntry));
  ASSERT_NE(post, nullptr);

  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  QByteArray request;
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    QTcpSocket* s = server.nextPendingConnection();
    QObject::connect(s, &QTcpSocket::readyRead, [&request, s] {
      request += s->readAll();
      if (!request.contains("--\r\n")) return;  // the multipart body's closing boundary
      s->write("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nrates");
      s->disconnectFromHost();
    });
  });
  QByteArray answer;
  const QUrl url(QStringLiteral("http://127.0.0.1:%1/data/x.php").arg(server.serverPort()));
  ASSERT_TRUE(post(url, {{QStringLiteral("Sv"), QStringLiteral("1")}}, 5000, answer));
  EXPECT_EQ(answer, "rates");
  EXPECT_TRUE(request.startsWith("POST /data/x.php")) << request.left(80).toStdString();
  EXPECT_TRUE(request.contains("name=\"Sv\""));
}

}  // namespace
