/*
 * Runs one update check at a time and turns the requester's signals into state and notifications
 * for the owner. CheckForUpdate decides whether to start, builds a TWebUpdateRequester and
 * connects it before calling Start, because Start emits CheckStarted itself. A non-null FRequester
 * marks a running check. It is cleared when the requester reports Finished, and CheckFinished goes
 * out after that.
 */
#include "apps/updater/core/UpdateCheckController.h"

#include "apps/updater/core/WebUpdateRequester.h"
#include "foundation/locale/LocaliseText.h"

TUpdateCheckController::TUpdateCheckController(const TQelProduct& product, const QString& programFile, QObject* parent)
    : QObject(parent), FSoftware(std::make_unique<TSoftwareObject>(product, programFile)) {}

TUpdateCheckController::~TUpdateCheckController() {
  if (FRequester) {
    // Disconnect comes first: Stop aborts the reply, which makes the requester emit signals that
    // would otherwise reach a controller being destroyed.
    FRequester->disconnect(this);
    FRequester->Stop();
  }
}

TUpdateServers TUpdateCheckController::Servers() const {
  return FFixedServers ? *FFixedServers : TUpdateServers::Load(FSoftware->ProductKey());
}

bool TUpdateCheckController::CheckDue() { return FSoftware->CheckDue(); }

bool TUpdateCheckController::CheckForUpdate(bool forceCheck) {
  // One check at a time: a second would write the same registry values.
  if (FRequester) return false;
  const TUpdateServers servers = Servers();
  if (servers.UpdateSite.isEmpty()) {
    if (forceCheck) {
      FConnexionReady = false;
      FFailureReason = LocaliseText(QStringLiteral("No update server is configured."));
      emit CheckUpdateFailed(false);
    }
    return false;
  }
  // CheckDue is more than a query: its first call marks now as the last check, so it is asked last
  // and never for a forced check.
  if (!forceCheck && !CheckDue()) return false;

  FRequester = std::make_unique<TWebUpdateRequester>(*FSoftware, servers, FTimeoutMs);
  connect(FRequester.get(), &TWebUpdateRequester::CheckStarted, this, [this] {
    FConnexionReady = false;
    emit CheckStarted();
  });
  connect(FRequester.get(), &TWebUpdateRequester::UpdateDataGet, this, [this](bool shouldUpdate) {
    FConnexionReady = true;
    FFailureReason.clear();
    emit UpdateDataGet(shouldUpdate);
  });
  connect(FRequester.get(), &TWebUpdateRequester::CheckUpdateFailed, this,
          [this](bool noActiveConnexion, const QString& reason) {
            FConnexionReady = false;
            FFailureReason = reason;
            emit CheckUpdateFailed(noActiveConnexion);
          });
  connect(FRequester.get(), &TWebUpdateRequester::HitSent, this, &TUpdateCheckController::HitSent);
  connect(FRequester.get(), &TWebUpdateRequester::Finished, this, [this] {
    // The requester is still on the stack of its own signal.
    FRequester.release()->deleteLater();
    // FRequester is already null here, so a slot of CheckFinished can start the next check.
    emit CheckFinished();
  });
  FRequester->Start();
  return true;
}
