#pragma once
// An item of the menu model whose content is a file (picture, video, audio) or, for a
// text, the text itself; "TEXT" stands for no file.

#include <QString>
#include <QStringList>
#include <cstdint>

#include "authoring/menu/MenuProps.h"

class TMenu_Scene;

class TLoadable_element : public TCollectionItem, public IPublished {
 public:
  explicit TLoadable_element(TCollection* Collection = nullptr) : TCollectionItem(Collection) {}

  const QString& name() const { return Fname; }
  void Setname(const QString& v) { Fname = v; }
  const QString& value() const { return Fvalue; }
  virtual void Setvalue(const QString& v) { Fvalue = v; }
  // True also while the value is empty.
  bool customizable() const { return Fcustomizable || Fvalue.isEmpty(); }
  void Setcustomizable(bool v) { Fcustomizable = v; }
  // The flag as stored, which the template file keeps.
  bool stored_customizable() const { return Fcustomizable; }
  bool constant() const { return Fconstant; }
  void Setconstant(bool v) { Fconstant = v; }
  int32_t Locale() const { return FLocale; }
  void SetLocale(int32_t v) { FLocale = v; }
  int32_t src_width() const { return Fsrc_width; }
  virtual void Setsrc_width(int32_t v) { Fsrc_width = v; }
  int32_t src_height() const { return Fsrc_height; }
  virtual void Setsrc_height(int32_t v) { Fsrc_height = v; }

  virtual bool Valid() const { return false; }
  virtual bool Equal(const TLoadable_element& Src) const;

  // The page that holds the item (through its block for a graphic); null when none.
  TMenu_Scene* parent_video_scene() const;
  // The folder of the template the item belongs to; empty when it has none.
  QString template_folder() const;

  // The file for the item's language, or empty when none exists.
  QString Getlocalized_file_name() const { return localized_file_of(Fvalue); }
  void make_path_absolute(const QString& load_path);
  void make_path_relative(const QString& load_path);
  int Build_File_List(QStringList* Fl) const;

  void AssignTo(TPersistent& Dest) const override;
  const TMenuProps& PublishedProps() const override;

 protected:
  static TMenuProps ElementProps();
  // The localized variant of file, tried beside it, then under the template's folder.
  QString localized_file_of(const QString& file) const;

 private:
  QString Fname, Fvalue;
  bool Fcustomizable = false, Fconstant = false;
  int32_t FLocale = 0, Fsrc_width = 0, Fsrc_height = 0;
};

// "/x", "\\x" and "X:..." stand on their own; other names belong to a folder.
bool IsAbsoluteMenuPath(const QString& path);

// Whether a value names no file.
inline bool IsTextPlaceholder(const QString& value) { return value == QLatin1String("TEXT"); }
