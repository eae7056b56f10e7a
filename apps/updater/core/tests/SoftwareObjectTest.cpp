/*
 * Checks how TSoftwareObject works with the registry: poll period, due checks, usage report
 * address and choice of the checked file. The last test also covers UsableSiteAddress. Settings
 * are written through ProductKey, the object is called, and its results and stored values are
 * compared. Time comes from a function given to the object, so days pass without waiting.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QUrlQuery>

#include "apps/updater/core/SoftwareObject.h"
#include "apps/updater/core/UpdateServers.h"
#include "platform/registry/Registry.h"
#include "apps/updater/core/tests/UpdaterTestProduct.h"
#include "tests/support/TestEnvironment.h"

namespace {

using updater_test::ProductKey;
using updater_test::TestProduct;

using fenwix::platform::HKEY_CURRENT_USER;
using fenwix::platform::Registry;

// The default content "abc" fixes the checksum that the report test expects, 352441C2.
QString ProgramFile(const char* bytes = "abc") {
  const auto dir = fenwix::test::MakeTempDir("prog");
  fenwix::test::WriteFile(dir / "Manager", bytes);
  return QString::fromStdString((dir / "Manager").string());
}

TEST(SoftwareObject, PollPeriodTable) {
  // Stored periods are rounded up to 0, 7 or 30 days: 3 becomes 7, while 8 and 400 become 30. A
  // negative value leaves the period as it was, so -1 keeps 30 and -5 keeps 0. An empty entry
  // stands for a missing value.
  const struct {
    std::optional<int> stored;
    uint8_t before, after;
  } cases[] = {{0, 7, 0}, {3, 0, 7}, {7, 0, 7}, {8, 7, 30}, {400, 7, 30}, {-1, 30, 30}, {-5, 0, 0}, {{}, 30, 7}};
  for (const auto& c : cases) {
    Registry reg = ProductKey();
    TSoftwareObject software(TestProduct(), ProgramFile());
    // Gives the object a known period first, to tell a period that was read from one that was left
    // alone.
    software.WritePollPeriod(c.before);
    if (c.stored) {
      reg.WriteInteger(QStringLiteral("Gen_PollPeriodDays"), *c.stored);
    } else {
      reg.DeleteValue(QStringLiteral("Gen_PollPeriodDays"));
    }
    // Rounding stays in the object: a stored 3 is used as 7 but must still be 3 in the registry
    // afterwards.
    software.ReadPollPeriod();
    EXPECT_EQ(software.PollPeriod(), c.after) << c.stored.value_or(999);
    // A missing value is written as a week.
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Gen_PollPeriodDays")), c.stored.value_or(7));
  }
}

TEST(SoftwareObject, CheckDueFollowsThePeriodInWholeDays) {
  TSoftwareObject software(TestProduct(), ProgramFile());
  TDateTime now = EncodeDateTime(2026, 12, 1, 12, 0, 0);
  // The lambda holds now by reference, so adding to now moves the object's clock. One unit is one
  // day.
  software.SetNowFunction([&now] { return now; });
  ProductKey().WriteInteger(QStringLiteral("Gen_PollPeriodDays"), 7);
  // The first call marks now as the last check.
  EXPECT_FALSE(software.CheckDue());
  EXPECT_TRUE(ProductKey().ValueExists(QStringLiteral("NetUpdate_LastCheck")));
  // 6.99 days hold six whole days and are too few; 0.02 more makes 7.01, and the check is due.
  now += 6.99;
  EXPECT_FALSE(software.CheckDue());
  now += 0.02;
  EXPECT_TRUE(software.CheckDue());
  // An answer moves the last check to now.
  ASSERT_TRUE(software.StoreAnswer(QStringLiteral("5.0.0.17")));
  EXPECT_FALSE(software.CheckDue());
  EXPECT_EQ(software.LastWebVersion(), QStringLiteral("5.0.0.17"));
  EXPECT_TRUE(software.LastWebVersionMoreRecent());
  // Every use: due at once; a month: not after 29 days.
  ProductKey().WriteInteger(QStringLiteral("Gen_PollPeriodDays"), 0);
  EXPECT_TRUE(software.CheckDue());
  // Ten days count as a month of 30, as in the table above. After 29.5 days nothing is due, after
  // 30.5 the check is.
  ProductKey().WriteInteger(QStringLiteral("Gen_PollPeriodDays"), 10);
  now += 29.5;
  EXPECT_FALSE(software.CheckDue());
  now += 1;
  EXPECT_TRUE(software.CheckDue());
}

TEST(SoftwareObject, WebHitNeedsEveryFieldAndEncodesEachValue) {
  TQelProduct product = TestProduct();
  // The name holds the characters that would break a query. The space becomes "+", while "&", "+"
  // and "=" become %26, %2B and %3D.
  product.ProductName = QStringLiteral("Fenwix Manager & co+1=2");
  TSoftwareObject software(product, ProgramFile());
  ProductKey().WriteInteger(QStringLiteral("Lng_LangId"), 1031);
  const QString hit = software.WebHit(QStringLiteral("http://127.0.0.1:9"));
  const QString id = software.GetComputerId().toString(QUuid::WithBraces).toUpper();
  ASSERT_TRUE(hit.startsWith(
      QStringLiteral("http://127.0.0.1:9/qel_updater/?product_name=Fenwix+Manager+%26+co%2B1%3D2&id_computer=")))
      << hit.toStdString();
  // Splitting at "&" also proves the encoding: an unencoded "&" in a value would add a name to the
  // list. The comparison fixes the order of the fields too.
  const QString query = hit.mid(hit.indexOf(u'?') + 1);
  QStringList names;
  for (const QString& item : query.split(u'&')) names << item.section(u'=', 0, 0);
  EXPECT_EQ(names, (QStringList{"product_name", "id_computer", "product_id", "language_os", "language_app", "version",
                                "checksum"}));
  EXPECT_TRUE(query.contains(QStringLiteral("&product_id=32&")));
  EXPECT_TRUE(query.contains(QStringLiteral("&language_app=1031&version=5.0.0.16&checksum=%24352441C2")));
  // Decoding must give back the id with its braces and in upper case, the form that the registry
  // value below has as well.
  EXPECT_EQ(QUrlQuery(query).queryItemValue(QStringLiteral("id_computer"), QUrl::FullyDecoded), id);

  // The id stays the same for the next program.
  TSoftwareObject other(product, ProgramFile());
  EXPECT_EQ(other.GetComputerId(), software.GetComputerId());
  Registry soft(HKEY_CURRENT_USER);
  ASSERT_TRUE(soft.OpenKeyReadOnly(QStringLiteral("Software\\SoftXaq")));
  EXPECT_EQ(soft.ReadString(QStringLiteral("ComputerID")), id);

  // Any missing field: no report.
  EXPECT_EQ(software.WebHit(QString()), QString());
  // A product number of 0 counts as missing, just like an empty version text.
  product.ProductID = 0;
  EXPECT_EQ(TSoftwareObject(product, ProgramFile()).WebHit(QStringLiteral("http://127.0.0.1:9")), QString());
  product = TestProduct();
  product.FileVersion.clear();
  EXPECT_EQ(TSoftwareObject(product, ProgramFile()).WebHit(QStringLiteral("http://127.0.0.1:9")), QString());
}

TEST(SoftwareObject, FileToCheckAndSiteAddresses) {
  const QString program = ProgramFile();
  TSoftwareObject software(TestProduct(), program);
  EXPECT_TRUE(software.CheckOriginal());
  software.SetCustomFileToCheck(QStringLiteral("other.bin"));
  EXPECT_FALSE(software.CheckOriginal());
  // The custom file does not exist yet, so the program's own file is used although CheckOriginal
  // is already false.
  EXPECT_EQ(software.FileToCheck(), program);  // missing: the program itself
  // The relative name is looked up in the program's folder, so creating the file there changes the
  // answer without another call to the setter.
  const QString other = QFileInfo(program).absolutePath() + QStringLiteral("/other.bin");
  fenwix::test::WriteFile(other.toStdString(), "x");
  EXPECT_EQ(software.FileToCheck(), other);

  const struct {
    const char *site, *want;
  } cases[] = {{"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
               {" https://updates.example ", "https://updates.example"},
               {"", ""},
               {"ftp://a.example", ""},
               {"127.0.0.1", ""},
               {"http://", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(UsableSiteAddress(QString::fromLatin1(c.site)), QString::fromLatin1(c.want)) << c.site;
}

}  // namespace
