#pragma once
// The Manager's disc project, one per program run; Tarvex loads it from the hand-off
// file list. The drive layer keeps a reference to it and never frees it.

#include <cstdint>

#include "apps/manager/project/ProjectKinds.h"

class TFenwixSettings;

class TFenwixProject {
 public:
  // The settings give the default writers; they outlive the project.
  explicit TFenwixProject(const TFenwixSettings& settings) : FSettings(settings) {}

  // The project kind (ProjectKinds.h).
  uint8_t FProjectMode = PROJECT_KIND_DATA;
  // The writer's drive letter stored in the project; 0 for none.
  char FDefaultWriter = 0;

  // The stored writer; when there is none and the kind is 6 or below, the settings'
  // default writer for the kind (audio for kinds 1 to 4, data for 0, 5 and 6), which
  // is then stored in the project.
  char DefaultWriter();

 private:
  const TFenwixSettings& FSettings;
};
