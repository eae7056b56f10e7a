#pragma once
// The names under which a template is offered in each language.

#include <QStringList>

#include "authoring/menu/MenuProps.h"

class TLocalized_name : public TCollectionItem, public IPublished {
 public:
  using TCollectionItem::TCollectionItem;
  QString template_name, Description, locale_name, Thumbnail;
  int32_t locale = 0;
  void AssignTo(TPersistent& Dest) const override;
  const TMenuProps& PublishedProps() const override;
};

class Tlocalized_names : public TCollectionOf<TLocalized_name> {
 public:
  explicit Tlocalized_names(TPersistent* Owner);
  void make_path_absolute(const QString& load_path);
  void make_path_relative(const QString& load_path);
  int Build_File_List(QStringList* Fl) const;
  // The name for locale, else the first; an empty list first gets a blank name.
  TLocalized_name* FindLocalizedName(int32_t locale);
};
