#pragma once
// The update check without its widgets: when a check is due, the one check that runs
// at a time, and the notifications that the tray icon and frame show. Every
// notification is raised on the thread that owns this object.

#include <QObject>
#include <QString>
#include <memory>

#include "apps/updater/core/SoftwareObject.h"
#include "apps/updater/core/UpdateServers.h"

class TWebUpdateRequester;

class TUpdateCheckController : public QObject {
  Q_OBJECT
 public:
  static constexpr int kDefaultTimeoutMs = 20000;

  // product: the running program's record; programFile: its file (for the checksum).
  TUpdateCheckController(const TQelProduct& product, const QString& programFile, QObject* parent = nullptr);
  ~TUpdateCheckController() override;

  TSoftwareObject& Software() { return *FSoftware; }
  const TSoftwareObject& Software() const { return *FSoftware; }

  // Starts a check when forceCheck is set or one is due; false when none started (not
  // due, a check is running already, or no update server is configured: the last is
  // reported through CheckUpdateFailed when the user asked).
  bool CheckForUpdate(bool forceCheck);
  bool CheckDue();
  bool Busy() const { return FRequester != nullptr; }
  // The last query reached the server.
  bool ConnexionReady() const { return FConnexionReady; }
  // Why the last check failed, as plain text; empty after an answered check.
  QString FailureReason() const { return FFailureReason; }

  // The addresses are read at every check; tests may give their own.
  void SetServers(const TUpdateServers& servers) { FFixedServers = std::make_unique<TUpdateServers>(servers); }
  void SetTimeoutMs(int ms) { FTimeoutMs = ms; }

 signals:
  void CheckStarted();
  void UpdateDataGet(bool shouldUpdate);
  void CheckUpdateFailed(bool noActiveConnexion);
  void HitSent(bool success, const QString& serverResponse);
  // A check ended, after its usage report.
  void CheckFinished();

 private:
  TUpdateServers Servers() const;

  std::unique_ptr<TSoftwareObject> FSoftware;
  std::unique_ptr<TUpdateServers> FFixedServers;
  std::unique_ptr<TWebUpdateRequester> FRequester;
  int FTimeoutMs = kDefaultTimeoutMs;
  bool FConnexionReady = false;
  QString FFailureReason;
};
