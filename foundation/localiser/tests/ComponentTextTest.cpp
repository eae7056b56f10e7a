/*
 * Checks how widget texts are read out under property names such as Caption, Hint, Items and Font,
 * and how texts are written back under the same names. Rules held in a Tsaved_props decide whether
 * a component's property is taken, and build its key and its text. ApplyText goes the other way:
 * it takes an entry with a source widget and a key, and changes the widget. Keys are built from
 * object names, so the Panel and Containers fixtures name their widgets before a rule is asked.
 * Every test builds its own fixture and shares no widgets with the others.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>
#include <gtest/gtest.h>

#include "foundation/localiser/PropText.h"
#include "foundation/localiser/SavedProps.h"
#include "foundation/localiser/StoredString.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The form comes first because the member initialisers below pass its address as parent. The child
// widgets are freed by the form, as usual in Qt.
struct Panel {
  QWidget form;
  QLabel* label = new QLabel(U("Caption"), &form);
  QListWidget* list = new QListWidget(&form);
  QComboBox* combo = new QComboBox(&form);
  // Gets no object name in the constructor, so that a component without a usable path is at hand.
  QLabel* nameless = new QLabel(U("nameless"), &form);
  Tsaved_props props;
  Panel() {
    form.setObjectName(U("frm"));
    label->setObjectName(U("lb"));
    label->setToolTip(U("tip"));
    list->setObjectName(U("lst"));
    list->addItems({U("a"), U("b"), U("c"), U("d")});
    combo->setObjectName(U("cmb"));
    combo->addItems({U("one"), U("two")});
    props.SetDefaults();
  }
  // Finds the first rule with exactly this name. It throws when there is none, since it has no
  // rule to refer to, and gtest reports the exception as a failure of the running test.
  const Tsaved_prop& Rule(const char* name) const {
    for (int i = 0; i < props.Count(); ++i) {
      if (props.Items(i).name == U(name)) return props.Items(i);
    }
    throw std::logic_error(name);
  }
};

TEST(SavedProps, AcceptRules) {
  Panel p;
  EXPECT_TRUE(p.Rule("Hint").Accept(p.label));  // no ShowHint: the check is ignored
  // QLabel declares no ShowHint, so Qt stores it as a dynamic property of this one object.
  p.label->setProperty("ShowHint", false);
  EXPECT_FALSE(p.Rule("Hint").Accept(p.label));
  p.label->setProperty("ShowHint", true);
  EXPECT_TRUE(p.Rule("Hint").Accept(p.label));

  EXPECT_FALSE(p.Rule("Font").Accept(p.label));  // takes its parent's font
  // An explicit setFont, here with bold added, makes the font the label's own, and from then on
  // the rule takes it.
  QFont own = p.label->font();
  own.setBold(true);
  p.label->setFont(own);
  EXPECT_TRUE(p.Rule("Font").Accept(p.label));

  // The label does have a text, but without an object name no key can be made for it.
  EXPECT_FALSE(p.Rule("Caption").Accept(p.nameless));
  EXPECT_TRUE(p.Rule("Items").Accept(p.list));
  EXPECT_FALSE(p.Rule("Items").Accept(p.label));
  EXPECT_FALSE(p.Rule("Caption").Accept(p.list));

  // Written in another case than the real path frm.lb on purpose: exclusion ignores case.
  p.props.excluded.Add(U("FRM.lb"));
  EXPECT_FALSE(p.Rule("Caption").Accept(p.label));
  p.props.excluded.Clear();

  // With components_excluded false the components list names what is taken, so an empty list takes
  // nothing. With true the same list names what is left out, and frm.lb changes from accepted to
  // refused.
  Tsaved_prop& only = p.props.Add();
  only.name = U("Caption");
  only.kind = PROP_TEXT;
  only.components_excluded = false;
  EXPECT_FALSE(only.Accept(p.label));
  only.components.Add(U("frm.lb"));
  EXPECT_TRUE(only.Accept(p.label));
  only.components_excluded = true;
  EXPECT_FALSE(only.Accept(p.label));
}

TEST(SavedProps, PathsKeysAndValues) {
  Panel p;
  EXPECT_EQ(ComponentPath(p.label), U("frm.lb"));
  // Line indexes count from zero, so 3 is the fourth line, "d". An index of -1 leaves the number
  // out of the key, as the next check shows.
  EXPECT_EQ(p.Rule("Items").Get_original_SearchName(p.list, 3), U("frm.lst.Items.3"));
  EXPECT_EQ(p.Rule("Caption").Get_original_SearchName(p.label, -1), U("frm.lb.Caption"));
  // Each line is closed with CR LF, the last one too.
  EXPECT_EQ(p.Rule("Items").Get_original_value(p.list), U("a\r\nb\r\nc\r\nd\r\n"));
  EXPECT_EQ(p.Rule("Items").Get_original_list(p.list), (QStringList{U("a"), U("b"), U("c"), U("d")}));
  QFont tahoma(U("Tahoma"));
  tahoma.setPointSize(8);
  p.label->setFont(tahoma);
  EXPECT_EQ(p.Rule("Font").Get_original_value(p.label),
            U("Charset=1|Color=-16777208|Height=-11|Name=Tahoma|Orientation=0|Pitch=fpDefault|Size=8|Style=|Quality="
              "fqDefault"));
}

TEST(PropText, FontFieldsWriteBack) {
  Panel p;
  Tin_comp_string font;
  font.source = p.label;
  font.SetStringForSorting(U("frm.lb.Font"));
  // The colour number holds red in its low byte, so 255 becomes QColor(255, 0, 0). A negative
  // height is in pixels at 96 per inch: 16 * 72 / 96 gives the 12 points expected below.
  EXPECT_TRUE(ApplyText(font, U("Color=255|Height=-16|Pitch=fpFixed|Style=fsBold,fsItalic|Quality=fqNonAntialiased")));
  EXPECT_EQ(p.label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_EQ(p.label->font().pointSize(), 12);
  EXPECT_TRUE(p.label->font().fixedPitch());
  EXPECT_TRUE(p.label->font().bold() && p.label->font().italic());
  EXPECT_TRUE(p.label->font().styleStrategy() & QFont::NoAntialias);
  // Only the two ends of the text are compared, because the font name between them was not written
  // and depends on the system.
  const QString text = p.Rule("Font").Get_original_value(p.label);
  EXPECT_TRUE(text.contains(U("Color=255|Height=-16|"))) << text.toStdString();
  EXPECT_TRUE(text.endsWith(U("|Pitch=fpFixed|Size=12|Style=fsBold,fsItalic|Quality=fqNonAntialiased")))
      << text.toStdString();
  ApplyText(font, U("Pitch=fpWide"));  // no such pitch: the font keeps its own
  EXPECT_TRUE(p.label->font().fixedPitch());
}

// A form with the item containers whose columns, panels and items are collections.
struct Containers {
  QWidget form;
  QTreeWidget* tree = new QTreeWidget(&form);
  QTableWidget* table = new QTableWidget(1, 2, &form);
  QStatusBar* status = new QStatusBar(&form);
  QListWidget* list = new QListWidget(&form);
  Tsaved_props props;
  Containers() {
    form.setObjectName(U("frm"));
    tree->setObjectName(U("tv"));
    tree->setHeaderLabels({U("Name"), U("Size")});
    table->setObjectName(U("tbl"));
    table->setHorizontalHeaderItem(0, new QTableWidgetItem(U("File")));
    status->setObjectName(U("sb"));
    status->addWidget(new QLabel(U("Ready")));
    status->addPermanentWidget(new QLabel(U("0 files")));
    list->setObjectName(U("lst"));
    list->addItems({U("a"), U("b")});
    list->item(1)->setToolTip(U("second"));
    // SetDefaults is not called here, so the rules are looked up by position: 0 for Columns, 1 for
    // Panels, 2 for ItemsEx.
    for (const char* name : {"Columns", "Panels", "ItemsEx"}) {
      Tsaved_prop& rule = props.Add();
      rule.name = U(name);
      rule.kind = PROP_COLLECTION;
    }
  }
  const Tsaved_prop& Rule(int index) const { return props.Items(index); }
};

TEST(PropText, CollectionsOfColumnsPanelsAndItems) {
  Containers c;
  const Tsaved_prop& columns = c.Rule(0);
  EXPECT_TRUE(columns.Accept(c.tree));
  EXPECT_TRUE(columns.Accept(c.table));
  EXPECT_FALSE(columns.Accept(c.list));
  EXPECT_FALSE(columns.get_collection(c.list).has_value());

  const std::optional<TPublishedProp> treeColumns = columns.get_collection(c.tree);
  ASSERT_TRUE(treeColumns);
  ASSERT_EQ(treeColumns->ItemCount(), 2);
  // Only the start is compared, since the default column width depends on the platform and style.
  const QString sizeColumn = columns.Get_collection_Item_value(*treeColumns, 1);
  EXPECT_TRUE(sizeColumn.startsWith(U("Caption=Size|Width="))) << sizeColumn.toStdString();
  // The tree has columns 0 and 1. An index past the end gives an empty text, not a failure.
  EXPECT_EQ(columns.Get_collection_Item_value(*treeColumns, 2), QString());
  // SubPropNames narrows the text to the named parts, so Width is missing from the result. This
  // rule needs no name because the collection is handed to it ready-made.
  Tsaved_prop captionsOnly;
  captionsOnly.kind = PROP_COLLECTION;
  captionsOnly.SubPropNames.Add(U("Caption"));
  EXPECT_EQ(captionsOnly.Get_collection_Item_value(*treeColumns, 0), U("Caption=Name"));

  // The last number of a key is the item's index in the collection. "frm.tv.Columns.1" with
  // "Caption=Taille|Width=80" thus renames the tree's second column and sets its width in one
  // write.
  const struct {
    QObject* source;
    const char* key;
    const char* text;
  } writes[] = {
      {c.tree, "frm.tv.Columns.1", "Caption=Taille|Width=80"},
      {c.table, "frm.tbl.Columns.1", "Caption=Date"},  // a column without a header item yet
      {c.status, "frm.sb.Panels.1", "Text=0 fichier"},
      {c.list, "frm.lst.ItemsEx.1", "Caption=B|Hint=deuxième"},
  };
  for (const auto& w : writes) {
    Tin_comp_string entry;
    entry.source = w.source;
    entry.SetStringForSorting(U(w.key));
    EXPECT_TRUE(ApplyText(entry, U(w.text))) << w.key;
  }
  EXPECT_EQ(c.tree->headerItem()->text(1), U("Taille"));
  EXPECT_EQ(c.tree->columnWidth(1), 80);
  EXPECT_EQ(c.table->horizontalHeaderItem(1)->text(), U("Date"));
  // The neighbouring column must keep its text when only column 1 is written.
  EXPECT_EQ(c.table->horizontalHeaderItem(0)->text(), U("File"));
  // Labels come back in the order they were added, so 1 is the permanent "0 files" panel.
  EXPECT_EQ(c.status->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).at(1)->text(), U("0 fichier"));
  EXPECT_EQ(c.list->item(1)->text(), U("B"));
  EXPECT_EQ(c.list->item(1)->toolTip(), U("deuxième"));

  // Two columns end at index 1. Writing to index 2 must be refused and must not add a column.
  Tin_comp_string outside;
  outside.source = c.tree;
  outside.SetStringForSorting(U("frm.tv.Columns.2"));
  EXPECT_FALSE(ApplyText(outside, U("Caption=x")));
  EXPECT_EQ(c.tree->columnCount(), 2);
}

TEST(PropText, ValueTextRoundTripPerKind) {
  Panel p;
  QCheckBox check(&p.form);
  check.setObjectName(U("chk"));
  // Starting values of 5 and 1.5 give the dynamic properties an int and a double to be replaced.
  p.form.setProperty("Count", 5);
  p.form.setProperty("Ratio", 1.5);
  // Each text is written and must read back unchanged, including the outer spaces of "  spaced  ".
  // A dot in the name reaches into a part of the property, as in Font.Style.
  const struct {
    QObject* object;
    const char* prop;
    const char* text;
  } cases[] = {
      {&p.form, "Count", "42"},
      {&p.form, "Ratio", "12.5"},
      {&check, "Checked", "True"},
      {p.label, "Caption", "  spaced  "},
      {p.label, "Font.Style", "fsBold,fsItalic"},
      {p.label, "Font.Name", "Serif"},
      {p.list, "Items.Text", "x\r\ny\r\n"},
      {p.form.layoutDirection() == Qt::LeftToRight ? static_cast<QObject*>(&p.form) : nullptr, "layoutDirection",
       "RightToLeft"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(SetPropPathText(c.object, U(c.prop), U(c.text))) << c.prop;
    QString back;
    EXPECT_TRUE(GetPropPathText(c.object, U(c.prop), back)) << c.prop;
    EXPECT_EQ(back, U(c.text)) << c.prop;
  }
  // A non-number keeps the value and answers false.
  EXPECT_FALSE(TextToPropValue(&p.form, U("Count"), U("many")));
  EXPECT_EQ(p.form.property("Count").toInt(), 42);
  EXPECT_FALSE(TextToPropValue(&check, U("Checked"), U("maybe")));
  EXPECT_FALSE(IsPublishedPropPath(p.label, U("Font.Missing")));
  // Property paths are matched without regard to case.
  EXPECT_TRUE(IsPublishedPropPath(p.label, U("font.name")));
}

TEST(PropText, ApplyTextToLinesAndFonts) {
  Panel p;
  Tin_comp_string line;
  line.source = p.list;
  line.SetStringForSorting(U("frm.lst.Items.4"));
  EXPECT_FALSE(ApplyText(line, U("fifth")));  // a four-line list has no line 4
  EXPECT_EQ(p.list->count(), 4);
  // The same entry now points at the third line. Its source stays bound, so only the index has to
  // change.
  line.set_prop_index(2);
  EXPECT_TRUE(ApplyText(line, U("C")));
  EXPECT_EQ(p.list->item(2)->text(), U("C"));

  Tin_comp_string font;
  font.source = p.label;
  font.SetStringForSorting(U("frm.lb.Font"));
  // Taken before the write, to show that a text with only a Name leaves the size alone.
  const int size = p.label->font().pointSize();
  EXPECT_TRUE(ApplyText(font, U("Name=Monospace")));
  EXPECT_EQ(p.label->font().family(), U("Monospace"));
  EXPECT_EQ(p.label->font().pointSize(), size);

  Tin_comp_string combo;
  combo.source = p.combo;
  combo.SetStringForSorting(U("frm.cmb.Items.1"));
  // The entry to be translated is the selected one, so the write must keep the selection as well
  // as change the text.
  p.combo->setCurrentIndex(1);
  EXPECT_TRUE(ApplyText(combo, U("deux")));
  EXPECT_EQ(p.combo->currentText(), U("deux"));
  EXPECT_EQ(p.combo->currentIndex(), 1);

  // The key alone does not lead to a widget: without a source there is nothing to write to, and
  // the answer is false.
  Tin_comp_string unbound;
  unbound.SetStringForSorting(U("frm.gone.Caption"));
  EXPECT_FALSE(ApplyText(unbound, U("x")));
}

}  // namespace
