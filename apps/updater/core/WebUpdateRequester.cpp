/*
 * Carries out one update check as a chain of asynchronous replies. Start sends the version query,
 * QueryDone judges and stores the answer, SendHit posts the usage report or skips it, and HitDone
 * closes a posted report. QueryDone emits either CheckUpdateFailed or UpdateDataGet and then goes
 * on to SendHit in both cases. Finished comes last, after which the owner may drop the object.
 * FReply is the reply being waited for, and FStopped makes the remaining steps end without new
 * requests.
 */
#include "apps/updater/core/WebUpdateRequester.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "apps/updater/core/SoftwareObject.h"
#include "apps/updater/core/UpdateVersions.h"
#include "foundation/locale/LocaliseText.h"

namespace {

QNetworkRequest PlainRequest(const QUrl& url, int timeoutMs) {
  QNetworkRequest request(url);
  // Manual handling keeps the network manager from adding cookies to the request or saving those
  // of the answer.
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  // A redirect is followed only within the same scheme, host and port.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  request.setMaximumRedirectsAllowed(3);
  // The limit is on time without data moving, not on the whole transfer, so a slow but steady
  // answer may take longer.
  request.setTransferTimeout(timeoutMs);
  return request;
}

}  // namespace

TWebUpdateRequester::TWebUpdateRequester(TSoftwareObject& software, TUpdateServers servers, int timeoutMs,
                                         QObject* parent)
    : QObject(parent), FSoftware(software), FServers(std::move(servers)), FTimeoutMs(timeoutMs) {
  FNet.setCookieJar(nullptr);
}

TWebUpdateRequester::~TWebUpdateRequester() {
  FStopped = true;
  if (FReply) FReply->abort();
}

void TWebUpdateRequester::Start() {
  emit CheckStarted();
  const QUrl url(FServers.UpdateSite + QStringLiteral("/update/") + FSoftware.Product().UpdaterFile);
  FReply = FNet.get(PlainRequest(url, FTimeoutMs));
  connect(FReply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
    // The size is checked while data arrives, so a large answer is cut off soon after 65536 bytes.
    // The flag is set before abort, because abort emits finished and QueryDone then needs to see
    // it.
    if (received > kMaxAnswerBytes && FReply) {
      FTooLarge = true;
      FReply->abort();
    }
  });
  connect(FReply, &QNetworkReply::finished, this, &TWebUpdateRequester::QueryDone);
}

void TWebUpdateRequester::Stop() {
  // The flag goes first: abort emits finished, and the QueryDone or HitDone it runs must already
  // see the check as stopped.
  FStopped = true;
  if (FReply) FReply->abort();
}

QString TWebUpdateRequester::FailureReason(QNetworkReply& reply) const {
  // The order of the tests matters. An answer that is too large is aborted too and would otherwise
  // be taken for a time-out.
  if (FTooLarge)
    return LocaliseText(QStringLiteral("The update server's answer is larger than %1 KB.")).arg(kMaxAnswerBytes / 1024);
  if (reply.error() == QNetworkReply::OperationCanceledError || reply.error() == QNetworkReply::TimeoutError)
    return LocaliseText(QStringLiteral("The update server did not answer within %1 s.")).arg(FTimeoutMs / 1000);
  // The target stays set on a redirect that was not followed. It may be relative, so it is
  // resolved against the reply's address for the message.
  const QVariant target = reply.attribute(QNetworkRequest::RedirectionTargetAttribute);
  if (reply.error() == QNetworkReply::InsecureRedirectError || target.isValid()) {
    return LocaliseText(QStringLiteral("The update server sent the request on to another address (%1); it was not "
                                       "followed."))
        .arg(reply.url().resolved(target.toUrl()).toString());
  }
  if (FReasonCode >= 400)
    return LocaliseText(QStringLiteral("The update server answered: %1 %2")).arg(FReasonCode).arg(FReasonPhrase);
  return reply.errorString();
}

void TWebUpdateRequester::QueryDone() {
  QNetworkReply* reply = FReply;
  if (!reply) return;
  // This runs inside the reply's own signal, so the reply is deleted later and can still be read
  // below.
  reply->deleteLater();
  FReasonCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  FReasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
  // A 3xx answer can end without a network error, yet it holds no version file, so it is tested
  // separately.
  const bool redirected = FReasonCode >= 300 && FReasonCode < 400;
  if (FStopped) {
    emit CheckUpdateFailed(false, LocaliseText(QStringLiteral("The update check was stopped.")));
  } else if (reply->error() != QNetworkReply::NoError || FTooLarge || redirected) {
    emit CheckUpdateFailed(true, FailureReason(*reply));
  } else {
    const QByteArray answer = reply->readAll();
    const QString version =
        ParseWebVersion(QString::fromUtf8(answer).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n'));
    // StoreAnswer is reached only after the checks before it, so a refused answer leaves the
    // stored version and the time of the last check alone.
    if (answer.trimmed().isEmpty()) {
      emit CheckUpdateFailed(false, LocaliseText(QStringLiteral("The update server's answer was empty.")));
    } else if (!version.isEmpty() && !IsPlainVersionText(version)) {
      emit CheckUpdateFailed(false, LocaliseText(QStringLiteral("The update server's answer holds no version.")));
    } else if (!FSoftware.StoreAnswer(version)) {
      emit CheckUpdateFailed(false, LocaliseText(QStringLiteral("The answer could not be kept in the registry.")));
    } else {
      emit UpdateDataGet(FSoftware.LastWebVersionMoreRecent());
    }
  }
  // Runs after a failed query as well, so a usage report can follow a check that got no version.
  SendHit();
}

void TWebUpdateRequester::SendHit() {
  // A stopped check reports nothing more (and does not read the program for its sum).
  if (FStopped) {
    if (!FSoftware.WebHitSent()) emit HitSent(false, QString());
    emit Finished();
    return;
  }
  // WebHit gives an empty text when the address or a needed product field is missing, so that case
  // ends like a report switched off.
  const QString hit = FServers.SendUsageReport ? FSoftware.WebHit(FServers.ReportSite) : QString();
  if (hit.isEmpty()) {
    emit HitSent(false, QString());
    emit Finished();
    return;
  }
  QNetworkRequest request = PlainRequest(QUrl(hit, QUrl::StrictMode), FTimeoutMs);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
  // The fields travel in the query of the address, so the body is empty. FReply now holds the
  // report, and Stop aborts that instead.
  FReply = FNet.post(request, QByteArray());
  connect(FReply, &QNetworkReply::finished, this, &TWebUpdateRequester::HitDone);
}

void TWebUpdateRequester::HitDone() {
  QNetworkReply* reply = FReply;
  if (!reply) return;
  reply->deleteLater();
  const bool ok = reply->error() == QNetworkReply::NoError && !FStopped;
  const QString text = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
  // Set before HitSent goes out, so a slot that asks WebHitSent already gets true.
  if (ok) FSoftware.SetWebHitSent();
  emit HitSent(ok, text);
  emit Finished();
}
