/*
 * Reads booleans and floats from property text and compares two model trees through their
 * published property lists. PublishedEqual() walks both trees in step, first the properties and
 * then the collection items, and calls itself for owned sub-objects; text-style lists go to
 * StylesEqual() instead.
 */
#include "authoring/menu/MenuProps.h"

#include <QMetaProperty>

#include "authoring/menu/MenuStyleProps.h"
#include "dvd/subtitlestyle/TypeSettingList.h"

std::optional<bool> TPropText<bool>::FromText(const QString& t) {
  const QString v = t.trimmed();
  if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1")) return true;
  if (v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || v == QLatin1String("0")) return false;
  return std::nullopt;
}

std::optional<float> TPropText<float>::FromText(const QString& t) {
  bool ok = false;
  const float v = t.trimmed().toFloat(&ok);  // QString reads "." whatever the locale
  return ok ? std::optional<float>(v) : std::nullopt;
}

bool StylesEqual(const TTypeSettingList& a, const TTypeSettingList& b) {
  if (a.Count() != b.Count()) return false;
  // Styles are compared by position, so the same styles in another order count as different.
  for (int i = 0; i < a.Count(); ++i)
    if (StyleValues(*a.Items(i)) != StyleValues(*b.Items(i))) return false;
  return true;
}

bool PublishedEqual(const TPersistent& a, const TPersistent& b) {
  const auto* pa = dynamic_cast<const IPublished*>(&a);
  const auto* pb = dynamic_cast<const IPublished*>(&b);
  if ((pa == nullptr) != (pb == nullptr)) return false;
  if (pa) {
    const TMenuProps& props = pa->PublishedProps();
    // The same list object stands for the same set of properties; with different lists the
    // accessors of one class could be run on an object of another.
    if (&props != &pb->PublishedProps()) return false;
    for (const TMenuProp& p : props) {
      if (p.IsValue()) {
        // Values are compared in text form, the form the file keeps.
        if (p.Get(a) != p.Get(b)) return false;
      } else if (p.Styles) {
        if (!StylesEqual(*p.Styles(a), *p.Styles(b))) return false;
      } else if (!PublishedEqual(*p.Object(a), *p.Object(b))) {
        return false;
      }
    }
  }
  const auto* ca = dynamic_cast<const TCollection*>(&a);
  const auto* cb = dynamic_cast<const TCollection*>(&b);
  if ((ca == nullptr) != (cb == nullptr)) return false;
  if (ca) {
    if (ca->Count() != cb->Count()) return false;
    for (int i = 0; i < ca->Count(); ++i)
      if (!PublishedEqual(*ca->Item(i), *cb->Item(i))) return false;
  }
  // Two objects that are neither published nor collections have nothing to compare and count as
  // equal.
  return true;
}
