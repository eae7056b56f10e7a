/*
 * Builds the balloon texts and the HTML of the pop-up frame from localised captions and the facts
 * of the last check. ChooseUpdaterView picks the view, and BuildUpdaterFrameHtml puts it together
 * from the small helpers above it. Link and Paragraph take finished HTML, so their callers escape
 * plain text first, while Header and PeriodLine escape their captions themselves. The functions
 * keep no state, so the same facts give the same page.
 */
#include "apps/updater/core/UpdaterTexts.h"

#include <QStringList>

#include "foundation/locale/LocaliseText.h"
#include "foundation/system/TextHelpers.h"

namespace {

QString L(const char* text) { return LocaliseText(QString::fromUtf8(text)); }
QString Esc(const QString& text) { return text.toHtmlEscaped(); }

QString Image(int n, const char* align = "middle") {
  return QStringLiteral("<img src=\"%1\" align=\"%2\">").arg(UpdaterMiscPicture(n), QLatin1String(align));
}

// content goes in as HTML so that a picture can be a link; plain text must pass through Esc before
// it gets here.
QString Link(const QString& anchor, const QString& content) {
  return QStringLiteral("<a href=\"%1\">%2</a>").arg(anchor, content);
}

// title is plain text and is escaped here. An already escaped title would show its entities.
QString Header(const QString& title, const QString& closeAnchor) {
  return QStringLiteral(
             "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\"><tr>"
             "<td><font color=\"black\" face=\"Arial\" style=\"font-size:10pt\"><b>%1</b></font></td>"
             "<td align=\"right\">%2</td></tr></table><hr>")
      .arg(Esc(title), Link(closeAnchor, Image(2, "right")));
}

QString Paragraph(const QString& content) {
  return QStringLiteral("<p style=\"margin-left:5px\"><font color=\"black\">%1</font></p>").arg(content);
}

// The chosen period gets picture 1 and the others picture 0. Just the picture is the link, not the
// caption.
QString PeriodLine(const QString& anchor, const char* caption, bool chosen) {
  return QStringLiteral("<p style=\"margin-left:10px\">%1&nbsp;<font color=\"black\">%2</font></p>")
      .arg(Link(anchor, Image(chosen ? 1 : 0)), Esc(L(caption)));
}

}  // namespace

QString UpdaterMiscPicture(int n) { return QStringLiteral(":/updater/misc_%1.png").arg(n); }
QString UpdaterTrayPicture(int n) { return QStringLiteral(":/updater/tray_%1.png").arg(n); }

QString UpdaterBalloonTitle() { return L("Qel Software Updater"); }

QString CheckingBalloonText(const QString& productName) {
  // The text is localised with its placeholder still in it and the name is put in afterwards, so
  // one translation serves different products.
  return L("Checking for a new %s version...").replace(QStringLiteral("%s"), productName);
}

QString FailedBalloonText(const QString& reason) {
  QStringList lines{L("No active connection found"), L("Please, verify your internet connection or firewall settings")};
  if (!reason.isEmpty()) lines << reason;
  return lines.join(QStringLiteral("\n"));
}

QString ResultBalloonText(bool connexionReady, bool upToDate, const QString& productName, const QString& reason) {
  // A failed check wins over upToDate, which is not looked at in that case.
  if (!connexionReady) return FailedBalloonText(reason);
  if (upToDate) {
    return L("You have the last %s version available").replace(QStringLiteral("%s"), productName) + u'\n' +
           L("Click here to change your update setting");
  }
  return L("A new %s version is available!").replace(QStringLiteral("%s"), productName) + u'\n' +
         L("Click here to show new version details");
}

TUpdaterView ChooseUpdaterView(bool showOptions, bool connexionReady, bool upToDate) {
  // The options win over the outcome: with showOptions set, a failed check still shows the options
  // and not the connection advice.
  if (showOptions) return TUpdaterView::Options;
  if (!connexionReady) return TUpdaterView::NoConnection;
  return upToDate ? TUpdaterView::UpToDate : TUpdaterView::NewVersion;
}

QString BuildUpdaterFrameHtml(TUpdaterView view, const TUpdaterFrameFacts& facts) {
  using namespace updater_anchor;
  QString html;
  switch (view) {
    case TUpdaterView::NoConnection: {
      QString text = Esc(L("Please, verify your internet connection or firewall settings"));
      // The advice and the reason are escaped separately, so the line break tag between them stays
      // a tag.
      if (!facts.FailureReason.isEmpty()) text += QStringLiteral("<br>") + Esc(facts.FailureReason);
      // The two-argument arg fills both places in one pass. A reason that itself contains "%2", as
      // an encoded address can, is therefore left as it is.
      html = Header(L("Qel Software Updater"), kCloseMain) +
             QStringLiteral(
                 "<table width=\"100%\"><tr><td><font color=\"black\">%1</font></td>"
                 "<td align=\"right\">%2</td></tr></table>")
                 .arg(text, Image(5, "right")) +
             QStringLiteral("<table width=\"100%\"><tr><td>%1</td><td align=\"right\">%2</td></tr></table>")
                 .arg(Link(kShowOptions, Esc(L("Options"))), Link(kRetry, Esc(L("Retry"))));
      break;
    }
    case TUpdaterView::Options:
      html = Header(L("Choose your update period:"), kCloseOptions) +
             PeriodLine(kEachUse, "On every use", facts.PollPeriod == 0) +
             PeriodLine(kOnceAWeek, "Once a week", facts.PollPeriod == 7) +
             PeriodLine(kOnceAMonth, "Once a month", facts.PollPeriod == 30) + QStringLiteral("<br>");
      break;
    case TUpdaterView::UpToDate: {
      // The template is escaped before the values go in, so each value is escaped on its own. The
      // values stand in the order of the leading list: name, then version.
      const QString text =
          ReplaceBracedNames(Esc(L("{soft_name,soft_version}{soft_name} : You have the last version ({soft_version})")),
                             {Esc(facts.ProductName), Esc(facts.Version)});
      html = Header(L("Qel Software Updater"), kCloseMain) + Paragraph(Image(4) + QStringLiteral("&nbsp;") + text) +
             Paragraph(Link(kGotoSite, Esc(facts.SiteAddress))) + Paragraph(Link(kShowOptions, Esc(L("Options"))));
      break;
    }
    case TUpdaterView::NewVersion: {
      // Names the server's version, where the up-to-date view names the running program's.
      const QString text = ReplaceBracedNames(
          Esc(L("{soft_name,soft_version}{soft_name} : A new version ({soft_version}) is available")),
          {Esc(facts.ProductName), Esc(facts.WebVersion)});
      html = Header(L("Qel Software Updater"), kCloseMain) + Paragraph(text) +
             Paragraph(Link(kDownload, Image(3) + QStringLiteral("&nbsp;") + Esc(L("Download...")))) +
             Paragraph(Link(kShowOptions, Esc(L("Options"))));
      break;
    }
  }
  return html;
}
