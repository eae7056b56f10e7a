#pragma once
// The product that the update check asks about and what the check remembers of it in
// the registry: the last answer, the time of the last answered query, the check period
// and the computer's id. QtCore only.

#include <QString>
#include <QUuid>
#include <cstdint>
#include <functional>

#include "foundation/settings/QelProduct.h"
#include "foundation/system/DateTime.h"

class TSoftwareObject {
 public:
  using TNowFunction = std::function<TDateTime()>;

  // product: the running program's record (its FileVersion is the version checked);
  // programFile: the running program's file.
  TSoftwareObject(const TQelProduct& product, const QString& programFile);

  const TQelProduct& Product() const { return FProduct; }
  // The product key under HKEY_CURRENT_USER ("\Software\Qel\Fenwix\5.0").
  QString ProductKey() const;
  // Tests move time with their own clock.
  void SetNowFunction(TNowFunction now) { FNow = std::move(now); }
  TDateTime NowTime() const { return FNow(); }

  QString Version() const { return FProduct.FileVersion; }
  QString LastWebVersion() const;
  bool LastWebVersionMoreRecent() const;
  bool UpToDate() const { return !LastWebVersionMoreRecent(); }
  // An answered query: "NetUpdate_LastCheck" becomes now and "LastWebVersion" the
  // version, in the product key when it exists. False when the key cannot be written.
  bool StoreAnswer(const QString& webVersion);

  // The check period in days: 0 (every use), 7 or 30.
  uint8_t PollPeriod() const { return FPollPeriod; }
  int32_t RegPollPeriodValue() const { return FRegPollPeriodValue; }
  // Reads "Gen_PollPeriodDays": 0 stays 0, 1 to 7 give 7, more gives 30, a negative
  // value leaves the period; a missing value is written as 7.
  void ReadPollPeriod();
  void WritePollPeriod(uint8_t days);
  // True when at least the period has passed, in whole days, since the last answered
  // query; a first call marks now as that time.
  bool CheckDue();

  // The computer's id, kept under "Software\SoftXaq"; null when that key cannot be had.
  QUuid GetComputerId();
  // Decimal locale identifiers: the system's, and the program's ("Lng_LangId").
  static QString OSLanguage();
  QString AppLanguage() const;

  // The program's own file, or CustomFileToCheck in its folder when that exists.
  QString CustomFileToCheck() const { return FCustomFileToCheck; }
  void SetCustomFileToCheck(const QString& name) { FCustomFileToCheck = name; }
  bool CheckOriginal() const { return FCustomFileToCheck.isEmpty(); }
  QString FileToCheck() const;
  QString CheckSum() const;

  // The usage-report address for reportSite: empty unless every field is known. The
  // values are percent-encoded, blanks as "+".
  QString WebHit(const QString& reportSite);
  bool WebHitSent() const { return FWebHitSent; }
  void SetWebHitSent() { FWebHitSent = true; }

 private:
  TQelProduct FProduct;
  QString FProgramFile;
  QString FCustomFileToCheck;
  TNowFunction FNow;
  uint8_t FPollPeriod = 7;
  int32_t FRegPollPeriodValue = 0;
  QUuid FComputerUniqueId;
  bool FWebHitSent = false;
};
