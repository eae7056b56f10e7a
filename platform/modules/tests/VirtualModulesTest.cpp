/*
 * Follows one module through loading, export look-up, hiding and freeing, checking the reference
 * count and load code along the way.
 */
#include <gtest/gtest.h>

#include "platform/modules/VirtualModules.h"

using namespace fenwix::platform;

namespace {

int Answer() { return 42; }

TEST(VirtualModules, LoadsByNameAndHidesModulesAndExports) {
  RegisterVirtualModule("Test.DLL", {{"Answer", reinterpret_cast<void*>(&Answer)}});
  // Also keeps the first load from reading FENWIX_HIDDEN_MODULES, whose contents could hide the
  // module.
  SetHiddenModules("");
  int code = -1;
  TVirtualModule* m = LoadModule("test.dll", code);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(GetModuleExport(m, "ANSWER"), reinterpret_cast<void*>(&Answer));
  EXPECT_EQ(GetModuleExport(m, "Question"), nullptr);
  EXPECT_EQ(ModuleLoadCount("TEST.dll"), 1);

  // The module stays loaded; the entry takes effect at the next look-up.
  SetHiddenModules("test.dll!answer");
  EXPECT_EQ(GetModuleExport(m, "Answer"), nullptr);
  FreeModule(m);
  EXPECT_EQ(ModuleLoadCount("test.dll"), 0);

  // Hides the whole module; the upper-case entry shows that the list is folded too.
  SetHiddenModules("other.dll;TEST.DLL");
  EXPECT_EQ(LoadModule("test.dll", code), nullptr);
  EXPECT_EQ(code, kModuleNotFound);
  SetHiddenModules("");
  EXPECT_EQ(LoadModule("absent.dll", code), nullptr);
  EXPECT_EQ(code, kModuleNotFound);
  // A path never reaches a module: nothing is opened from disk.
  EXPECT_EQ(LoadModule("/tmp/test.dll", code), nullptr);
  EXPECT_EQ(code, kModuleNotFound);
}

}  // namespace
