#pragma once
// A DVD menu template: its names per language, the text styles of its captions and its
// pages. It is kept in one UTF-8 INI file under the root "HBT" and can be copied with
// all its files to another folder.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "authoring/menu/LocalizedName.h"
#include "authoring/menu/MenuScene.h"

class TTypeSettingList;

class TMenu_Template : public TCollectionItem, public IPublished {
 public:
  // Shown a message for the user (a missing file, a broken template).
  using TReporter = std::function<void(const QString&)>;

  explicit TMenu_Template(TCollection* Collection = nullptr);
  ~TMenu_Template() override;

  Tlocalized_names& localized_names() const { return *Flocalized_names; }
  TTypeSettingList& TypeSettings() const { return *FTypeSettings; }
  TMenu_Scenes& pages() const { return *Fpages; }
  bool First = false;

  // The folder of the template file with its trailing delimiter.
  const QString& Path() const { return FPath; }
  void SetPath(const QString& v) { FPath = v; }
  QString file_name;
  int32_t locale = 0;
  TReporter Reporter;
  // The last load's error, naming the file and the line.
  const QString& LastError() const { return FLastError; }

  void Clear();
  virtual bool Empty() const { return Flocalized_names->Count() == 0 || Fpages->Count() == 0; }
  bool Fully_loaded() const { return Flocalized_names->Count() > 0 && Fpages->Count() > 0; }
  bool has_main_menu() const;
  bool has_chapter_menu() const;
  bool has_audio_menu() const;
  QString friendly_name() const;
  QString thumbnail();
  int cust_count() const;
  int get_available_locales(QStringList* Dest) const;
  void Select_Locale();
  int Build_File_List(QStringList* Fl) const;
  int CountButtonsAt(EMenuLocation location) const { return Fpages->CountButtonsAt(location); }

  // Every path of the template against base, and back.
  void make_path_absolute(const QString& base);
  void make_path_relative(const QString& base);

  bool LoadFromFile(bool OnlyForPreview);
  bool SaveToFile();
  // Copies the template and its files below Dest; nothing is written outside it.
  bool CopyTemplate(const QString& Dest);

  // Microseconds of menu for a title set, and for the disc's title menus.
  virtual int64_t Estimate_duration(int nChapters, int nAudio, int nStt) const;
  int64_t Estimate_VMG_menus_duration(int nTitles) const;

  void AssignTo(TPersistent& Dest) const override;
  const TMenuProps& PublishedProps() const override;

 private:
  void Report(const QString& text) const;

  std::unique_ptr<Tlocalized_names> Flocalized_names;
  std::unique_ptr<TTypeSettingList> FTypeSettings;
  std::unique_ptr<TMenu_Scenes> Fpages;
  QString FPath;
  QString FLastError;
};
