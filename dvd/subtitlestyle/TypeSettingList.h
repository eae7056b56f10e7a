#pragma once
// The text styles that a media file, a subtitle file or a menu template owns, looked up
// by name; at most one of them is flagged as the list's default.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "dvd/subtitlestyle/TypeSettingEntry.h"

class TTypeSettingList {
 public:
  explicit TTypeSettingList(E_TypeSettingList_Usage Usage = TSU_SUBTITLE) : FUsage(Usage) {}
  TTypeSettingList(const TTypeSettingList&) = delete;
  TTypeSettingList& operator=(const TTypeSettingList&) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  // Null outside 0 .. Count - 1.
  TTypeSettingEntry* Items(int Index) const;
  // A new style with defaults, named "qel default", or "qel default style #n" beside others.
  TTypeSettingEntry* Add();
  // Searches from the last style: of equal names the last wins. -1 when none.
  int FindSettingIndex(const QString& Name) const;
  TTypeSettingEntry* FindByName(const QString& Name) const { return Items(FindSettingIndex(Name)); }
  // The named style, else the default one.
  TTypeSettingEntry* GetUsedSetting(const QString& Name);
  // Adds the styles of Source whose names are new; overwrites the others only when
  // overwrite_duplicate.
  void Merge(const TTypeSettingList* Source, bool overwrite_duplicate);
  // Overwrites the styles whose names Source holds too; adds none.
  void override_duplicates(const TTypeSettingList* Source);
  void Assign(const TTypeSettingList& Source);
  void Clear() { FItems.clear(); }

  // The flagged style, else the first; an empty list gets a new style.
  TTypeSettingEntry* GetDefaultSetting();
  // The name of the first flagged style, else empty.
  QString default_style_name() const;
  // Flags the style of that name, when there is one.
  void Setdefault_style_name(const QString& value);
  bool casesensitive() const { return Fcasesensitive; }
  void Setcasesensitive(bool value) { Fcasesensitive = value; }
  E_TypeSettingList_Usage Usage() const { return FUsage; }

  bool Modified() const;
  void ClearModifiedFlag();

  // Font files relative to base become absolute (and get registered), and back.
  void make_path_absolute(const QString& base);
  void make_path_relative(const QString& base);
  // The number of styles with a font file; their paths are added to list when given.
  int Build_File_List(QStringList* list) const;

 private:
  std::vector<std::unique_ptr<TTypeSettingEntry>> FItems;
  bool Fcasesensitive = true;
  E_TypeSettingList_Usage FUsage;
};
