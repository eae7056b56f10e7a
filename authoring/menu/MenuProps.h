#pragma once
// The persisted form of the menu model: each class lists its published properties in
// order, as values kept as text or as owned sub-objects. The template file is written
// and read through these lists, and two trees are compared through them. A value with a
// default is not written while it holds it; one without is always written.

#include <QString>
#include <functional>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

#include "authoring/menu/MenuEnums.h"
#include "media/model/ModelCollection.h"

class TTypeSettingList;

struct TMenuProp {
  QString Name;
  // Value properties.
  std::function<QString(const TPersistent&)> Get;
  // False when the text is not a value of the property's type.
  std::function<bool(TPersistent&, const QString&)> Set;
  std::optional<QString> Default;
  // Owned sub-objects: a collection, a published object, or a text-style list.
  std::function<TPersistent*(const TPersistent&)> Object;
  std::function<TTypeSettingList*(const TPersistent&)> Styles;

  bool IsValue() const { return static_cast<bool>(Get); }
  bool IsDefault(const TPersistent& obj) const { return Default && Get(obj) == *Default; }
};
using TMenuProps = std::vector<TMenuProp>;

// Implemented by every class of the model that has published properties.
class IPublished {
 public:
  virtual const TMenuProps& PublishedProps() const = 0;

 protected:
  ~IPublished() = default;
};

// Text forms of the value types. Floats keep nine digits, so a Single reads back equal.
template <class V, class = void>
struct TPropText;
template <>
struct TPropText<QString> {
  static QString ToText(const QString& v) { return v; }
  static std::optional<QString> FromText(const QString& t) { return t; }
};
template <>
struct TPropText<bool> {
  static QString ToText(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }
  static std::optional<bool> FromText(const QString& t);
};
template <>
struct TPropText<float> {
  static QString ToText(float v) { return QString::number(v, 'g', 9); }
  static std::optional<float> FromText(const QString& t);
};
template <class V>
struct TPropText<V, std::enable_if_t<std::is_integral_v<V> && !std::is_same_v<V, bool>>> {
  static QString ToText(V v) { return QString::number(v); }
  static std::optional<V> FromText(const QString& t) {
    bool ok = false;
    if constexpr (std::is_signed_v<V>) {
      const qlonglong n = t.trimmed().toLongLong(&ok);
      if (!ok || n < std::numeric_limits<V>::min() || n > std::numeric_limits<V>::max()) return std::nullopt;
      return static_cast<V>(n);
    } else {
      const qulonglong n = t.trimmed().toULongLong(&ok);
      if (!ok || n > std::numeric_limits<V>::max()) return std::nullopt;
      return static_cast<V>(n);
    }
  }
};
template <class V>
struct TPropText<V, std::enable_if_t<std::is_enum_v<V>>> {
  static QString ToText(V v) { return EnumName(v); }
  static std::optional<V> FromText(const QString& t) { return EnumOfName<V>(t.trimmed()); }
};

// A value property read and written through the class's accessors.
template <class C, class G, class S>
TMenuProp PublishedValue(const char* name, G get, S set) {
  using V = std::decay_t<std::invoke_result_t<G, const C&>>;
  TMenuProp p;
  p.Name = QString::fromLatin1(name);
  p.Get = [get](const TPersistent& o) { return TPropText<V>::ToText(std::invoke(get, static_cast<const C&>(o))); };
  p.Set = [set](TPersistent& o, const QString& text) {
    const std::optional<V> v = TPropText<V>::FromText(text);
    if (v) std::invoke(set, static_cast<C&>(o), *v);
    return v.has_value();
  };
  return p;
}
template <class C, class G, class S, class V>
TMenuProp PublishedValue(const char* name, G get, S set, V def) {
  TMenuProp p = PublishedValue<C>(name, get, set);
  using T = std::decay_t<std::invoke_result_t<G, const C&>>;
  p.Default = TPropText<T>::ToText(static_cast<T>(def));
  return p;
}
// An owned sub-object.
template <class C, class A>
TMenuProp PublishedObject(const char* name, A access) {
  TMenuProp p;
  p.Name = QString::fromLatin1(name);
  p.Object = [access](const TPersistent& o) -> TPersistent* {
    return &std::invoke(access, const_cast<C&>(static_cast<const C&>(o)));
  };
  return p;
}

// True when both trees hold the same published values, item by item.
bool PublishedEqual(const TPersistent& a, const TPersistent& b);
// Equal text styles: every published value of every style.
bool StylesEqual(const TTypeSettingList& a, const TTypeSettingList& b);
