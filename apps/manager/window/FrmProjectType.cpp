#include "apps/manager/window/FrmProjectType.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/controls/ScreenPlacement.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/settings/FenwixSettings.h"

namespace {

// In kind order, 0 to 7.
const char* const kKindCaptions[] = {"Create a data disc",
                                     "Create an Audio CD",
                                     "Burn a DVD Video",
                                     "Burn a Blu-ray Video",
                                     "Create an Audio MP3 disc",
                                     "Create an ISO image",
                                     "Burn or modify an ISO image",
                                     "Start/continue a multisession disc"};

}  // namespace

TfrmProjectType::TfrmProjectType(TFenwixSettings& settings, std::function<std::optional<std::uint8_t>()> openProject,
                                 QWidget* parent)
    : QDialog(parent), FSettings(settings), FOpenProject(std::move(openProject)) {
  setObjectName(QStringLiteral("frmProjectType"));
  setWindowTitle(LocaliseText("Create a new project"));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(LocaliseText("Select the kind of project you want to start"), this);
  text->setObjectName(QStringLiteral("Lb_Title"));
  QFont bold = text->font();
  bold.setBold(true);
  text->setFont(bold);
  layout->addWidget(text);
  auto* grid = new QGridLayout;
  for (int kind = 0; kind < 8; ++kind) {
    auto* button = new QPushButton(LocaliseText(kKindCaptions[kind]), this);
    button->setObjectName(QStringLiteral("Bt_ProjectType%1").arg(kind));
    button->setProperty("Tag", kind);
    button->setMinimumHeight(40);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, kind] {
      FProjectType = static_cast<std::uint8_t>(kind);
      accept();
    });
    grid->addWidget(button, kind / 2, kind % 2);
  }
  layout->addLayout(grid);
  auto* open =
      new QLabel(QStringLiteral("<a href=\"open\">%1</a>").arg(LocaliseText("Open an existing project...")), this);
  open->setObjectName(QStringLiteral("Lb_OpenProject"));
  connect(open, &QLabel::linkActivated, this, [this] {
    // The chooser stays while nothing was loaded.
    if (const auto loaded = FOpenProject ? FOpenProject() : std::nullopt) {
      FProjectType = *loaded;
      accept();
    }
  });
  layout->addWidget(open);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Cancel)->setText(LocaliseText("Cancel"));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

bool TfrmProjectType::Execute(std::uint8_t& kind) {
  PlaceCentred(*this);
  if (exec() != QDialog::Accepted) return false;
  FSettings.SetGen_DefaultProjectType(FProjectType);
  kind = FProjectType;
  return true;
}
