#pragma once
// The text styles of subtitles: named entries with their code page and render
// resolution, at most one of them flagged as the list's default.

#include <QString>
#include <memory>
#include <vector>

class TTypeSettingList;

class TTypeSettingEntry {
 public:
  explicit TTypeSettingEntry(TTypeSettingList* Collection = nullptr) : FCollection(Collection) {}

  // Copies the style's settings and its default flag; the list stays the destination's.
  void Assign(const TTypeSettingEntry& Source);

  QString Name() const { return FName; }
  void SetName(const QString& value) { FName = value; }
  int CodePage() const { return FCodePage; }
  void SetCodePage(int value) { FCodePage = value; }
  int RenderResX() const { return FRenderResX; }
  void SetRenderResX(int value) { FRenderResX = value; }
  int RenderResY() const { return FRenderResY; }
  void SetRenderResY(int value) { FRenderResY = value; }
  bool Default_style() const { return FDefault_style; }
  // Setting it clears it on the other styles of the list.
  void SetDefault_style(bool value);

 private:
  TTypeSettingList* FCollection;
  QString FName;
  int FCodePage = 0;
  int FRenderResX = 0;
  int FRenderResY = 0;
  bool FDefault_style = false;
};

class TTypeSettingList {
 public:
  TTypeSettingList() = default;
  TTypeSettingList(const TTypeSettingList&) = delete;
  TTypeSettingList& operator=(const TTypeSettingList&) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  // Null outside 0 .. Count - 1.
  TTypeSettingEntry* Items(int Index) const;
  // A new style named "qel default", or "qel default style #n" beside others.
  TTypeSettingEntry* Add();
  // Searches from the last style: of equal names the last wins. -1 when none.
  int FindSettingIndex(const QString& Name) const;
  TTypeSettingEntry* FindByName(const QString& Name) const { return Items(FindSettingIndex(Name)); }
  // Adds the styles of Source whose names are new; overwrites the others only when
  // overwrite_duplicate.
  void Merge(const TTypeSettingList* Source, bool overwrite_duplicate);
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

 private:
  friend class TTypeSettingEntry;
  QString UniqueDefaultName() const;

  std::vector<std::unique_ptr<TTypeSettingEntry>> FItems;
  bool Fcasesensitive = true;
};
