#include <gtest/gtest.h>

#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/project/ProjectKinds.h"
#include "foundation/settings/FenwixSettings.h"

namespace {

const QString kKey = QStringLiteral("\\Software\\Qel\\Fenwix\\5.0");

TEST(FenwixProject, DefaultWriterByKind) {
  TFenwixSettings settings(kKey);
  settings.SetWd_DefaultDataWriter('D');
  settings.SetWd_DefaultAudioWriter('A');
  settings.SetWd_DefaultVideoWriter('V');

  const struct {
    uint8_t kind;
    char stored;
    char expected;
  } cases[] = {
      {0, 0, 'D'}, {1, 0, 'A'}, {2, 0, 'V'},   {3, 0, 'V'},   {4, 0, 'A'},   {5, 0, 'D'}, {6, 0, 'D'},
      {7, 0, 0},   {99, 0, 0},  {0, 'F', 'F'}, {2, 'F', 'F'}, {7, 'F', 'F'}, {42, 0, 0},
  };
  for (const auto& c : cases) {
    TFenwixProject project(settings);
    project.SetProjectMode(c.kind);
    project.FDefaultWriter = c.stored;
    EXPECT_EQ(project.DefaultWriter(), c.expected) << "kind " << int(c.kind);
    // The writer taken from the settings stays in the project.
    EXPECT_EQ(project.FDefaultWriter, c.expected) << "kind " << int(c.kind);
  }
}

TEST(FenwixProject, StoredFallbackSurvivesASettingsChange) {
  TFenwixSettings settings(kKey);
  settings.SetWd_DefaultDataWriter('D');
  TFenwixProject project(settings);
  project.SetProjectMode(PROJECT_KIND_DATA);
  EXPECT_EQ(project.DefaultWriter(), 'D');
  settings.SetWd_DefaultDataWriter('E');
  EXPECT_EQ(project.DefaultWriter(), 'D');
}

TEST(ProjectKinds, WordsInAnyCase) {
  const struct {
    const char* word;
    std::optional<uint8_t> kind;
  } cases[] = {
      {"DATA", 0},        {"audiocd", 1},          {"VideoDvd", 2},       {"VIDEOBLURAY", 3},
      {"AudioMP3", 4},    {"createiso", 5},        {"BURNISO", 6},        {"Multisession", 7},
      {"", std::nullopt}, {"DATA ", std::nullopt}, {"ISO", std::nullopt}, {"ASK", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ProjectKindFromWord(QString::fromLatin1(c.word)), c.kind) << c.word;
}

}  // namespace
