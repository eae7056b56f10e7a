/*
 * Reads and writes component properties as text, finding them by dotted paths matched without
 * regard to case. The path functions differ in where the search starts: at an object, below an
 * object property or in a ready list of properties. They share Resolve, which walks the path, and
 * a path that leads nowhere gives false. ApplyText chooses the way of writing by the property's
 * kind and sends text made of several "path=value" pieces through SetPieces.
 */
#include "foundation/localiser/PropText.h"

#include <optional>

#include "foundation/localiser/StoredString.h"

namespace {

// The match is returned as a copy, so Resolve can replace its list with the sub-properties while
// it still holds the property found.
std::optional<TPublishedProp> FindIn(const std::vector<TPublishedProp>& props, const QString& name) {
  for (const TPublishedProp& p : props) {
    if (p.Name.compare(name, Qt::CaseInsensitive) == 0) return p;
  }
  return std::nullopt;
}

// Follows parts through object properties. wholeList is set when the path ends in
// "text" below a list; the answer is then the list property itself.
std::optional<TPublishedProp> Resolve(std::vector<TPublishedProp> props, const QStringList& parts, bool& wholeList) {
  wholeList = false;
  if (parts.isEmpty()) return std::nullopt;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    std::optional<TPublishedProp> prop = FindIn(props, parts[i]);
    if (!prop) return std::nullopt;
    if (i == parts.size() - 1) return prop;
    if (prop->Kind != TPublishedKind::Class) return std::nullopt;
    // For "Items.Text" this holds at "Items", the part before the last, so the list is returned
    // and "Text" is not looked up in it.
    if (prop->Object == TPublishedObject::List && i == parts.size() - 2 &&
        parts.last().compare(QLatin1String("text"), Qt::CaseInsensitive) == 0) {
      wholeList = true;
      return prop;
    }
    props = prop->SubProps();
  }
  return std::nullopt;
}

bool SetResolved(std::vector<TPublishedProp> props, const QString& path, const QString& text) {
  bool wholeList = false;
  const std::optional<TPublishedProp> prop = Resolve(std::move(props), path.split(QLatin1Char('.')), wholeList);
  if (!prop) return false;
  return wholeList ? prop->Set(TextToList(text)) : TextToPropValue(*prop, text);
}

// On failure text keeps its old value. The whole-list flag isn't needed here, since "Items" and
// "Items.Text" both end at the list property.
bool GetResolved(std::vector<TPublishedProp> props, const QString& path, QString& text) {
  bool wholeList = false;
  const std::optional<TPublishedProp> prop = Resolve(std::move(props), path.split(QLatin1Char('.')), wholeList);
  if (!prop) return false;
  text = PropValueToText(*prop);
  return true;
}

// "path=value" pieces joined by "|", each set among props; the last piece's result.
bool SetPieces(const std::vector<TPublishedProp>& props, const QString& text) {
  bool result = true;
  for (const QString& piece : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
    const qsizetype eq = piece.indexOf(QLatin1Char('='));
    // Splitting at the first "=" lets a value hold further ones. Spaces around the path are
    // dropped but those in the value stay. A piece without a path gives false, yet later pieces
    // are still set; text with no pieces gives true.
    result = eq > 0 && SetResolved(props, piece.left(eq).trimmed(), piece.mid(eq + 1));
  }
  return result;
}

bool SetClassProp(const TPublishedProp& objectProp, const Tin_comp_string& entry, const QString& text) {
  // A negative index means the entry covers the whole object, as in "Name=Arial|Size=9". Pieces
  // that can't be set don't change the result.
  if (entry.prop_index() < 0) {
    SetPieces(objectProp.SubProps(), text);
    return true;
  }
  qsizetype eq = text.indexOf(QLatin1Char('='));
  if (eq > 0) return SetSubPropPathText(objectProp, text.left(eq), text.mid(eq + 1));
  // A text that is only a value takes its path from the original: with the original "Name=Arial",
  // the text "Courier" is written to Name. If neither has a path, the index picks the sub-property
  // in declaration order.
  eq = entry.original().indexOf(QLatin1Char('='));
  if (eq > 0) return SetSubPropPathText(objectProp, entry.original().left(eq), text);
  const std::vector<TPublishedProp> subs = objectProp.SubProps();
  const auto index = static_cast<size_t>(entry.prop_index());
  return index < subs.size() && TextToPropValue(subs[index], text);
}

}  // namespace

bool GetPropPathText(QObject* object, const QString& path, QString& text) {
  return object && GetResolved(PublishedProps(object), path, text);
}

bool SetPropPathText(QObject* object, const QString& path, const QString& text) {
  return object && SetResolved(PublishedProps(object), path, text);
}

bool IsPublishedPropPath(QObject* object, const QString& path) {
  bool wholeList = false;
  return object && Resolve(PublishedProps(object), path.split(QLatin1Char('.')), wholeList).has_value();
}

bool SetSubPropPathText(const TPublishedProp& objectProp, const QString& path, const QString& text) {
  return SetResolved(objectProp.SubProps(), path.trimmed(), text);
}

bool GetSubPropPathText(const TPublishedProp& objectProp, const QString& path, QString& text) {
  return GetResolved(objectProp.SubProps(), path.trimmed(), text);
}

bool GetPropListPathText(const std::vector<TPublishedProp>& props, const QString& path, QString& text) {
  return GetResolved(props, path.trimmed(), text);
}

bool SetCollectionProp(const TPublishedProp& collection, int index, const QString& text) {
  if (index < 0 || index >= collection.ItemCount()) return false;
  return SetPieces(collection.ItemProps(index), text);
}

bool ApplyText(Tin_comp_string& entry, const QString& text) {
  const std::optional<TPublishedProp> prop = FindPublishedProp(entry.source.data(), entry.prop_name());
  if (!prop) return false;
  if (prop->Kind != TPublishedKind::Class) return TextToPropValue(*prop, text);
  if (prop->Object == TPublishedObject::List) {
    if (entry.prop_index() < 0) return prop->Set(TextToList(text));
    // The line must already exist: with three lines, indexes 0 to 2 are written and 3 gives false.
    return entry.prop_index() < prop->Get().toStringList().size() && prop->SetLine(entry.prop_index(), text);
  }
  if (prop->Object == TPublishedObject::Collection) return SetCollectionProp(*prop, entry.prop_index(), text);
  return SetClassProp(*prop, entry, text);
}
