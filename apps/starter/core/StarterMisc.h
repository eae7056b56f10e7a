#pragma once
// Starter's application table: the launchable items by group, each with the program
// that a locator finds, its parameters and its page on the maker's site, and the
// positions of a group's buttons.

#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

struct TQelProduct;

enum class E_StarterGroup { Sg_Data, Sg_Video, Sg_Audio, Sg_Tools, Sg_Extras, Sg_All };

class TStarterItem {
 public:
  using TGetEXEProc = std::function<QString()>;

  // Calls the locator once: whether the program is installed and its product record
  // are fixed from then on.
  TStarterItem(const QString& Ref, const QString& Name, TGetEXEProc GetEXEProc, const QString& CmdLine,
               const QString& URL, const QString& Decription);

  QString FRef;
  QString FOriginalName, FTranslatedName;
  QString FOriginalDecription, FTranslatedDescription;
  QString FCmdLine;
  QString FURL;
  TGetEXEProc FGetEXEProc;
  QString FProgram;  // the located path
  bool FInstalled = false;
  const TQelProduct* FProductInfo = nullptr;

  // "IMG_START_<key>" when installed, else "IMG_DOWNLOAD_<key>".
  QString Picture() const;
  // site + "/products/" + page + "?from=starter_v5".
  QString FullFURL(const QString& site) const;
  // The program's arguments: the parameters as one argument, none when empty.
  QStringList Arguments() const;
};

class TStarterItemGroup {
 public:
  explicit TStarterItemGroup(E_StarterGroup group) : StarterGroup(group) {}
  E_StarterGroup StarterGroup;
  std::vector<std::unique_ptr<TStarterItem>> Items;
};

class TStarterItemGroups {
 public:
  TStarterItemGroups();
  // The five groups in dock order.
  std::vector<std::unique_ptr<TStarterItemGroup>> Groups;
  E_StarterGroup FCurrentStarterGroup = E_StarterGroup::Sg_All;

  TStarterItemGroup& Group(E_StarterGroup group) const;
  // Caption and balloon text of every item through the translation catalogue.
  void UpdateTranslation();
};

// The captions of the dock entries, in dock order.
QStringList StarterGroupCaptions();

// The (left, top) of each button of a group of count items (0 to 5); more than five
// items keep the positions of five and the rest are not placed.
std::vector<QPoint> StarterButtonPositions(size_t count);
