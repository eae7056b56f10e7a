// The engine's small helpers: the follow-up start and the extension table.
#include <gtest/gtest.h>

#include "apps/engine/core/EngineExtensions.h"
#include "apps/engine/core/RunProgram.h"
#include "apps/manager/project/ExtensionFilter.h"

namespace {

TEST(RunProgram, UnstartableCommandLeavesNoProcess) {
  TProcessInformation info;
  info.ProcessId = 42;
  EXPECT_FALSE(RunProgram("/nonexistent/program --flag", 10000, true, &info));
  EXPECT_EQ(info.ProcessId, 0);
  EXPECT_FALSE(RunProgram("", 10000, true, &info));
  EXPECT_TRUE(RunProgram("/bin/true", 10000, true, &info));
  EXPECT_GT(info.ProcessId, 0);
}

TEST(EngineExtensions, KindsPerEntry) {
  TExtensionFilter filter;
  RegisterFileExtensions(filter);
  ASSERT_EQ(filter.group_count(), 1);
  EXPECT_EQ(filter.group(0)->Description, "General");
  const struct {
    const char* file;
    std::initializer_list<int> kinds;
  } cases[] = {{"a.mp3", {3}},    {"a.wav", {3}},    {"a.mkv", {2}},    {"a.m2ts", {2}},
               {"a.mp4", {3, 2}}, {"a.ogg", {3, 2}}, {"a.m4a", {3, 2}}, {"a.ram", {3, 2}},
               {"a.VOB", {2, 6}}, {"a.aob", {6}},    {"a.mkb", {6}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(filter.GetExtensionTypes(c.file), MakeExtensionTypes(c.kinds));
  }
  EXPECT_FALSE(filter.Matches("a.bdmv"));
  const QString mask = AudioFileMask(filter);
  EXPECT_TRUE(mask.contains("*.mp3"));
  EXPECT_TRUE(mask.contains("*.vob"));
  EXPECT_FALSE(mask.contains("*.aob"));
}

}  // namespace
