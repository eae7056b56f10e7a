#pragma once
// The rules that decide which component properties are catalogued, and the
// component paths that name components in the catalogue ("FrmMain.LbSettings").

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/controls/PublishedProps.h"

enum TPropKind {
  PROP_ORDINAL,
  PROP_FLOAT,
  PROP_TEXT,
  PROP_STRINGS,           // a list, one entry per line
  PROP_STRINGS_ASSTRING,  // a list taken as one text
  PROP_FONT,
  PROP_CLASS,       // an object whose published sub-properties form the text
  PROP_COLLECTION,  // one entry per collection item
  PROP_SET,
};

// A sorted list of texts compared without regard to case; duplicates are ignored.
class TSortedNames {
 public:
  void Add(const QString& text);
  bool Contains(const QString& text) const;
  bool isEmpty() const { return items_.isEmpty(); }
  const QStringList& Items() const { return items_; }
  void Clear() { items_.clear(); }

 private:
  QStringList items_;
};

// The objectName of component preceded by those of its named owners, joined by ".".
QString ComponentPath(const QObject* component);

class Tsaved_props;

class Tsaved_prop {
 public:
  explicit Tsaved_prop(const Tsaved_props* owner = nullptr) : owner_(owner) {}

  QString name;
  TPropKind kind = PROP_ORDINAL;
  QString CheckName;  // a property that must hold CheckValue for the rule to apply
  int32_t CheckValue = 0;
  TSortedNames SubPropNames;  // PROP_CLASS, PROP_COLLECTION: the sub-properties forming the text; empty: all
  TSortedNames components;
  bool components_excluded = true;  // true: every component but those named

  bool Accept(QObject* component) const;
  std::vector<TPublishedKind> AllowedKinds() const;
  // The property's current value as one text.
  QString Get_original_value(QObject* component) const;
  // PROP_STRINGS: the lines of a list, or "name=value" per sub-property of another object.
  QStringList Get_original_list(QObject* component) const;
  // PROP_COLLECTION: the collection property of the component, else none.
  std::optional<TPublishedProp> get_collection(QObject* component) const;
  // One collection item as text, built like an object's value: "name=value" pieces
  // joined by "|" (SubPropNames, when set, choose them); empty outside the collection.
  QString Get_collection_Item_value(const TPublishedProp& collection, int index) const;
  // The catalogue key: component path, ".", name, and "." index when index >= 0.
  QString Get_original_SearchName(const QObject* component, int index) const;

 private:
  const Tsaved_props* owner_;
};

class Tsaved_props {
 public:
  Tsaved_props() = default;
  Tsaved_props(const Tsaved_props&) = delete;
  Tsaved_props& operator=(const Tsaved_props&) = delete;

  Tsaved_prop& Add();
  int Count() const { return static_cast<int>(items_.size()); }
  Tsaved_prop& Items(int index) const { return *items_.at(static_cast<size_t>(index)); }
  void Clear() { items_.clear(); }
  // The list every localiser starts with.
  void SetDefaults();

  TSortedNames excluded;  // component paths that no rule applies to

 private:
  std::vector<std::unique_ptr<Tsaved_prop>> items_;
};
