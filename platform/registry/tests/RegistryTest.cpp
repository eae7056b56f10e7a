#include <gtest/gtest.h>

#include "platform/registry/Registry.h"
#include "platform/registry/tests/FreshHives.h"

using namespace fenwix::platform;

namespace {

class RegistryTest : public fenwix::test::FreshHives {};

TEST_F(RegistryTest, OpenKeyCreatesOnlyWhenAsked) {
  Registry reg(HKEY_CURRENT_USER);
  EXPECT_FALSE(reg.OpenKey("\\Software\\Qel\\Fenwix\\5.0", false));
  EXPECT_FALSE(reg.IsOpen());
  EXPECT_FALSE(reg.KeyExists("\\Software\\Qel"));
  ASSERT_TRUE(reg.OpenKey("\\Software\\Qel\\Fenwix\\5.0", true));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Qel\\Fenwix\\5.0");
  EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\qel"));
}

TEST_F(RegistryTest, RelativePathsStartAtTheOpenKey) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Qel", true));  // no key open: from the root
  ASSERT_TRUE(reg.OpenKey("Fenwix", true));         // below Software\Qel
  EXPECT_EQ(reg.CurrentPath(), "Software\\Qel\\Fenwix");
  ASSERT_TRUE(reg.OpenKey("\\Software", false));  // absolute
  EXPECT_EQ(reg.GetKeyNames(), QStringList{"Qel"});
  EXPECT_TRUE(reg.KeyExists("Qel\\Fenwix"));
  EXPECT_FALSE(reg.KeyExists("Fenwix"));
}

TEST_F(RegistryTest, TypedReadsAndWrites) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\K", true));
  reg.WriteString("s", QString::fromUtf8("Qel Fenwix ü"));
  reg.WriteExpandString("e", "%TEMP%");
  reg.WriteInteger("i", -5);
  reg.WriteBool("b", true);
  reg.WriteInt64("q", -0x123456789LL);
  reg.WriteMultiString("m", {"a", "bc"});
  const char bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
  reg.WriteBinaryData("f", bytes, 10);

  EXPECT_EQ(reg.ReadString("s"), QString::fromUtf8("Qel Fenwix ü"));
  EXPECT_EQ(reg.ReadString("e"), "%TEMP%");  // an expandable text reads as text
  EXPECT_EQ(reg.ReadInteger("i"), -5);
  EXPECT_TRUE(reg.ReadBool("b"));
  EXPECT_EQ(reg.ReadInt64("q"), -0x123456789LL);
  EXPECT_EQ(reg.ReadMultiString("m"), (QStringList{"a", "bc"}));
  char back[16] = {};
  EXPECT_EQ(reg.ReadBinaryData("f", back, sizeof back), 10);
  EXPECT_EQ(QByteArray(back, 10), QByteArray(bytes, 10));
  EXPECT_EQ(reg.ReadBinaryData("f", back, 4), 4);  // capped by the buffer

  // Types and Windows sizes: texts in UTF-16 with their terminators.
  EXPECT_EQ(reg.GetDataType("s"), REG_SZ);
  EXPECT_EQ(reg.GetDataType("e"), REG_EXPAND_SZ);
  EXPECT_EQ(reg.GetDataType("m"), REG_MULTI_SZ);
  EXPECT_EQ(reg.GetDataType("i"), REG_DWORD);
  EXPECT_EQ(reg.GetDataType("q"), REG_QWORD);
  EXPECT_EQ(reg.GetDataType("f"), REG_BINARY);
  EXPECT_EQ(reg.GetDataType("missing"), REG_NONE);
  EXPECT_EQ(reg.GetDataSize("s"), 26);  // 12 characters + terminator
  EXPECT_EQ(reg.GetDataSize("m"), 12);  // "a\0bc\0\0"
  EXPECT_EQ(reg.GetDataSize("i"), 4);
  EXPECT_EQ(reg.GetDataSize("q"), 8);
  EXPECT_EQ(reg.GetDataSize("f"), 10);
  EXPECT_EQ(reg.GetDataSize("missing"), -1);
  EXPECT_EQ(reg.GetValueNames(), (QStringList{"b", "e", "f", "i", "m", "q", "s"}));
}

TEST_F(RegistryTest, MissingOrMistypedValuesRaise) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\K", true));
  reg.WriteString("text", "12");
  reg.WriteInteger("number", 12);

  EXPECT_EQ(reg.ReadString("missing"), "");
  EXPECT_THROW(reg.ReadInteger("missing"), ERegistryException);
  EXPECT_THROW(reg.ReadInteger("text"), ERegistryException);
  EXPECT_THROW(reg.ReadString("number"), ERegistryException);
  EXPECT_THROW(reg.ReadInt64("number"), ERegistryException);
  EXPECT_THROW(reg.ReadBinary("text"), ERegistryException);
  EXPECT_THROW(reg.ReadMultiString("text"), ERegistryException);
}

TEST_F(RegistryTest, ReadOnlyAndClosedKeysRefuseWrites) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\K", true));
  reg.WriteInteger("v", 1);
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\K"));
  EXPECT_EQ(reg.ReadInteger("v"), 1);
  EXPECT_THROW(reg.WriteInteger("v", 2), ERegistryException);
  EXPECT_FALSE(reg.DeleteValue("v"));
  reg.CloseKey();
  EXPECT_THROW(reg.WriteInteger("v", 2), ERegistryException);
  EXPECT_FALSE(reg.ValueExists("v"));  // no key open
  ASSERT_TRUE(reg.OpenKey("\\K", false));
  EXPECT_EQ(reg.ReadInteger("v"), 1);
  EXPECT_TRUE(reg.DeleteValue("V"));
  EXPECT_FALSE(reg.ValueExists("v"));
}

TEST_F(RegistryTest, DeletingTheOpenKeyClosesIt) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\A\\B\\C", true));
  reg.WriteInteger("v", 1);
  EXPECT_TRUE(reg.DeleteKey("\\a\\b"));
  EXPECT_FALSE(reg.IsOpen());
  EXPECT_FALSE(reg.KeyExists("\\A\\B"));
  EXPECT_TRUE(reg.KeyExists("\\A"));
  EXPECT_FALSE(reg.DeleteKey("\\A\\B"));
}

TEST_F(RegistryTest, RootsAreSeparateHives) {
  Registry user(HKEY_CURRENT_USER);
  ASSERT_TRUE(user.OpenKey("\\Software\\Qel\\Fenwix\\5.0", true));
  user.WriteInteger("ASPIMode", 1);

  Registry machine(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(machine.OpenKey("\\Software\\Qel\\Fenwix\\5.0", false));
  ASSERT_TRUE(machine.OpenKey("\\Software\\Qel\\Fenwix\\5.0", true));
  EXPECT_FALSE(machine.ValueExists("ASPIMode"));

  machine.SetRootKey(HKEY_CURRENT_USER);
  EXPECT_FALSE(machine.IsOpen());
  ASSERT_TRUE(machine.OpenKey("\\Software\\Qel\\Fenwix\\5.0", false));
  EXPECT_EQ(machine.ReadInteger("aspimode"), 1);
}

}  // namespace
