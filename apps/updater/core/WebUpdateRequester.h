#pragma once
// One update check: the version query, the answer remembered in the registry, then the
// usage report when the user allows it. It runs on the thread that owns it through Qt's
// asynchronous network access, so its notifications arrive on that (the GUI) thread.

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>

#include "apps/updater/core/UpdateServers.h"

class QNetworkReply;
class TSoftwareObject;

class TWebUpdateRequester : public QObject {
  Q_OBJECT
 public:
  // Answers above this size are refused: a version file is a few lines.
  static constexpr qint64 kMaxAnswerBytes = qint64{64} * 1024;

  TWebUpdateRequester(TSoftwareObject& software, TUpdateServers servers, int timeoutMs, QObject* parent = nullptr);
  ~TWebUpdateRequester() override;

  void Start();
  // Abandons the check: what is still to come is reported as failed, no report is sent.
  void Stop();

  // The status text and code of the last HTTP answer.
  QString ReasonPhrase() const { return FReasonPhrase; }
  int ReasonCode() const { return FReasonCode; }

 signals:
  void CheckStarted();
  void UpdateDataGet(bool shouldUpdate);
  // noActiveConnexion: the query failed rather than came back empty; reason says why,
  // as plain text (it may hold the server's words).
  void CheckUpdateFailed(bool noActiveConnexion, const QString& reason);
  void HitSent(bool success, const QString& serverResponse);
  void Finished();

 private:
  void QueryDone();
  void SendHit();
  void HitDone();
  QString FailureReason(QNetworkReply& reply) const;

  TSoftwareObject& FSoftware;
  TUpdateServers FServers;
  int FTimeoutMs;
  QNetworkAccessManager FNet;
  QPointer<QNetworkReply> FReply;
  bool FStopped = false;
  bool FTooLarge = false;
  QString FReasonPhrase;
  int FReasonCode = 0;
};
