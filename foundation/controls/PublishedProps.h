#pragma once
// Published properties of components under the names the suite's forms use
// ("Caption", "Hint", "Text", "Items", "Lines", "Checked", "ItemIndex", "Position",
// "Value", "DateTime", "Font", "HTMLText", ...), mapped onto Qt widgets, plus every
// other Qt property (static or dynamic) of the object under its own name. Names are
// found without regard to case; a mapped name hides the Qt properties it stands for
// ("Caption" on a label hides "text"). Components are found by objectName.
//
// Values travel as QVariant: Integer int, Int64 qlonglong, Char QChar, Enumeration
// and Set int (booleans are the enumeration False/True), Float double (dates and
// times as TDateTime), String QString, Variant any, a list object QStringList, a
// font object QFont.

#include <QFont>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

enum class TPublishedKind { Integer, Char, Enumeration, Float, String, Set, Class, Int64, Variant };
// What a Class property holds.
enum class TPublishedObject { None, List, Font, Collection, Other };

class TPublishedProp {
 public:
  QString Name;  // as published
  TPublishedKind Kind = TPublishedKind::Variant;
  TPublishedObject Object = TPublishedObject::None;
  // Enumeration values or set members: identifier and value (a bit mask for sets).
  std::vector<std::pair<QString, int>> Members;

  QVariant Get() const { return Getter ? Getter() : QVariant(); }
  // False when the value was refused (wrong type, out of range, read-only).
  bool Set(const QVariant& value) const { return Setter && Setter(value); }

  // List objects: one line.
  bool SetLine(int index, const QString& text) const { return LineSetter && LineSetter(index, text); }
  // Whether a line carries data of its own beside its text.
  bool LineHasObject(int index) const { return LineObjectTest && LineObjectTest(index); }
  // Class objects: their published sub-properties in declaration order.
  std::vector<TPublishedProp> SubProps() const { return SubPropsOf ? SubPropsOf() : std::vector<TPublishedProp>{}; }
  // Collection objects: the number of items and the published properties of one item
  // (none for an index outside the collection).
  int ItemCount() const { return CountOf ? CountOf() : 0; }
  std::vector<TPublishedProp> ItemProps(int index) const {
    return ItemPropsOf && index >= 0 && index < ItemCount() ? ItemPropsOf(index) : std::vector<TPublishedProp>{};
  }

  // The identifier of an enumeration value; empty when none.
  QString IdentifierOf(int value) const;
  // The value of an identifier (case ignored).
  std::optional<int> ValueOf(const QString& identifier) const;

  // The accessors behind the calls above, filled by the adaptor.
  std::function<QVariant()> Getter;
  std::function<bool(const QVariant&)> Setter;
  std::function<bool(int, const QString&)> LineSetter;
  std::function<bool(int)> LineObjectTest;
  std::function<std::vector<TPublishedProp>()> SubPropsOf;
  std::function<int()> CountOf;
  std::function<std::vector<TPublishedProp>(int)> ItemPropsOf;
};

// Every published property of obj: the mapped ones first, then Qt's own.
std::vector<TPublishedProp> PublishedProps(QObject* obj);
std::optional<TPublishedProp> FindPublishedProp(QObject* obj, const QString& name);
// A sub-property of a Class property, by name (case ignored).
std::optional<TPublishedProp> FindSubProp(const TPublishedProp& prop, const QString& name);

// base and every object it owns (its QObject children, recursively), base first.
QList<QObject*> OwnedComponents(QObject* base);
// The first of OwnedComponents whose objectName equals name without regard to case.
QObject* FindComponent(QObject* base, const QString& name);
// A list box (one selected line), as opposed to a combo box or a memo.
bool IsListBox(const QObject* obj);
// A combo box, whose shown text follows its lines (see SetLine of "Items").
bool IsComboBox(const QObject* obj);
