#pragma once
// What the update check shows: the balloon texts and the rich text of the pop-up frame,
// whose links name fixed actions. Every text that comes from outside (the server's
// version, a failure reason) is HTML-escaped here.

#include <QString>
#include <cstdint>

enum class TUpdaterView { NoConnection, Options, UpToDate, NewVersion };

struct TUpdaterFrameFacts {
  QString ProductName;
  QString Version;        // the running program's
  QString WebVersion;     // the server's last answer
  QString SiteAddress;    // shown as the link to the maker's site
  QString FailureReason;  // plain text
  uint8_t PollPeriod = 7;
};

// The frame's anchors.
namespace updater_anchor {
inline const QString kShowOptions = QStringLiteral("SHOWOPTIONS");
inline const QString kRetry = QStringLiteral("RETRY");
inline const QString kCloseOptions = QStringLiteral("CLOSEOPTIONS");
inline const QString kCloseMain = QStringLiteral("CLOSEMAIN");
inline const QString kGotoSite = QStringLiteral("GOTOQELSITE");
inline const QString kDownload = QStringLiteral("DOWNLOAD");
inline const QString kEachUse = QStringLiteral("EACHUSE");
inline const QString kOnceAWeek = QStringLiteral("ONCEAWEEK");
inline const QString kOnceAMonth = QStringLiteral("ONCEAMONTH");
}  // namespace updater_anchor

// The resource of misc picture n (0 unchecked, 1 checked, 2 close, 3 download, 4 up to
// date, 5 no connection) and of tray animation picture n (0 to 11).
QString UpdaterMiscPicture(int n);
QString UpdaterTrayPicture(int n);

QString UpdaterBalloonTitle();
QString CheckingBalloonText(const QString& productName);
// "No active connection found", the advice, and the reason when there is one.
QString FailedBalloonText(const QString& reason);
// The hint and balloon after a check.
QString ResultBalloonText(bool connexionReady, bool upToDate, const QString& productName, const QString& reason);

// The view the frame shows: the options when asked, else the outcome of the last check.
TUpdaterView ChooseUpdaterView(bool showOptions, bool connexionReady, bool upToDate);
QString BuildUpdaterFrameHtml(TUpdaterView view, const TUpdaterFrameFacts& facts);
