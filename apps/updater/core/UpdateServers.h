#pragma once
// The addresses the update check may talk to. Every one is a setting and empty by
// default: without one no request is sent.
//   HKEY_LOCAL_MACHINE "\SOFTWARE\Qel": "SiteAddress" (the version query goes to
//   <site>/update/<updater file>) and "UsageReportAddress" (the usage report);
//   the product key under HKEY_CURRENT_USER: "NetUpdate_SendUsageReport", 1 to send the
//   usage report after each check (off by default).

#include <QString>

struct TUpdateServers {
  QString UpdateSite;  // "http://host[:port]" or "https://…", no trailing "/"
  QString ReportSite;
  bool SendUsageReport = false;

  static TUpdateServers Load(const QString& productKey);
};

// site without trailing "/" when it is an http or https address with a host; else empty.
QString UsableSiteAddress(const QString& site);
