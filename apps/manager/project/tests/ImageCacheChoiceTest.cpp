// Which file data a session copies to the cache before it is written: none for an ISO
// file, the user's choice for a disc, and small files by the size the setting gives in KB.
#include <gtest/gtest.h>

#include "apps/manager/project/tests/ProjectTestSupport.h"
#include "image/tree/ImageTree.h"

using namespace projecttest;

namespace {

class ImageCacheChoice : public ProjectFixture {};

TEST_F(ImageCacheChoice, ByKindAndSetting) {
  const struct {
    std::uint8_t kind;
    bool cacheAll;
    ECacheStrategy expected;
  } cases[] = {
      {PROJECT_KIND_CREATEISO, false, cache_none}, {PROJECT_KIND_CREATEISO, true, cache_none},
      {PROJECT_KIND_DATA, false, cache_cond},      {PROJECT_KIND_DATA, true, cache_all},
      {PROJECT_KIND_VIDEODVD, false, cache_cond},  {PROJECT_KIND_MULTISESSION, true, cache_all},
  };
  for (const auto& c : cases) {
    settings.SetWe_CacheAllFiles(c.cacheAll);
    project = NewProject();
    project->SetProjectMode(c.kind);
    TImageTree tree;
    project->InitImagetree(tree);
    EXPECT_EQ(tree.CacheStrategy(), c.expected) << int(c.kind) << " " << c.cacheAll;
    EXPECT_EQ(project->ImageCacheStrategy(), c.expected) << int(c.kind) << " " << c.cacheAll;
  }
}

TEST_F(ImageCacheChoice, SmallFileLimitIsInKilobytes) {
  settings.SetWe_CacheAllFiles(false);
  settings.SetWe_CacheSmallFiles(true);
  settings.SetWe_SmallBelowSize(8);
  project = NewProject();
  project->SetProjectMode(PROJECT_KIND_DATA);
  TImageTree tree;
  project->InitImagetree(tree);
  EXPECT_EQ(tree.CacheFileBelowSize(), 8 * 1024);
  EXPECT_TRUE(tree.CacheSmallFiles());
}

}  // namespace
