// Several processes on one hive: concurrent writers lose nothing, and a writer killed
// mid-write leaves every value it committed readable.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/Registry.h"
#include "platform/registry/tests/FreshHives.h"
#include "tests/support/ChildProcess.h"

using namespace fenwix::platform;

namespace {

class RegistryProcesses : public fenwix::test::FreshHives {};

constexpr int kValuesPerWriter = 300;
const QString kKey = "\\Software\\Qel\\Fenwix\\5.0\\Shared";

// Writes kValuesPerWriter values named after the writer, half of them in sub-keys
// that the other writer creates at the same time.
FENWIX_CHILD_ROLE(registry_writer) {
  const QString prefix = QString::fromStdString(args.at(0));
  Registry reg;
  for (int i = 0; i < kValuesPerWriter; ++i) {
    const QString key = i % 2 ? kKey + QStringLiteral("\\Sub%1").arg(i % 10) : kKey;
    if (!reg.OpenKey(key, true)) return 2;
    reg.WriteInteger(prefix + QString::number(i), i);
  }
  return 0;
}

// Writes values 0, 1, 2, ... until it is killed.
FENWIX_CHILD_ROLE(registry_endless_writer) {
  Registry reg;
  if (!reg.OpenKey(kKey, true)) return 2;
  for (int i = 0;; ++i) reg.WriteString(QStringLiteral("v%1").arg(i), QString::number(i).repeated(20));
}

// Opens the hive, which may not exist yet, and writes one value.
FENWIX_CHILD_ROLE(registry_opener) {
  Registry reg;
  if (!reg.OpenKey(kKey, true)) return 2;
  reg.WriteInteger(QString::fromStdString(args.at(0)), 1);
  return reg.ReadInteger(QString::fromStdString(args.at(0))) == 1 ? 0 : 3;
}

// Programs started together (the Manager and Tarvex, two scans of the drives) may be the
// first to open a new hive, all at once.
TEST_F(RegistryProcesses, ProgramsOpeningANewHiveAtOnceAllGetIt) {
  for (int round = 0; round < 10; ++round) {
    setenv("FENWIX_HOME", fenwix::test::MakeTempDir("home").c_str(), 1);
    std::vector<fenwix::test::Child> children;
    children.reserve(6);
    for (int i = 0; i < 6; ++i) children.push_back(fenwix::test::StartChild("registry_opener", {std::to_string(i)}));
    for (auto& child : children) ASSERT_EQ(child.Wait(), 0) << "round " << round;
  }
}

TEST_F(RegistryProcesses, TwoWritersAtOnceLoseNothing) {
  auto a = fenwix::test::StartChild("registry_writer", {"a"});
  auto b = fenwix::test::StartChild("registry_writer", {"b"});
  ASSERT_EQ(a.Wait(), 0);
  ASSERT_EQ(b.Wait(), 0);

  Registry reg;
  for (const QString prefix : {"a", "b"}) {
    for (int i = 0; i < kValuesPerWriter; ++i) {
      const QString key = i % 2 ? kKey + QStringLiteral("\\Sub%1").arg(i % 10) : kKey;
      ASSERT_TRUE(reg.OpenKey(key, false)) << key.toStdString();
      ASSERT_EQ(reg.ReadInteger(prefix + QString::number(i)), i) << prefix.toStdString() << i;
    }
  }
  ASSERT_TRUE(reg.OpenKey(kKey, false));
  EXPECT_EQ(reg.GetKeyNames().size(), 5);  // Sub1, Sub3, ... made once though both made them
}

TEST_F(RegistryProcesses, AKilledWriterLeavesEveryCommittedValue) {
  auto child = fenwix::test::StartChild("registry_endless_writer");
  Registry reg;
  // Bounded polling until the child is well into its writes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!(reg.OpenKeyReadOnly(kKey) && reg.ValueExists("v200"))) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the writer never got going";
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  child.Kill();

  // The values form an unbroken run from v0, each whole, and the store still writes.
  ASSERT_TRUE(reg.OpenKey(kKey, false));
  const int count = static_cast<int>(reg.GetValueNames().size());
  ASSERT_GT(count, 200);
  for (int i = 0; i < count; ++i)
    ASSERT_EQ(reg.ReadString(QStringLiteral("v%1").arg(i)), QString::number(i).repeated(20)) << i;
  reg.WriteInteger("after", 1);
  EXPECT_EQ(reg.ReadInteger("after"), 1);
}

}  // namespace
