// The copy management bytes of the ISO 9660 records follow the file-system setting,
// for every kind that builds ISO records.

#include <gtest/gtest.h>

#include "apps/manager/project/tests/ProjectTestSupport.h"
#include "image/tree/ImageTree.h"

using namespace projecttest;

namespace {

class CopyManagementSetting : public ProjectFixture {};

TEST_F(CopyManagementSetting, IsoRecordsCarryItOnlyWhenAsked) {
  settings.SetFs_IncludeIso(true);
  for (const bool asked : {false, true}) {
    settings.SetFs_IncludeCGMS(asked);
    for (const std::uint8_t kind : {PROJECT_KIND_DATA, PROJECT_KIND_VIDEODVD}) {
      project = NewProject();
      project->SetProjectMode(kind);
      TImageTree tree;
      project->InitImagetree(tree);
      ASSERT_TRUE(tree.IncludeIso) << int(kind);
      EXPECT_EQ(tree.IncludeCGMSInISO, asked) << int(kind);
    }
  }
}

}  // namespace
