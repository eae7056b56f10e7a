#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QWidget>
#include <gtest/gtest.h>

#include "foundation/controls/PublishedProps.h"

namespace {

struct Form {
  QWidget form;
  QLabel* label = new QLabel(QStringLiteral("Hello"), &form);
  QCheckBox* check = new QCheckBox(QStringLiteral("Check"), &form);
  QComboBox* combo = new QComboBox(&form);
  QListWidget* list = new QListWidget(&form);
  Form() {
    form.setObjectName(QStringLiteral("frmMain"));
    label->setObjectName(QStringLiteral("lbHello"));
    check->setObjectName(QStringLiteral("cbCheck"));
    combo->setObjectName(QStringLiteral("cmbPick"));
    list->setObjectName(QStringLiteral("lbxLines"));
    combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
    list->addItems({QStringLiteral("a"), QStringLiteral("b")});
  }
};

TEST(PublishedProps, MappedNamesHideTheQtPropertiesTheyStandFor) {
  Form f;
  ASSERT_TRUE(FindPublishedProp(f.label, QStringLiteral("caption")));
  EXPECT_EQ(FindPublishedProp(f.label, QStringLiteral("Caption"))->Get().toString(), QStringLiteral("Hello"));
  // A label has no "Text": a rule for "Text" must not catalogue it a second time.
  EXPECT_FALSE(FindPublishedProp(f.label, QStringLiteral("Text")));
  EXPECT_FALSE(FindPublishedProp(f.combo, QStringLiteral("Caption")));
  EXPECT_TRUE(FindPublishedProp(f.check, QStringLiteral("Checked")));
  // Other Qt properties stay reachable under their own names.
  EXPECT_TRUE(FindPublishedProp(f.label, QStringLiteral("Enabled")));
}

TEST(PublishedProps, DynamicPropertiesArePublished) {
  Form f;
  f.label->setProperty("ShowHint", false);
  const auto showHint = FindPublishedProp(f.label, QStringLiteral("showhint"));
  ASSERT_TRUE(showHint);
  EXPECT_EQ(showHint->Kind, TPublishedKind::Enumeration);
  EXPECT_EQ(showHint->Get().toInt(), 0);
  EXPECT_TRUE(showHint->Set(1));
  EXPECT_TRUE(f.label->property("ShowHint").toBool());
}

TEST(PublishedProps, ComboLineKeepsShownTextInStep) {
  Form f;
  f.combo->setCurrentIndex(1);
  const auto items = FindPublishedProp(f.combo, QStringLiteral("Items"));
  ASSERT_TRUE(items);
  EXPECT_TRUE(items->SetLine(1, QStringLiteral("deux")));
  EXPECT_EQ(f.combo->currentText(), QStringLiteral("deux"));
  EXPECT_EQ(f.combo->currentIndex(), 1);
  EXPECT_FALSE(items->SetLine(2, QStringLiteral("x")));

  f.combo->setEditable(true);
  f.combo->setEditText(QStringLiteral("one"));
  EXPECT_TRUE(items->SetLine(0, QStringLiteral("un")));
  EXPECT_EQ(f.combo->currentText(), QStringLiteral("un"));
  EXPECT_EQ(f.combo->currentIndex(), 0);
}

TEST(PublishedProps, ParentFontFollowsWhetherTheWidgetHasItsOwnFont) {
  Form f;
  const auto parentFont = FindPublishedProp(f.label, QStringLiteral("ParentFont"));
  ASSERT_TRUE(parentFont);
  EXPECT_EQ(parentFont->Get().toInt(), 1);
  const auto font = FindPublishedProp(f.label, QStringLiteral("Font"));
  ASSERT_TRUE(FindSubProp(*font, QStringLiteral("name"))->Set(QStringLiteral("Serif")));
  EXPECT_EQ(parentFont->Get().toInt(), 0);
  EXPECT_TRUE(parentFont->Set(1));
  EXPECT_EQ(parentFont->Get().toInt(), 1);
}

TEST(PublishedProps, ComponentsAreFoundByNameWithoutRegardToCase) {
  Form f;
  EXPECT_EQ(FindComponent(&f.form, QStringLiteral("LBXLINES")), f.list);
  EXPECT_EQ(FindComponent(&f.form, QStringLiteral("frmmain")), &f.form);
  EXPECT_EQ(FindComponent(&f.form, QStringLiteral("missing")), nullptr);
  EXPECT_TRUE(IsListBox(f.list));
  EXPECT_FALSE(IsListBox(f.combo));
}

}  // namespace
