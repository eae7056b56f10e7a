#pragma once
// Files on disk for projects to add, a project with its settings, a text dump of a
// project's model for comparisons, and the outside readers images are checked with.

#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/manager/project/FenwixProject.h"
#include "foundation/settings/FenwixSettings.h"
#include "tests/support/RunTool.h"

namespace projecttest {

namespace fs = std::filesystem;

QString Q(const fs::path& p);
// Writes text to path (folders created) and gives it the modification time base + age seconds.
fs::path MakeFile(const fs::path& path, const std::string& text, int age = 0);

// Kind, label, writer, speed, policies and one line per file: media path, source,
// stream index, state.
std::string Dump(TFenwixProject& project);

using fenwix::test::RunTool;
using fenwix::test::ToolOptions;

class ProjectFixture : public ::testing::Test {
 protected:
  ProjectFixture();
  std::unique_ptr<TFenwixProject> NewProject();

  fs::path dir;
  TFenwixSettings settings;
  std::unique_ptr<TFenwixProject> project;
};

}  // namespace projecttest
