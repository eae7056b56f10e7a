/*
 * Finds, rewrites and lists the file that a menu item's value names, and copies and publishes the
 * item's fields. Lookup climbs the owner chain from the item's collection to the page and its
 * template, whose folder anchors relative names. The path and list methods pass over the value
 * TEXT, which names no file. Lookup asks the disk each time and stores no result, so a file added
 * later is found by the next call.
 */
#include "authoring/menu/LoadableElement.h"

#include "authoring/menu/MenuBlock.h"
#include "authoring/menu/MenuScene.h"
#include "authoring/menu/MenuTemplate.h"
#include "foundation/system/LongPath.h"
#include "foundation/system/PathText.h"

bool IsAbsoluteMenuPath(const QString& p) {
  return p.startsWith(QLatin1Char('/')) || p.startsWith(QLatin1Char('\\')) ||
         (p.size() >= 2 && p[1] == QLatin1Char(':'));
}

// Compares the stored customizable flag, not the result of customizable(), and ignores the owner,
// so items on different pages can be equal.
bool TLoadable_element::Equal(const TLoadable_element& Src) const {
  return Fvalue == Src.Fvalue && Fname == Src.Fname && Fsrc_height == Src.Fsrc_height && Fsrc_width == Src.Fsrc_width &&
         Fcustomizable == Src.Fcustomizable && FLocale == Src.FLocale && Fconstant == Src.Fconstant;
}

TMenu_Scene* TLoadable_element::parent_video_scene() const {
  if (!Collection()) return nullptr;
  TPersistent* owner = Collection()->Owner();
  // A graphic's collection belongs to a block, so one more step up reaches the page; a block
  // outside any collection gives null.
  if (auto* block = dynamic_cast<TMenu_Block*>(owner))
    owner = block->Collection() ? block->Collection()->Owner() : nullptr;
  return dynamic_cast<TMenu_Scene*>(owner);
}

QString TLoadable_element::template_folder() const {
  const TMenu_Scene* scene = parent_video_scene();
  const TMenu_Template* t = scene ? scene->owner_template() : nullptr;
  return t ? t->Path() : QString();
}

QString TLoadable_element::localized_file_of(const QString& file) const {
  if (file.isEmpty()) return {};
  const QString folder = template_folder();
  // Relative names belong to the template's folder, never to the current directory.
  const auto resolve = [&folder](const QString& f) {
    return IsAbsoluteMenuPath(f) || folder.isEmpty() ? f : ExpandRelativePath(folder, f);
  };
  const auto exists = [&resolve, &folder](const QString& f) {
    return (IsAbsoluteMenuPath(f) || !folder.isEmpty()) && FileExistsLong(resolve(f));
  };
  QString candidate = file;
  if (FLocale != 0) {
    // The language is inserted before the extension as four upper-case hex digits: 1033 is 0x0409,
    // so back.png becomes back_0409.png. Locale 0 skips this attempt.
    const QString localized = ExtractFileDirPart(file, true) + ExtractFileBaseName(file) + QLatin1Char('_') +
                              QStringLiteral("%1").arg(FLocale, 4, 16, QLatin1Char('0')).toUpper() +
                              ExtractFileExtPart(file);
    if (exists(localized)) return resolve(localized);
  }
  if (exists(candidate)) return resolve(candidate);
  if (!folder.isEmpty()) {
    // The last attempt drops the directories of the stored name and looks for the plain file name
    // directly in the template's folder.
    candidate = ExpandRelativePath(folder, ExtractFileNamePart(file));
    if (FileExistsLong(candidate)) return candidate;
  }
  return {};
}

void TLoadable_element::make_path_absolute(const QString& load_path) {
  if (!IsTextPlaceholder(Fvalue) && !Fvalue.isEmpty()) Fvalue = ExpandRelativePath(load_path, Fvalue);
}

void TLoadable_element::make_path_relative(const QString& load_path) {
  if (!IsTextPlaceholder(Fvalue)) Fvalue = MakeRelativePath(load_path, Fvalue);
}

int TLoadable_element::Build_File_List(QStringList* Fl) const {
  if (Fvalue.isEmpty() || IsTextPlaceholder(Fvalue)) return 0;
  // A null Fl only counts; the return value is the same either way.
  if (Fl) Fl->append(Fvalue);
  return 1;
}

void TLoadable_element::AssignTo(TPersistent& Dest) const {
  auto* d = dynamic_cast<TLoadable_element*>(&Dest);
  if (!d || d == this) return;
  d->Fvalue = Fvalue;
  d->Fsrc_height = Fsrc_height;
  d->Fsrc_width = Fsrc_width;
  d->Fname = Fname;
  // Takes the effective flag, so the copy of an item with an empty value stays customizable once
  // it is given a value.
  d->Fcustomizable = customizable();
  d->Fconstant = Fconstant;
  d->FLocale = FLocale;
}

TMenuProps TLoadable_element::ElementProps() {
  using C = TLoadable_element;
  return {PublishedValue<C>("name", &C::name, &C::Setname), PublishedValue<C>("value", &C::value, &C::Setvalue),
          PublishedValue<C>("customizable", &C::stored_customizable, &C::Setcustomizable, false),
          PublishedValue<C>("constant", &C::constant, &C::Setconstant, false),
          PublishedValue<C>("Locale", &C::Locale, &C::SetLocale, 0)};
}

const TMenuProps& TLoadable_element::PublishedProps() const {
  static const TMenuProps props = ElementProps();
  return props;
}
