#include <gtest/gtest.h>

#include "apps/tuner/core/LanguagePropagation.h"
#include "platform/registry/Registry.h"

namespace {

using fenwix::platform::Registry;

QString LocaleFileOf(const QString& program) {
  Registry reg(fenwix::platform::HKEY_CURRENT_USER);
  if (!reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0\\") + program)) return QStringLiteral("<none>");
  return reg.ValueExists(QStringLiteral("locale_file")) ? reg.ReadString(QStringLiteral("locale_file"))
                                                        : QStringLiteral("<none>");
}

const QStringList kPrograms = {"Tarvex", "Manager", "Starter", "Eraser", "Scheduler"};

TEST(LanguagePropagation, EveryProgramGetsItsOwnTranslationFile) {
  UpdateApplicationsLanguage(QStringLiteral("Tuner_Deutsch.ini"));
  for (const QString& program : kPrograms) EXPECT_EQ(LocaleFileOf(program), program + "_Deutsch.ini");
  // Tuner's own choice is its localiser's business.
  EXPECT_EQ(LocaleFileOf("Tuner"), "<none>");

  Registry reg(fenwix::platform::HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0\\ShellIntegration")));
  const QStringList names = ShellMenuValueNames();
  const QStringList texts = ShellMenuTexts();
  ASSERT_EQ(names.size(), 8);
  ASSERT_EQ(texts.size(), 8);
  for (int i = 0; i < names.size(); ++i) EXPECT_EQ(reg.ReadString(names[i]), texts[i]) << names[i].toStdString();
  EXPECT_EQ(reg.ReadString("TessmarMenuUnHelp"), "Download Tessmar and do a perfect copy of this Audio CD");
}

TEST(LanguagePropagation, NamesWithoutThePrefixGoUnchangedAndNoFileWritesNothing) {
  // Nothing stored yet, whatever the tests before it wrote.
  for (const QString& program : kPrograms)
    Registry(fenwix::platform::HKEY_CURRENT_USER).DeleteKey(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0\\") + program);
  UpdateApplicationsLanguage(QString());
  for (const QString& program : kPrograms) EXPECT_EQ(LocaleFileOf(program), "<none>");
  UpdateApplicationsLanguage(QStringLiteral("tuner_Francais.ini"));
  for (const QString& program : kPrograms) EXPECT_EQ(LocaleFileOf(program), "tuner_Francais.ini");
  UpdateApplicationsLanguage(QStringLiteral("Tuner_Tuner_x.ini"));
  EXPECT_EQ(LocaleFileOf("Manager"), "Manager_Manager_x.ini");
}

}  // namespace
