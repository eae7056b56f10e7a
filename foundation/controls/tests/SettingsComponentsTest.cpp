#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QWidget>
#include <gtest/gtest.h>

#include "foundation/settings/QelSettings.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

class TTestSettings : public TQelSettings {
  Q_OBJECT
  Q_PROPERTY(bool Sg_Verify MEMBER Sg_Verify)
  Q_PROPERTY(QString Sg_Name MEMBER Sg_Name)
  Q_PROPERTY(QString Sg_Mode MEMBER Sg_Mode)
  Q_PROPERTY(TSpeed Sg_Speed MEMBER Sg_Speed)
  Q_PROPERTY(int Sg_Copies MEMBER Sg_Copies)
  Q_PROPERTY(qint64 Sg_Limit MEMBER Sg_Limit)
  Q_PROPERTY(float Sg_When MEMBER Sg_When)
  Q_PROPERTY(QString Sg_Unbound MEMBER Sg_Unbound)

 public:
  enum TSpeed { SPD_MAX, SPD_HALF, SPD_MIN };
  Q_ENUM(TSpeed)

  TTestSettings() : TQelSettings(QStringLiteral("\\Software\\Qel\\ComponentsTest")) { SetDefaults(); }
  void SetDefaults() override {
    Sg_Verify = false;
    Sg_Name.clear();
    Sg_Mode.clear();
    Sg_Speed = SPD_MAX;
    Sg_Copies = 1;
    Sg_Limit = 0;
    Sg_When = 0;
    Sg_Unbound = U("untouched");
  }

  bool Sg_Verify;
  QString Sg_Name;
  QString Sg_Mode;
  TSpeed Sg_Speed;
  int Sg_Copies;
  qint64 Sg_Limit;
  float Sg_When;
  QString Sg_Unbound;
};

namespace {

// A settings page: controls named like the settings, in any case.
struct SettingsPage {
  QWidget form;
  QCheckBox* verify = new QCheckBox(&form);
  QLineEdit* name = new QLineEdit(&form);
  QListWidget* mode = new QListWidget(&form);
  QComboBox* speed = new QComboBox(&form);
  QSpinBox* copies = new QSpinBox(&form);
  QLineEdit* limit = new QLineEdit(&form);
  QDateTimeEdit* when = new QDateTimeEdit(&form);
  SettingsPage() {
    verify->setObjectName(U("sg_verify"));
    name->setObjectName(U("SG_NAME"));
    mode->setObjectName(U("Sg_Mode"));
    mode->addItems({U("Fast"), U("Safe")});
    speed->setObjectName(U("Sg_Speed"));
    speed->addItems({U("Max"), U("Half"), U("Min")});
    copies->setObjectName(U("Sg_Copies"));
    copies->setRange(0, 99);
    limit->setObjectName(U("Sg_Limit"));
    when->setObjectName(U("Sg_When"));
  }
};

TEST(SettingsComponents, PutThenGetGivesTheSameValues) {
  TTestSettings s;
  s.Sg_Verify = true;
  s.Sg_Name = U("Disc \u00e9t\u00e9");
  s.Sg_Mode = U("Safe");
  s.Sg_Speed = TTestSettings::SPD_MIN;
  s.Sg_Copies = 7;
  s.Sg_Limit = 5000000000LL;
  s.Sg_When = 45000.5f;
  SettingsPage page;
  s.PutToComp(&page.form);
  EXPECT_TRUE(page.verify->isChecked());
  EXPECT_EQ(page.name->text(), s.Sg_Name);
  EXPECT_EQ(page.mode->currentRow(), 1);
  EXPECT_EQ(page.speed->currentIndex(), 2);
  EXPECT_EQ(page.copies->value(), 7);
  EXPECT_EQ(page.limit->text(), U("5000000000"));

  TTestSettings back;
  back.GetFromComp(&page.form);
  EXPECT_EQ(back.Sg_Verify, true);
  EXPECT_EQ(back.Sg_Name, s.Sg_Name);
  EXPECT_EQ(back.Sg_Mode, U("Safe"));
  EXPECT_EQ(back.Sg_Speed, TTestSettings::SPD_MIN);
  EXPECT_EQ(back.Sg_Copies, 7);
  EXPECT_EQ(back.Sg_Limit, 5000000000LL);
  EXPECT_FLOAT_EQ(back.Sg_When, 45000.5f);
  EXPECT_EQ(back.Sg_Unbound, U("untouched"));
}

TEST(SettingsComponents, EmptyOrUnknownTextSelectsNoListLine) {
  TTestSettings s;
  SettingsPage page;
  page.mode->setCurrentRow(0);
  s.Sg_Mode.clear();
  s.PutToComp(&page.form);
  EXPECT_EQ(page.mode->currentRow(), -1);
  TTestSettings back;
  back.Sg_Mode = U("stale");
  back.GetFromComp(&page.form);
  EXPECT_EQ(back.Sg_Mode, QString());

  s.Sg_Mode = U("Unknown");
  s.PutToComp(&page.form);
  EXPECT_EQ(page.mode->currentRow(), -1);
}

TEST(SettingsComponents, FormsOwnPropertyTakesTheValueThroughItsText) {
  TTestSettings s;
  s.Sg_Copies = 12;
  s.Sg_Verify = true;
  QWidget form;
  form.setProperty("Sg_Copies", QStringLiteral("0"));
  form.setProperty("Sg_Verify", false);
  s.PutToComp(&form);
  EXPECT_EQ(form.property("Sg_Copies").toString(), U("12"));
  EXPECT_TRUE(form.property("Sg_Verify").toBool());
  form.setProperty("Sg_Copies", QStringLiteral("13"));
  TTestSettings back;
  back.GetFromComp(&form);
  EXPECT_EQ(back.Sg_Copies, 13);
  EXPECT_TRUE(back.Sg_Verify);
}

}  // namespace

#include "SettingsComponentsTest.moc"
