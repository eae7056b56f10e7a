/*
 * Copies and publishes the per-language names of a template, rewrites their thumbnail paths and
 * picks the entry for a language. Of the fields, only Thumbnail is treated as a file.
 */
#include "authoring/menu/LocalizedName.h"

#include "foundation/system/PathText.h"

void TLocalized_name::AssignTo(TPersistent& Dest) const {
  auto* d = dynamic_cast<TLocalized_name*>(&Dest);
  if (!d || d == this) return;
  d->template_name = template_name;
  d->Description = Description;
  d->locale = locale;
  d->locale_name = locale_name;
  d->Thumbnail = Thumbnail;
}

const TMenuProps& TLocalized_name::PublishedProps() const {
  using C = TLocalized_name;
  static const TMenuProps props = [] {
    // Builds the getter and setter from a member pointer, so one lambda serves text and number
    // fields alike. Only locale is given a default, as text.
    const auto field = [](const char* name, auto C::*member) {
      return PublishedValue<C>(
          name, [member](const C& c) { return c.*member; }, [member](C& c, auto v) { c.*member = v; });
    };
    TMenuProp locale = field("locale", &C::locale);
    locale.Default = QStringLiteral("0");
    return TMenuProps{field("template_name", &C::template_name), field("Description", &C::Description), locale,
                      field("locale_name", &C::locale_name), field("Thumbnail", &C::Thumbnail)};
  }();
  return props;
}

Tlocalized_names::Tlocalized_names(TPersistent* Owner)
    : TCollectionOf<TLocalized_name>(Owner, [](TCollection& c) { return std::make_unique<TLocalized_name>(&c); }) {}

void Tlocalized_names::make_path_absolute(const QString& load_path) {
  // Empty thumbnails are skipped, so that "no picture" is not expanded against load_path.
  for (int i = 0; i < Count(); ++i)
    if (!Items(i)->Thumbnail.isEmpty()) Items(i)->Thumbnail = ExpandRelativePath(load_path, Items(i)->Thumbnail);
}

void Tlocalized_names::make_path_relative(const QString& load_path) {
  for (int i = 0; i < Count(); ++i) Items(i)->Thumbnail = MakeRelativePath(load_path, Items(i)->Thumbnail);
}

int Tlocalized_names::Build_File_List(QStringList* Fl) const {
  int n = 0;
  for (int i = 0; i < Count(); ++i)
    if (!Items(i)->Thumbnail.isEmpty()) {
      // Counts even when Fl is null, so a caller can ask for the number alone.
      ++n;
      if (Fl) Fl->append(Items(i)->Thumbnail);
    }
  return n;
}

TLocalized_name* Tlocalized_names::FindLocalizedName(int32_t locale) {
  // Makes sure that Items(0) exists for the fallback below, which means a lookup can change the
  // list. With entries for 1033 and 1031, asking for 1036 returns the 1033 entry.
  if (Count() == 0) Add();
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->locale == locale) return Items(i);
  return Items(0);
}
