#include "apps/launch/RunningInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>

#include "platform/ipc/RuntimeFolder.h"

namespace {

constexpr int kAnswerMs = 1000;
const QByteArray kRaise = QByteArrayLiteral("raise\n");
const QByteArray kDone = QByteArrayLiteral("ok\n");

// A request of up to a line; anything longer is not ours.
constexpr qint64 kMaxRequest = 64;

bool Connect(QLocalSocket& socket, const QString& program) {
  const QString path = RunningInstanceSocketPath(program);
  if (path.isEmpty()) return false;
  socket.connectToServer(path);
  return socket.waitForConnected(kAnswerMs);
}

}  // namespace

QString RunningInstanceSocketPath(const QString& program) {
  static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_]{1,40}$"));
  if (!plainName.match(program).hasMatch()) return {};
  const auto folder = fenwix::platform::RuntimeFolderPath(fenwix::platform::RuntimePart::Broadcast);
  if (folder.empty()) return {};
  // No ".sock" suffix: the broadcasts only reach sockets named so.
  return QString::fromStdString(folder.string()) + QStringLiteral("/raise-") + program;
}

bool IsProgramRunning(const QString& program) {
  QLocalSocket socket;
  return Connect(socket, program);
}

bool RaiseRunningProgram(const QString& program) {
  QLocalSocket socket;
  if (!Connect(socket, program)) return false;
  socket.write(kRaise);
  if (!socket.waitForBytesWritten(kAnswerMs)) return false;
  while (socket.bytesAvailable() < kDone.size()) {
    if (!socket.waitForReadyRead(kAnswerMs)) return false;
  }
  return socket.read(kDone.size()) == kDone;
}

TRunningInstanceListener::TRunningInstanceListener(const QString& program, std::function<void()> raise, QObject* parent)
    : QObject(parent), FRaise(std::move(raise)), FServer(std::make_unique<QLocalServer>()) {
  const QString path = RunningInstanceSocketPath(program);
  if (path.isEmpty() || IsProgramRunning(program)) return;
  // A socket file left by a program that died answers no one: replace it.
  QLocalServer::removeServer(path);
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  if (!FServer->listen(path)) return;
  connect(FServer.get(), &QLocalServer::newConnection, this, &TRunningInstanceListener::OnNewConnection);
}

TRunningInstanceListener::~TRunningInstanceListener() = default;

bool TRunningInstanceListener::IsListening() const { return FServer->isListening(); }

void TRunningInstanceListener::OnNewConnection() {
  while (QLocalSocket* socket = FServer->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (socket->bytesAvailable() > kMaxRequest) {
        socket->abort();
        return;
      }
      if (!socket->canReadLine()) return;
      const QByteArray request = socket->readLine(kMaxRequest);
      if (request == kRaise) {
        if (FRaise) FRaise();
        socket->write(kDone);
      }
      socket->disconnectFromServer();
    });
  }
}
