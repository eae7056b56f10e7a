#include "foundation/controls/PublishedProps.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>
#include <cmath>
#include <cstdlib>

#include "foundation/controls/CollectionProps.h"
#include "foundation/controls/PropMakers.h"
#include "foundation/system/DateTime.h"

QString TPublishedProp::IdentifierOf(int value) const {
  for (const auto& [name, v] : Members) {
    if (v == value) return name;
  }
  return {};
}

std::optional<int> TPublishedProp::ValueOf(const QString& identifier) const {
  for (const auto& [name, v] : Members) {
    if (name.compare(identifier, Qt::CaseInsensitive) == 0) return v;
  }
  return std::nullopt;
}

namespace {

using Props = std::vector<TPublishedProp>;
const std::vector<std::pair<QString, int>> kBoolMembers{{QStringLiteral("False"), 0}, {QStringLiteral("True"), 1}};

}  // namespace

TPublishedProp Make(const QString& name, TPublishedKind kind, std::function<QVariant()> get,
                    std::function<bool(const QVariant&)> set) {
  TPublishedProp p;
  p.Name = name;
  p.Kind = kind;
  p.Getter = std::move(get);
  p.Setter = std::move(set);
  return p;
}

TPublishedProp MakeString(const QString& name, std::function<QString()> get, std::function<void(const QString&)> set) {
  return Make(
      name, TPublishedKind::String, [get = std::move(get)] { return QVariant(get()); },
      [set = std::move(set)](const QVariant& v) {
        if (!v.canConvert<QString>()) return false;
        set(v.toString());
        return true;
      });
}

TPublishedProp MakeInt(const QString& name, std::function<int()> get, std::function<bool(int)> set) {
  return Make(
      name, TPublishedKind::Integer, [get = std::move(get)] { return QVariant(get()); },
      [set = std::move(set)](const QVariant& v) {
        bool ok = false;
        const int value = v.toInt(&ok);
        return ok && set(value);
      });
}

TPublishedProp MakeBool(const QString& name, std::function<bool()> get, std::function<void(bool)> set) {
  TPublishedProp p = Make(
      name, TPublishedKind::Enumeration, [get = std::move(get)] { return QVariant(get() ? 1 : 0); },
      [set = std::move(set)](const QVariant& v) {
        bool ok = false;
        const int value = v.toInt(&ok);
        if (!ok || value < 0 || value > 1) return false;
        set(value == 1);
        return true;
      });
  p.Members = kBoolMembers;
  return p;
}

TPublishedProp MakeFloat(const QString& name, std::function<double()> get, std::function<bool(double)> set) {
  return Make(
      name, TPublishedKind::Float, [get = std::move(get)] { return QVariant(get()); },
      [set = std::move(set)](const QVariant& v) {
        bool ok = false;
        const double value = v.toDouble(&ok);
        return ok && std::isfinite(value) && set(value);
      });
}

namespace {

TPublishedProp MakeList(const QString& name, std::function<QStringList()> get,
                        std::function<void(const QStringList&)> set, std::function<bool(int, const QString&)> setLine,
                        std::function<bool(int)> hasObject = {}) {
  TPublishedProp p = Make(
      name, TPublishedKind::Class, [get = std::move(get)] { return QVariant(get()); },
      [set = std::move(set)](const QVariant& v) {
        if (!v.canConvert<QStringList>()) return false;
        set(v.toStringList());
        return true;
      });
  p.Object = TPublishedObject::List;
  p.LineSetter = std::move(setLine);
  p.LineObjectTest = std::move(hasObject);
  return p;
}

// A font change through a copy of the widget's font.
void ChangeFont(QWidget* w, const std::function<void(QFont&)>& change) {
  QFont f = w->font();
  change(f);
  w->setFont(f);
}

// Font heights are given in pixels at 96 dots per inch, negative for the character
// height without internal leading, as the forms were designed.
constexpr int kDesignDpi = 96;
// A system colour (the text colour of windows), as the forms store it.
constexpr int kClWindowText = -16777208;

TPublishedProp FontEnum(const QString& name, std::vector<std::pair<QString, int>> members, std::function<int()> get,
                        std::function<void(int)> set) {
  TPublishedProp p = Make(
      name, TPublishedKind::Enumeration, [get = std::move(get)] { return QVariant(get()); },
      [set = std::move(set), count = static_cast<int>(members.size())](const QVariant& v) {
        bool ok = false;
        const int value = v.toInt(&ok);
        if (!ok || value < 0 || value >= count) return false;
        set(value);
        return true;
      });
  p.Members = std::move(members);
  return p;
}

// The font's colour as the forms give it: a BGR value, or the window text colour.
TPublishedProp FontColorProp(QWidget* w) {
  return MakeInt(
      QStringLiteral("Color"),
      [w] {
        if (!w->palette().isBrushSet(QPalette::Active, QPalette::WindowText)) return kClWindowText;
        const QColor c = w->palette().color(QPalette::WindowText);
        return c.red() | (c.green() << 8) | (c.blue() << 16);
      },
      [w](int v) {
        QPalette palette = w->palette();
        if (v < 0) {
          palette.setColor(QPalette::WindowText, QApplication::palette(w).color(QPalette::WindowText));
          palette.setColor(QPalette::Text, QApplication::palette(w).color(QPalette::Text));
        } else if (v <= 0xFFFFFF) {
          const QColor c(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
          palette.setColor(QPalette::WindowText, c);
          palette.setColor(QPalette::Text, c);
        } else {
          return false;
        }
        w->setPalette(palette);
        return true;
      });
}

// The font's style as a set: bold 1, italic 2, underline 4, strike-out 8.
TPublishedProp FontStyleProp(QWidget* w) {
  TPublishedProp style = Make(
      QStringLiteral("Style"), TPublishedKind::Set,
      [w] {
        const QFont& f = w->font();
        return QVariant((f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0) | (f.strikeOut() ? 8 : 0));
      },
      [w](const QVariant& v) {
        bool ok = false;
        const int bits = v.toInt(&ok);
        if (!ok || bits < 0 || bits > 15) return false;
        ChangeFont(w, [bits](QFont& f) {
          f.setBold(bits & 1);
          f.setItalic(bits & 2);
          f.setUnderline(bits & 4);
          f.setStrikeOut(bits & 8);
        });
        return true;
      });
  style.Members = {{QStringLiteral("fsBold"), 1},
                   {QStringLiteral("fsItalic"), 2},
                   {QStringLiteral("fsUnderline"), 4},
                   {QStringLiteral("fsStrikeOut"), 8}};
  return style;
}

// The font's published sub-properties in their designed order: Charset, Color,
// Height, Name, Orientation, Pitch, Size (points), Style (a set), Quality. Qt fonts
// have no character set and no orientation: those read as the defaults (1, 0) and
// accept any value of their range.
Props FontSubProps(QWidget* w) {
  Props subs;
  subs.push_back(MakeInt(
      QStringLiteral("Charset"), [] { return 1; }, [](int v) { return v >= 0 && v <= 255; }));
  subs.push_back(FontColorProp(w));
  subs.push_back(MakeInt(
      QStringLiteral("Height"),
      [w] { return -static_cast<int>(std::lround(w->font().pointSizeF() * kDesignDpi / 72)); },
      [w](int v) {
        if (v == 0) return false;
        ChangeFont(w,
                   [v](QFont& f) { f.setPointSize(static_cast<int>(std::lround(std::abs(v) * 72.0 / kDesignDpi))); });
        return true;
      }));
  subs.push_back(MakeString(
      QStringLiteral("Name"), [w] { return w->font().family(); },
      [w](const QString& family) { ChangeFont(w, [&](QFont& f) { f.setFamily(family); }); }));
  subs.push_back(MakeInt(
      QStringLiteral("Orientation"), [] { return 0; }, [](int v) { return v > -3600 && v < 3600; }));
  subs.push_back(FontEnum(
      QStringLiteral("Pitch"),
      {{QStringLiteral("fpDefault"), 0}, {QStringLiteral("fpVariable"), 1}, {QStringLiteral("fpFixed"), 2}},
      [w] { return w->font().fixedPitch() ? 2 : 0; },
      [w](int v) { ChangeFont(w, [v](QFont& f) { f.setFixedPitch(v == 2); }); }));
  subs.push_back(MakeInt(
      QStringLiteral("Size"), [w] { return w->font().pointSize(); },
      [w](int size) {
        if (size <= 0) return false;
        ChangeFont(w, [size](QFont& f) { f.setPointSize(size); });
        return true;
      }));
  subs.push_back(FontStyleProp(w));
  // Qt knows only whether text is smoothed: the other qualities read as the default.
  subs.push_back(FontEnum(
      QStringLiteral("Quality"),
      {{QStringLiteral("fqDefault"), 0},
       {QStringLiteral("fqDraft"), 1},
       {QStringLiteral("fqProof"), 2},
       {QStringLiteral("fqNonAntialiased"), 3},
       {QStringLiteral("fqAntialiased"), 4},
       {QStringLiteral("fqClearType"), 5},
       {QStringLiteral("fqClearTypeNatural"), 6}},
      [w] {
        const QFont::StyleStrategy s = w->font().styleStrategy();
        return (s & QFont::NoAntialias) ? 3 : (s & QFont::PreferAntialias) ? 4 : 0;
      },
      [w](int v) {
        ChangeFont(w, [v](QFont& f) {
          f.setStyleStrategy(v == 3 ? QFont::NoAntialias : v >= 4 ? QFont::PreferAntialias : QFont::PreferDefault);
        });
      }));
  return subs;
}

TPublishedProp FontProp(QWidget* w) {
  TPublishedProp p = Make(
      QStringLiteral("Font"), TPublishedKind::Class, [w] { return QVariant(w->font()); },
      [w](const QVariant& v) {
        if (!v.canConvert<QFont>()) return false;
        w->setFont(v.value<QFont>());
        return true;
      });
  p.Object = TPublishedObject::Font;
  p.SubPropsOf = [w] { return FontSubProps(w); };
  return p;
}

QStringList SplitLines(const QString& text) { return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n')); }

void AddComboProps(QComboBox* c, Props& props) {
  props.push_back(MakeString(
      QStringLiteral("Text"), [c] { return c->currentText(); },
      [c](const QString& t) {
        if (c->isEditable()) {
          c->setEditText(t);
        } else {
          c->setCurrentIndex(c->findText(t, Qt::MatchExactly));
        }
      }));
  auto items = [c] {
    QStringList lines;
    for (int i = 0; i < c->count(); ++i) lines << c->itemText(i);
    return lines;
  };
  props.push_back(MakeList(
      QStringLiteral("Items"), items,
      [c](const QStringList& lines) {
        const int current = c->currentIndex();
        const QString shown = c->currentText();
        c->clear();
        c->addItems(lines);
        c->setCurrentIndex(current < lines.size() ? current : -1);
        if (c->isEditable()) c->setEditText(shown);
      },
      [c](int index, const QString& text) {
        if (index < 0 || index >= c->count()) return false;
        const QString oldLine = c->itemText(index);
        const QString shown = c->currentText();
        const int current = c->currentIndex();
        c->setItemText(index, text);
        if (!c->isEditable()) {
          if (current == index) c->setCurrentIndex(index);
        } else if (shown == oldLine) {
          c->setCurrentIndex(index);
          c->setEditText(text);
        } else {
          c->setEditText(shown);
        }
        return true;
      },
      [c](int index) { return index >= 0 && index < c->count() && c->itemData(index).isValid(); }));
  props.push_back(MakeInt(
      QStringLiteral("ItemIndex"), [c] { return c->currentIndex(); },
      [c](int i) {
        if (i < -1 || i >= c->count()) return false;
        c->setCurrentIndex(i);
        return true;
      }));
  if (auto* f = qobject_cast<QFontComboBox*>(c)) {
    props.push_back(MakeString(
        QStringLiteral("FontName"), [f] { return f->currentFont().family(); },
        [f](const QString& family) { f->setCurrentFont(QFont(family)); }));
  }
}

void AddListBoxProps(QListWidget* l, Props& props) {
  props.push_back(MakeList(
      QStringLiteral("Items"),
      [l] {
        QStringList lines;
        for (int i = 0; i < l->count(); ++i) lines << l->item(i)->text();
        return lines;
      },
      [l](const QStringList& lines) {
        const int current = l->currentRow();
        l->clear();
        l->addItems(lines);
        l->setCurrentRow(current < lines.size() ? current : -1);
      },
      [l](int index, const QString& text) {
        if (index < 0 || index >= l->count()) return false;
        l->item(index)->setText(text);
        return true;
      },
      [l](int index) { return index >= 0 && index < l->count() && l->item(index)->data(Qt::UserRole).isValid(); }));
  props.push_back(MakeInt(
      QStringLiteral("ItemIndex"), [l] { return l->currentRow(); },
      [l](int i) {
        if (i < -1 || i >= l->count()) return false;
        l->setCurrentRow(i);
        if (i < 0) l->clearSelection();
        return true;
      }));
}

template <class Edit>
void AddMemoProps(Edit* e, Props& props) {
  props.push_back(MakeString(
      QStringLiteral("Text"), [e] { return e->toPlainText(); }, [e](const QString& t) { e->setPlainText(t); }));
  props.push_back(MakeList(
      QStringLiteral("Lines"), [e] { return SplitLines(e->toPlainText()); },
      [e](const QStringList& lines) { e->setPlainText(lines.join(QLatin1Char('\n'))); },
      [e](int index, const QString& text) {
        QStringList lines = SplitLines(e->toPlainText());
        if (index < 0 || index >= lines.size()) return false;
        lines[index] = text;
        e->setPlainText(lines.join(QLatin1Char('\n')));
        return true;
      }));
}

void AddDateTimeProps(QDateTimeEdit* d, Props& props) {
  props.push_back(MakeFloat(
      QStringLiteral("DateTime"), [d] { return QDateTimeToDateTime(d->dateTime()); },
      [d](double t) {
        d->setDateTime(DateTimeToQDateTime(t));
        return true;
      }));
  props.push_back(MakeFloat(
      QStringLiteral("Date"), [d] { return std::floor(QDateTimeToDateTime(QDateTime(d->date(), QTime(0, 0)))); },
      [d](double t) {
        d->setDate(DateTimeToQDateTime(t).date());
        return true;
      }));
  props.push_back(MakeFloat(
      QStringLiteral("Time"),
      [d] {
        const double t = QDateTimeToDateTime(QDateTime(QDate(1899, 12, 30), d->time()));
        return t - std::floor(t);
      },
      [d](double t) {
        d->setTime(DateTimeToQDateTime(t).time());
        return true;
      }));
}

// The tab of a page of a tab widget, when w is one.
QTabWidget* TabOfPage(QWidget* w) {
  auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
  return stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

void AddCaption(QWidget* w, Props& props) {
  const QString caption = QStringLiteral("Caption");
  if (auto* label = qobject_cast<QLabel*>(w)) {
    if (label->textFormat() == Qt::RichText) {
      props.push_back(MakeList(
          QStringLiteral("HTMLText"), [label] { return SplitLines(label->text()); },
          [label](const QStringList& lines) { label->setText(lines.join(QLatin1Char('\n'))); },
          [label](int index, const QString& text) {
            QStringList lines = SplitLines(label->text());
            if (index < 0 || index >= lines.size()) return false;
            lines[index] = text;
            label->setText(lines.join(QLatin1Char('\n')));
            return true;
          }));
    } else {
      props.push_back(MakeString(
          caption, [label] { return label->text(); }, [label](const QString& t) { label->setText(t); }));
    }
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    props.push_back(MakeString(
        caption, [button] { return button->text(); }, [button](const QString& t) { button->setText(t); }));
  } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
    props.push_back(MakeString(
        caption, [group] { return group->title(); }, [group](const QString& t) { group->setTitle(t); }));
  } else if (auto* menu = qobject_cast<QMenu*>(w)) {
    props.push_back(MakeString(
        caption, [menu] { return menu->title(); }, [menu](const QString& t) { menu->setTitle(t); }));
  } else if (QTabWidget* tabs = TabOfPage(w)) {
    props.push_back(MakeString(
        caption, [tabs, w] { return tabs->tabText(tabs->indexOf(w)); },
        [tabs, w](const QString& t) { tabs->setTabText(tabs->indexOf(w), t); }));
  } else if (w->isWindow()) {
    props.push_back(MakeString(
        caption, [w] { return w->windowTitle(); }, [w](const QString& t) { w->setWindowTitle(t); }));
  }
}

void AddWidgetProps(QWidget* w, Props& props) {
  AddCaption(w, props);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    props.push_back(MakeString(
        QStringLiteral("Text"), [edit] { return edit->text(); }, [edit](const QString& t) { edit->setText(t); }));
    props.push_back(MakeString(
        QStringLiteral("EmptyText"), [edit] { return edit->placeholderText(); },
        [edit](const QString& t) { edit->setPlaceholderText(t); }));
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    AddComboProps(combo, props);
  } else if (auto* list = qobject_cast<QListWidget*>(w)) {
    AddListBoxProps(list, props);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
    AddMemoProps(plain, props);
  } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
    AddMemoProps(rich, props);
  } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
    props.push_back(MakeInt(
        QStringLiteral("Value"), [spin] { return spin->value(); },
        [spin](int v) {
          spin->setValue(v);
          return true;
        }));
  } else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w)) {
    props.push_back(MakeFloat(
        QStringLiteral("Value"), [dspin] { return dspin->value(); },
        [dspin](double v) {
          dspin->setValue(v);
          return true;
        }));
  } else if (auto* slider = qobject_cast<QAbstractSlider*>(w)) {
    props.push_back(MakeInt(
        QStringLiteral("Position"), [slider] { return slider->value(); },
        [slider](int v) {
          slider->setValue(v);
          return true;
        }));
  } else if (auto* bar = qobject_cast<QProgressBar*>(w)) {
    props.push_back(MakeInt(
        QStringLiteral("Position"), [bar] { return bar->value(); },
        [bar](int v) {
          bar->setValue(v);
          return true;
        }));
  } else if (auto* dt = qobject_cast<QDateTimeEdit*>(w)) {
    AddDateTimeProps(dt, props);
  }
  if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isCheckable()) {
    props.push_back(MakeBool(
        QStringLiteral("Checked"), [button] { return button->isChecked(); },
        [button](bool on) { button->setChecked(on); }));
  }
  props.push_back(MakeString(
      QStringLiteral("Hint"), [w] { return w->toolTip(); }, [w](const QString& t) { w->setToolTip(t); }));
  AddCollectionProps(w, props);
  props.push_back(FontProp(w));
  props.push_back(MakeBool(
      QStringLiteral("ParentFont"), [w] { return !w->testAttribute(Qt::WA_SetFont); },
      [w](bool parent) {
        // An empty font resolves nothing, which hands the widget back to its parent's font.
        w->setFont(parent ? QFont() : w->font());
        if (!parent) w->setAttribute(Qt::WA_SetFont, true);
      }));
}

void AddActionProps(QAction* a, Props& props) {
  props.push_back(MakeString(
      QStringLiteral("Caption"), [a] { return a->text(); }, [a](const QString& t) { a->setText(t); }));
  props.push_back(MakeString(
      QStringLiteral("Hint"), [a] { return a->toolTip(); }, [a](const QString& t) { a->setToolTip(t); }));
  if (a->isCheckable()) {
    props.push_back(MakeBool(
        QStringLiteral("Checked"), [a] { return a->isChecked(); }, [a](bool on) { a->setChecked(on); }));
  }
}

// The Qt property names that a mapped name stands for, hidden from the generic list.
const QStringList& CoveredQtNames() {
  static const QStringList names{
      QStringLiteral("text"),       QStringLiteral("title"),       QStringLiteral("windowTitle"),
      QStringLiteral("toolTip"),    QStringLiteral("checked"),     QStringLiteral("currentIndex"),
      QStringLiteral("currentRow"), QStringLiteral("currentText"), QStringLiteral("plainText"),
      QStringLiteral("value"),      QStringLiteral("font"),        QStringLiteral("dateTime"),
      QStringLiteral("date"),       QStringLiteral("time"),        QStringLiteral("placeholderText"),
      QStringLiteral("currentFont")};
  return names;
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool HasName(const Props& props, const QString& name) {
  for (const TPublishedProp& p : props) {
    if (SameName(p.Name, name)) return true;
  }
  return false;
}

TPublishedKind KindOfType(int typeId) {
  switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar: return TPublishedKind::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return TPublishedKind::Int64;
    case QMetaType::Bool: return TPublishedKind::Enumeration;
    case QMetaType::Double:
    case QMetaType::Float: return TPublishedKind::Float;
    case QMetaType::QString: return TPublishedKind::String;
    case QMetaType::QChar: return TPublishedKind::Char;
    case QMetaType::QStringList:
    case QMetaType::QFont: return TPublishedKind::Class;
    default: return TPublishedKind::Variant;
  }
}

// One Qt property (static or dynamic) of obj by its Qt name.
TPublishedProp QtProp(QObject* obj, const QString& name, int typeId, const QMetaProperty* meta) {
  const QByteArray key = name.toLatin1();
  TPublishedProp p;
  p.Name = name;
  p.Kind = KindOfType(typeId);
  if (typeId == QMetaType::Bool) p.Members = kBoolMembers;
  if (typeId == QMetaType::QStringList) p.Object = TPublishedObject::List;
  if (typeId == QMetaType::QFont) p.Object = TPublishedObject::Font;
  if (meta && meta->isEnumType()) {
    const QMetaEnum e = meta->enumerator();
    p.Kind = e.isFlag() ? TPublishedKind::Set : TPublishedKind::Enumeration;
    for (int i = 0; i < e.keyCount(); ++i) p.Members.emplace_back(QString::fromLatin1(e.key(i)), e.value(i));
  }
  const bool writable = !meta || meta->isWritable();
  p.Getter = [obj, key, typeId, meta = meta ? std::optional<QMetaProperty>(*meta) : std::nullopt] {
    QVariant v = obj->property(key.constData());
    if (meta && meta->isEnumType()) return QVariant(v.toInt());
    if (typeId == QMetaType::Bool) return QVariant(v.toBool() ? 1 : 0);
    return v;
  };
  const bool dynamic = meta == nullptr;
  p.Setter = [obj, key, typeId, writable, dynamic, isEnum = meta && meta->isEnumType()](const QVariant& value) {
    if (!writable) return false;
    QVariant v = value;
    if (typeId == QMetaType::Bool) {
      bool ok = false;
      const int n = value.toInt(&ok);
      if (!ok || n < 0 || n > 1) return false;
      v = QVariant(n == 1);
    } else if (!isEnum && typeId != QMetaType::UnknownType && !v.convert(QMetaType(typeId))) {
      return false;
    }
    // Setting a dynamic property answers false even when it was set.
    return obj->setProperty(key.constData(), v) || dynamic;
  };
  return p;
}

void AddQtProps(QObject* obj, Props& props) {
  const QMetaObject* mo = obj->metaObject();
  for (int i = 0; i < mo->propertyCount(); ++i) {
    const QMetaProperty meta = mo->property(i);
    const QString name = QString::fromLatin1(meta.name());
    if (CoveredQtNames().contains(name) || HasName(props, name)) continue;
    props.push_back(QtProp(obj, name, meta.metaType().id(), &meta));
  }
  for (const QByteArray& dyn : obj->dynamicPropertyNames()) {
    const QString name = QString::fromLatin1(dyn);
    if (name.startsWith(QLatin1String("_q_")) || HasName(props, name)) continue;
    props.push_back(QtProp(obj, name, obj->property(dyn.constData()).metaType().id(), nullptr));
  }
}

}  // namespace

std::vector<TPublishedProp> PublishedProps(QObject* obj) {
  Props props;
  if (!obj) return props;
  if (auto* w = qobject_cast<QWidget*>(obj)) AddWidgetProps(w, props);
  if (auto* a = qobject_cast<QAction*>(obj)) AddActionProps(a, props);
  AddQtProps(obj, props);
  return props;
}

std::optional<TPublishedProp> FindPublishedProp(QObject* obj, const QString& name) {
  for (TPublishedProp& p : PublishedProps(obj)) {
    if (SameName(p.Name, name)) return std::move(p);
  }
  return std::nullopt;
}

std::optional<TPublishedProp> FindSubProp(const TPublishedProp& prop, const QString& name) {
  for (TPublishedProp& p : prop.SubProps()) {
    if (SameName(p.Name, name)) return std::move(p);
  }
  return std::nullopt;
}

QList<QObject*> OwnedComponents(QObject* base) {
  QList<QObject*> all;
  if (!base) return all;
  all << base;
  all << base->findChildren<QObject*>(QString(), Qt::FindChildrenRecursively);
  return all;
}

QObject* FindComponent(QObject* base, const QString& name) {
  if (name.isEmpty()) return nullptr;
  for (QObject* obj : OwnedComponents(base)) {
    if (SameName(obj->objectName(), name)) return obj;
  }
  return nullptr;
}

bool IsListBox(const QObject* obj) { return qobject_cast<const QListWidget*>(obj) != nullptr; }

bool IsComboBox(const QObject* obj) { return qobject_cast<const QComboBox*>(obj) != nullptr; }
