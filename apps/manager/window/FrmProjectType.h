#pragma once
// The project kind chooser: a button per kind, and the link that opens an existing
// project instead. Cancel ends the application.

#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>

class TFenwixSettings;

class TfrmProjectType : public QDialog {
 public:
  // openProject runs the open action and gives the kind of the project it loaded.
  TfrmProjectType(TFenwixSettings& settings, std::function<std::optional<std::uint8_t>()> openProject,
                  QWidget* parent = nullptr);
  // True with the kind chosen, or the kind of the project opened by the link (kept as
  // the default kind); false when cancelled.
  bool Execute(std::uint8_t& kind);

 private:
  TFenwixSettings& FSettings;
  std::function<std::optional<std::uint8_t>()> FOpenProject;
  std::uint8_t FProjectType = 0;
};
