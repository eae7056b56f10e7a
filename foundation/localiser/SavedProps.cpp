/*
 * Decides which component properties are catalogued and produces their original texts and keys. A
 * rule's Accept tests a component by its path, the property's kind and an optional check property;
 * the Get functions then read the value as one text, as lines or per collection item, and
 * Get_original_SearchName builds the matching key. Rules belong to a Tsaved_props list and consult
 * its excluded paths. The "name=value" pieces joined by "|" have the form that PropText writes
 * back.
 */
#include "foundation/localiser/SavedProps.h"

#include <algorithm>
#include <optional>

#include "foundation/localiser/PropText.h"

// Inserting at the lower bound keeps the list sorted, which the binary search in Contains relies
// on; both must compare in the same way. The first spelling stays: adding "size" after "Size"
// changes nothing.
void TSortedNames::Add(const QString& text) {
  const auto less = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
  const auto it = std::lower_bound(items_.begin(), items_.end(), text, less);
  if (it != items_.end() && it->compare(text, Qt::CaseInsensitive) == 0) return;
  items_.insert(it, text);
}

bool TSortedNames::Contains(const QString& text) const {
  const auto less = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
  const auto it = std::lower_bound(items_.begin(), items_.end(), text, less);
  return it != items_.end() && it->compare(text, Qt::CaseInsensitive) == 0;
}

QString ComponentPath(const QObject* component) {
  if (!component) return {};
  QString path = component->objectName();
  for (const QObject* owner = component->parent(); owner; owner = owner->parent()) {
    // Unnamed owners are skipped, so "LbSettings" on an unnamed panel in "FrmMain" gives
    // "FrmMain.LbSettings".
    if (!owner->objectName().isEmpty()) path = owner->objectName() + QLatin1Char('.') + path;
  }
  return path;
}

std::vector<TPublishedKind> Tsaved_prop::AllowedKinds() const {
  using K = TPublishedKind;
  switch (kind) {
    case PROP_ORDINAL: return {K::Integer, K::Enumeration, K::Int64};
    case PROP_FLOAT: return {K::Float};
    case PROP_TEXT: return {K::Char, K::String, K::Variant};
    case PROP_SET: return {K::Set};
    // These five share one kind, so Accept tells them apart afterwards by the type of object the
    // property holds.
    case PROP_STRINGS:
    case PROP_STRINGS_ASSTRING:
    case PROP_FONT:
    case PROP_CLASS:
    case PROP_COLLECTION: return {K::Class};
  }
  return {};
}

bool Tsaved_prop::Accept(QObject* component) const {
  // A component without a name is refused, as its path could not identify it.
  if (!component || component->objectName().isEmpty()) return false;
  const QString path = ComponentPath(component);
  if (owner_ && owner_->excluded.Contains(path)) return false;
  // One test serves both meanings of the list: a named component is refused when the list
  // excludes, an unlisted one when it includes. The default, an empty excluding list, lets all
  // components through.
  if (components.Contains(path) == components_excluded) return false;
  const std::optional<TPublishedProp> prop = FindPublishedProp(component, name);
  if (!prop) return false;
  const std::vector<TPublishedKind> allowed = AllowedKinds();
  if (std::find(allowed.begin(), allowed.end(), prop->Kind) == allowed.end()) return false;
  if (!CheckName.isEmpty()) {
    // A component that lacks the check property passes. One that has it must hold CheckValue, and
    // a check property that is not ordinal refuses the component.
    if (const std::optional<TPublishedProp> check = FindPublishedProp(component, CheckName)) {
      using K = TPublishedKind;
      const bool ordinal = check->Kind == K::Integer || check->Kind == K::Char || check->Kind == K::Enumeration ||
                           check->Kind == K::Set || check->Kind == K::Int64;
      const QVariant value = check->Get();
      // A character is compared by its code, so "A" matches a CheckValue of 65.
      const qlonglong number = check->Kind == K::Char ? value.toChar().unicode() : value.toLongLong();
      if (!ordinal || number != CheckValue) return false;
    }
  }
  switch (kind) {
    case PROP_STRINGS:
    case PROP_STRINGS_ASSTRING: return prop->Object == TPublishedObject::List;
    case PROP_FONT: return prop->Object == TPublishedObject::Font;
    case PROP_CLASS: {
      const std::vector<TPublishedProp> subs = prop->SubProps();
      // Without chosen names one sub-property is enough. With names, at least one must lead to a
      // property, even if its value is empty.
      if (SubPropNames.isEmpty()) return !subs.empty();
      QString text;
      return std::any_of(SubPropNames.Items().begin(), SubPropNames.Items().end(),
                         [&](const QString& sub) { return GetSubPropPathText(*prop, sub, text); });
    }
    case PROP_COLLECTION: return prop->Object == TPublishedObject::Collection;
    default: return true;
  }
}

namespace {

// An object's sub-properties as "name=value" pieces joined by "|": the named ones
// that give a value, or all of them in declaration order.
QString ObjectText(const std::vector<TPublishedProp>& subs, const TSortedNames& names) {
  QStringList pieces;
  if (!names.isEmpty()) {
    for (const QString& sub : names.Items()) {
      QString text;
      // Names that lead nowhere or give an empty value are left out. The pieces follow the sorted
      // order of the names, so Size and Name come out as "Name=Arial|Size=9".
      if (GetPropListPathText(subs, sub, text) && !text.isEmpty()) pieces << sub + QLatin1Char('=') + text;
    }
  } else {
    for (const TPublishedProp& sub : subs) pieces << sub.Name + QLatin1Char('=') + PropValueToText(sub);
  }
  return pieces.join(QLatin1Char('|'));
}

}  // namespace

QString Tsaved_prop::Get_original_value(QObject* component) const {
  const std::optional<TPublishedProp> prop = FindPublishedProp(component, name);
  if (!prop) return {};
  if (prop->Kind != TPublishedKind::Class) return PropValueToText(*prop);
  // A list is taken as one text here, before the object branch would break it into sub-properties.
  if (prop->Object == TPublishedObject::List) return PropValueToText(*prop);
  return ObjectText(prop->SubProps(), SubPropNames);
}

// Only the kind of rule and the type of property are tested here; exclusions and the check
// property are left to Accept.
std::optional<TPublishedProp> Tsaved_prop::get_collection(QObject* component) const {
  if (kind != PROP_COLLECTION) return std::nullopt;
  std::optional<TPublishedProp> prop = FindPublishedProp(component, name);
  if (!prop || prop->Object != TPublishedObject::Collection) return std::nullopt;
  return prop;
}

QString Tsaved_prop::Get_collection_Item_value(const TPublishedProp& collection, int index) const {
  if (index < 0 || index >= collection.ItemCount()) return {};
  return ObjectText(collection.ItemProps(index), SubPropNames);
}

QStringList Tsaved_prop::Get_original_list(QObject* component) const {
  if (kind != PROP_STRINGS) return {};
  const std::optional<TPublishedProp> prop = FindPublishedProp(component, name);
  if (!prop || prop->Kind != TPublishedKind::Class) return {};
  if (prop->Object == TPublishedObject::List) return prop->Get().toStringList();
  QStringList lines;
  // Lines follow the order of the sub-properties, the same order by which SetClassProp counts an
  // index.
  for (const TPublishedProp& sub : prop->SubProps()) lines << sub.Name + QLatin1Char('=') + PropValueToText(sub);
  return lines;
}

QString Tsaved_prop::Get_original_SearchName(const QObject* component, int index) const {
  QString key = ComponentPath(component) + QLatin1Char('.') + name;
  // Index 0 counts as an index: the first line of Items gets "FrmMain.LbSettings.Items.0", while
  // -1 gives a key that ends in the property name.
  if (index >= 0) key += QLatin1Char('.') + QString::number(index);
  return key;
}

Tsaved_prop& Tsaved_props::Add() {
  // Each rule is allocated on its own, so the returned reference stays valid as the list grows,
  // until Clear. Passing this list as owner gives Accept access to the excluded paths.
  items_.push_back(std::make_unique<Tsaved_prop>(this));
  return *items_.back();
}

void Tsaved_props::SetDefaults() {
  // Rules added earlier are dropped, but the excluded paths stay.
  Clear();
  struct Rule {
    const char* name;
    TPropKind kind;
    const char* checkName;
  };
  static constexpr Rule kRules[] = {
      {"Caption", PROP_TEXT, nullptr},  {"EmptyText", PROP_TEXT, nullptr},
      {"Text", PROP_TEXT, nullptr},     {"HTMLText", PROP_STRINGS_ASSTRING, nullptr},
      {"Hint", PROP_TEXT, "ShowHint"},  {"HTMLHint", PROP_TEXT, "ShowHint"},
      {"Items", PROP_STRINGS, nullptr}, {"Strings", PROP_STRINGS, nullptr},
      {"Lines", PROP_STRINGS, nullptr}, {"Font", PROP_FONT, "ParentFont"},
  };
  for (const Rule& r : kRules) {
    Tsaved_prop& rule = Add();
    rule.name = QString::fromLatin1(r.name);
    rule.kind = r.kind;
    // A rule without a check name keeps CheckName empty, and Accept then skips that test.
    if (r.checkName) {
      rule.CheckName = QString::fromLatin1(r.checkName);
      // Hints count when shown; fonts when the component does not take its parent's.
      rule.CheckValue = rule.CheckName == QLatin1String("ShowHint") ? 1 : 0;
    }
  }
}
