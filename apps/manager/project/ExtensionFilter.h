#pragma once
// A registry of file-name extensions with descriptions, type sets and groups: it
// tells whether a name is of a wanted type and builds the filter text of a file dialog.

#include <QString>
#include <memory>
#include <vector>

#include "apps/manager/project/ProjectTypes.h"

enum TFilterSortType { fstNone, fstBoth, fstDescription, fstExtension };
enum TFilterOption { foIncludeAll, foIncludeAnyFiles, foCompactByGroup, foIncludeExtension };
using TFilterOptions = TSmallSet<TFilterOption, std::uint8_t>;

struct TExtensiongroup {
  QString Description;
  int Count = 0;  // entries in the group
  const void* Opaque = nullptr;
};

struct TExtensionEntry {
  QString Extension;  // a mask without the dot; "*" and "?" are wild cards
  QString Description;
  TExtensionTypes ExtensionTypes;
  TExtensiongroup* Extensiongroup = nullptr;
  bool Included = true;
  bool Enabled = true;  // only enabled entries match
};

class TExtensionFilter {
 public:
  TExtensionFilter() = default;
  virtual ~TExtensionFilter();
  TExtensionFilter(const TExtensionFilter&) = delete;
  TExtensionFilter& operator=(const TExtensionFilter&) = delete;

  void Clear();
  int group_count() const { return static_cast<int>(FExtensiongroup.size()); }
  int ext_count() const { return static_cast<int>(FExtensionList.size()); }
  TExtensiongroup* group(int i) const { return FExtensiongroup[static_cast<std::size_t>(i)].get(); }
  TExtensionEntry* entry(int i) const { return FExtensionList[static_cast<std::size_t>(i)].get(); }

  QString AllFilesString = QStringLiteral("All supported files");
  QString AnyFilesString = QStringLiteral("Any files");

  // Null for a null Opaque.
  TExtensiongroup* FindExtensiongroup(const void* Opaque) const;
  TExtensiongroup* FindExtensiongroup(const QString& Description) const;
  TExtensionEntry* FindExtensionEntry(const QString& Extension) const;

  TExtensiongroup* RegisterExtensiongroup(const QString& Description, const void* Opaque);
  void UnregisterExtensiongroup(const QString& Description);
  void UnregisterExtensiongroup(const TExtensiongroup* group);
  void UnregisterExtensiongroupByOpaque(const void* Opaque);

  // Nothing for an empty extension, nor for a known one unless ReplaceExisting.
  void RegisterExtension(const QString& Extension, const QString& Description, const TExtensionTypes& ExtTypes,
                         TExtensiongroup* Extgroup, bool ReplaceExisting);
  void UnregisterExtension(const QString& Extension);

  // The types of the first enabled entry matching the name's extension.
  TExtensionTypes GetExtensionTypes(const QString& aFileName) const;
  bool Matches(const QString& aFileName) const;
  // Only entries of the group with that Opaque (all of them for null).
  bool Matches(const QString& aFileName, const void* ExtgroupOpaque) const;
  // Also only entries sharing a type with ExtTypes.
  bool Matches(const QString& aFileName, const TExtensionTypes& ExtTypes, const void* ExtgroupOpaque) const;

  // Pairs of display text and mask, all joined by "|". An empty ExtTypes means 1 to 4.
  QString BuildExtFilter(TExtensionTypes ExtTypes, TFilterSortType SortType, TFilterOptions Options,
                         const void* ExtgroupOpaque) const;

 protected:
  // 0 when equal, without regard to case.
  virtual int Compare(const QString& a, const QString& b) const;

 private:
  void RemoveGroups(const std::function<bool(const TExtensiongroup&)>& which);
  const TExtensionEntry* FindMatch(const QString& aFileName,
                                   const std::function<bool(const TExtensionEntry&)>& accept) const;

  std::vector<std::unique_ptr<TExtensiongroup>> FExtensiongroup;
  std::vector<std::unique_ptr<TExtensionEntry>> FExtensionList;
};

// The extension of a file name: the text after its last "."; empty without one.
QString FilterExtensionOf(const QString& aFileName);
// An extension against a mask: "*" takes the rest (at least one character), "?" any
// one character, any other character equals without regard to case.
bool MatchMask(const QString& Extension, const QString& Mask);
// A BuildExtFilter text in the form of Qt's file dialogs: "Text (*.a *.b);;...".
QString QtFileDialogFilter(const QString& extFilter);
