#include "apps/engine/web/FormPost.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <memory>

bool PostForm(const QUrl& url, const TFormFields& fields, int timeoutMs, QByteArray& answer) {
  QNetworkAccessManager manager;
  auto multi = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
  for (const auto& [name, value] : fields) {
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
    part.setBody(value.toLatin1());
    multi->append(part);
  }
  QNetworkRequest request(url);
  request.setTransferTimeout(timeoutMs);
  std::unique_ptr<QNetworkReply> reply(manager.post(request, multi.get()));
  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec();
  const bool ok = reply->error() == QNetworkReply::NoError;
  if (ok) answer = reply->readAll();
  return ok;
}
