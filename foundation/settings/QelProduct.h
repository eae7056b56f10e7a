#pragma once
// The product table: which program of the maker is running, where its settings live
// in the registry and where its pages are on the maker's web site.

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>

struct TQelProduct {
  int32_t ProductID = 0;
  QString ProductName;
  QString EXEName;       // the program's file name without extension
  QString RegistryPath;  // family key below "\Software\Qel"
  QString RegSubKey;     // program key below the version key; may be empty
  QString FileVersion;   // filled at run time for the running product
  int16_t MajorVersion = 0;
  QString ProductPage;
  QString UpdaterFile;
  QObject* Data = nullptr;
};

// The table in its fixed order; row 0 is the empty row that lookups never return.
std::span<const TQelProduct> ProductTable();

// The lookup of GetRunningProduct over table: from the last row back to the second,
// the first row whose EXEName (upper case) is exeName (upper case) and whose major
// version is majorVersion; without a version, or when none matches, the first row
// from the end with that name alone. Null when the name is not in the table.
const TQelProduct* FindProductInTable(std::span<const TQelProduct> table, const QString& exeName,
                                      std::optional<int> majorVersion);

// The record of the running program, looked up once per process: a copy of its row
// with FileVersion set when the major version matched; null when the table does not
// know the program.
const TQelProduct* GetRunningProduct();

// "\Software\Qel\Fenwix" with familyOnly; else "\Software\Qel\Fenwix\5.0", followed by
// "\" + RegSubKey when withSubKey is set and the record has one.
QString GetProductRegistryPath(const TQelProduct& product, bool familyOnly, bool withSubKey);

// The maker's site address: the text value "SiteAddress" of HKEY_LOCAL_MACHINE
// "\SOFTWARE\Qel" without a trailing "/", else the built-in default.
QString GetQelSiteAddress();
QString GetProductPageUrl(const TQelProduct& product);    // site + "/products/" + page + "?autoDetectLang=1"
QString GetProductUpdateUrl(const TQelProduct& product);  // site + "/update/" + updater file

// Marks a text for the translation catalogue; returns it unchanged.
QString PassText(const QString& text);

// The captions of the suite's entries in the shell context menu, in their fixed order.
QStringList ShellMenuCaptions();
