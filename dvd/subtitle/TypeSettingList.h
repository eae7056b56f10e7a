#pragma once
// The text styles of subtitles: named entries with their code page and render
// resolution, one of them the default.

#include <QString>
#include <memory>
#include <vector>

class TTypeSettingEntry {
 public:
  explicit TTypeSettingEntry(const QString& Name = {}) : FName(Name) {}

  QString Name() const { return FName; }
  void SetName(const QString& value) { FName = value; }
  int CodePage() const { return FCodePage; }
  void SetCodePage(int value) { FCodePage = value; }
  int RenderResX() const { return FRenderResX; }
  void SetRenderResX(int value) { FRenderResX = value; }
  int RenderResY() const { return FRenderResY; }
  void SetRenderResY(int value) { FRenderResY = value; }

 private:
  QString FName;
  int FCodePage = 0;
  int FRenderResX = 0;
  int FRenderResY = 0;
};

class TTypeSettingList {
 public:
  TTypeSettingList() = default;
  TTypeSettingList(const TTypeSettingList&) = delete;
  TTypeSettingList& operator=(const TTypeSettingList&) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  // Null outside 0 .. Count - 1.
  TTypeSettingEntry* Items(int Index) const;
  // The entry of that name (case ignored); null when none.
  TTypeSettingEntry* Find(const QString& Name) const;
  TTypeSettingEntry* Add(const QString& Name);
  // Takes the other list's entries; one with a name already here replaces it only
  // when overwrite is set.
  void Merge(const TTypeSettingList& Other, bool overwrite);
  // The entries and default of Source.
  void Assign(const TTypeSettingList& Source);
  void Clear();

  // The entry named default_style_name, else the first; null for an empty list.
  TTypeSettingEntry* GetDefaultSetting() const;
  QString default_style_name() const { return Fdefault_style_name; }
  void Setdefault_style_name(const QString& value) { Fdefault_style_name = value; }

 private:
  std::vector<std::unique_ptr<TTypeSettingEntry>> FItems;
  QString Fdefault_style_name;
};
