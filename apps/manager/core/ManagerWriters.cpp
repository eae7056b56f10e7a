#include "apps/manager/core/ManagerWriters.h"

#include <algorithm>

#include "apps/manager/core/ManagerMain.h"
#include "apps/manager/core/ManagerMainView.h"
#include "apps/manager/project/FenwixProject.h"
#include "drive/media/MediaInfosTransport.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/system/Format.h"

TManagerWriters::TManagerWriters(TFenwixSettings& settings, TFenwixProject& project, IManagerMainView& view,
                                 std::unique_ptr<TMediaInfosTransport> transport)
    : FSettings(settings), FProject(project), FView(view) {
  FHolder = std::make_unique<TMediaInfosHolder>(this, &FSettings, std::move(transport));
  FHolder->OnWriterList = [this](const TWriterList& list) {
    FLineCount = static_cast<int>(list.Lines.size());
    if (!FHolder->DeviceParsing()) FIndex = FHolder->Count() > 0 ? list.Current : -1;
    FView.ShowWriterList(list);
  };
  FHolder->OnDeviceParsingDone = [this](TMediaInfosHolder*) { DoDeviceParsingDone(); };
  FHolder->SetOnDeviceArrivalOrRemoval([this](TMediaInfosHolder*) { PopulateWriterList(); });
}

TManagerWriters::~TManagerWriters() {
  FHolder->SetOnDeviceArrivalOrRemoval(nullptr);
  FHolder->OnWriterList = nullptr;
  FHolder->OnDeviceParsingDone = nullptr;
}

QString TManagerWriters::MaxSpeedText() { return LocaliseText("Max"); }

float TManagerWriters::SpeedOfText(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty() || t.compare(QLatin1String("Max"), Qt::CaseInsensitive) == 0 || t == MaxSpeedText()) return 0;
  return TMediaInsertedDetails::ParseSpeedFactor(t);
}

int TManagerWriters::ProjectMode() const { return FProject.ProjectMode(); }

char TManagerWriters::DefaultWriter() const { return FProject.FDefaultWriter; }

TMediaInfos* TManagerWriters::CurrentWriter() {
  if (FHolder->Count() == 0 || FHolder->DeviceParsing()) return nullptr;
  if (FCurrentHolder) return FCurrentHolder;
  FIndex = std::clamp(FIndex, 0, FHolder->Count() - 1);
  FCurrentHolder = FHolder->GetMediaInfos(FIndex);
  return FCurrentHolder;
}

void TManagerWriters::SetCurrentIndex(int index) {
  FCurrentHolder = nullptr;
  FIndex = index;
}

void TManagerWriters::PopulateWriterList() {
  FCurrentHolder = nullptr;
  // The holder keeps the current drive's letter and adds the image-file line itself.
  const TMediaInfos* current = FIndex >= 0 && FIndex < FHolder->Count() ? FHolder->GetMediaInfos(FIndex) : nullptr;
  FHolder->FillWriterList(true, current ? current->Letter() : char(0), false);
}

void TManagerWriters::DoDeviceParsingDone() {
  SelectCurrent();
  const bool any = FHolder->Count() > 0;
  const bool fixedWriter = FProject.KindInfo().FixedTarget;
  FCurrentHolder = nullptr;
  FIndex = FHolder->GetDeviceIndex();
  // The project's speed is shown, not kept as the user's: only a pick in the box is.
  if (TMediaInfos* writer = CurrentWriter())
    writer->MediaInsertedDetails().SetDefaultSpeed(SpeedOfText(FProject.DefaultWriteSpeed()), false);
  FView.EnableWriterTools(any, !fixedWriter, !fixedWriter);
  if (FMain) FMain->FillTargetSizes();
}

void TManagerWriters::WriterChosen(int index) {
  FIndex = index;
  SelectCurrent();
}

void TManagerWriters::SelectCurrent() {
  if (FHolder->DeviceParsing()) {
    FDiscStatus = LocaliseText("Parsing drives, please wait...");
    FView.ShowDiscStatus(FDiscStatus);
    return;
  }
  FCurrentHolder = nullptr;
  TMediaInfos* writer = CurrentWriter();
  if (!writer) return;
  if (FSettings.We_EnableMultiInstance()) {
    writer->SetSelected(!writer->Selected());
  } else {
    FHolder->UnselectAllDevices();
    writer->SetSelected(true);
  }
  TMediaInsertedDetails& details = writer->MediaInsertedDetails();
  const TMultisessionDiscStatus ms = details.MultisessionStatus();
  if ((ms == Ms_ImportPreviousSessions || ms == Ms_AskForImport) &&
      FProject.ProjectMode() != PROJECT_KIND_MULTISESSION) {
    if (FView.DisplayDialog(QStringLiteral("Dlg_SwitchToMultisession")) == mrYes) {
      details.SetMultisessionStatus(Ms_ImportPreviousSessions);
      // The switch rescans; this choice is then done.
      if (FMain) FMain->SwitchProjectType(PROJECT_KIND_MULTISESSION);
      return;
    }
    details.SetMultisessionStatus(Ms_SkipPreviousSession);
  }
  // "Max" first, as Tarvex's own dialog offers it: the speed of a user who chose none.
  const QString speedList = details.Speeds();
  FSpeeds.clear();
  for (const QString& speed : speedList.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) FSpeeds << speed.trimmed();
  if (!FSpeeds.isEmpty()) FSpeeds.prepend(MaxSpeedText());
  const float speed = details.DefaultSpeed();
  FSpeedIndex = FSpeeds.isEmpty() ? -1 : speed > 0 ? 1 + TMediaInsertedDetails::FindSpeedIndex(speedList, speed) : 0;
  FView.ShowSpeeds(FSpeeds, FSpeedIndex);
  QString state = details.ReadyStatusAsString();
  state.remove(QString(QChar(u'\n')) + QStringLiteral("    "));
  const TDiscInfos disc = details.DiscInformation();
  FDiscStatus = disc.EMediaType != MT_NONE
                    ? Format(QStringLiteral("<B>%s -> </B>%s"), {QString::fromLatin1(disc.Name), state})
                    : state;
  FView.ShowDiscStatus(FDiscStatus);
  if (!writer->IsISO()) {
    FProject.SetDefaultWriter(writer->Letter());
    if (FSpeedIndex > 0) FProject.SetDefaultWriteSpeed(FSpeeds.value(FSpeedIndex));
  }
  if (FMain) FMain->FillTargetSizes();
}

void TManagerWriters::SpeedChosen(int index) {
  FSpeedIndex = index;
  TMediaInfos* writer = CurrentWriter();
  if (!writer || index < 0 || index >= FSpeeds.size()) return;
  writer->MediaInsertedDetails().SetDefaultSpeed(SpeedOfText(FSpeeds[index]));
  if (!writer->IsISO() && index > 0) FProject.SetDefaultWriteSpeed(FSpeeds[index]);
}

void TManagerWriters::PollTimerTimer() {
  if (FHolder->DeviceParsing()) return;
  for (int i = 0; i < FHolder->Count(); ++i) {
    if (FHolder->GetMediaInfos(i)->MediaInsertedDetails().StatusChanged()) {
      PopulateWriterList();
      return;
    }
  }
}

void TManagerWriters::ShowWriterHint(TMediaInfos* entry) {
  TMediaInfos* writer = entry ? entry : CurrentWriter();
  if (!writer) {
    if (FHolder->DeviceParsing()) return;
    FLastWriterHint = QStringLiteral("\n\n") + LocaliseText("No writer found on your computer") + QLatin1Char('\n') +
                      LocaliseText("Plug your writer and click on refresh button");
    FView.ShowWriterBalloon(FLastWriterHint, QStringLiteral(" "), RSI_OTHER_NOT_READY);
    return;
  }
  QString header, description;
  const TMediaInsertedDetails& details = writer->MediaInsertedDetails();
  if (!details.StatusHint(header, description, FProject.ProjectMode() == PROJECT_KIND_MULTISESSION)) return;
  FLastWriterHint = description;
  FView.ShowWriterBalloon(header, description, details.ReadyStatusID());
}
