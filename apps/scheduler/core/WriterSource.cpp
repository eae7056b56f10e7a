#include "apps/scheduler/core/WriterSource.h"

#include "drive/lists/DeviceEnumeration.h"
#include "drive/scsi/AspiConnector.h"

TAspiWriterSource::TAspiWriterSource() : FAspi(std::make_unique<TAspi>()) {}

TAspiWriterSource::~TAspiWriterSource() = default;

bool TAspiWriterSource::Connected() {
  if (!FTried) {
    FTried = true;
    FConnected = FAspi->BestConnect();
  }
  return FConnected;
}

std::vector<TSchedulerWriter> TAspiWriterSource::Writers() {
  std::vector<TSchedulerWriter> writers;
  if (!Connected()) return writers;
  std::vector<TDeviceListItem> items;
  BuildDeviceList(*FAspi, items, true, false);
  for (const TDeviceListItem& item : items) {
    const TAbstractDevice* device = FAspi->GetDeviceByUnitCode(item.UnitCode);
    if (device && device->DosDevice() != 0)
      writers.push_back({device->DosDevice(), QString::fromStdString(item.Text), item.UnitCode});
  }
  return writers;
}

const std::vector<QString>& TaskSpeedChoices() {
  static const std::vector<QString> speeds = {QStringLiteral("Auto"), QStringLiteral("40x"), QStringLiteral("32x"),
                                              QStringLiteral("24x"),  QStringLiteral("20x"), QStringLiteral("18x"),
                                              QStringLiteral("16x"),  QStringLiteral("12x"), QStringLiteral("10x"),
                                              QStringLiteral("8x"),   QStringLiteral("6x"),  QStringLiteral("4x"),
                                              QStringLiteral("2.4x"), QStringLiteral("2x"),  QStringLiteral("1x")};
  return speeds;
}

bool IsTaskSpeed(const QString& speed) {
  if (speed == u"MAX") return true;
  const auto& choices = TaskSpeedChoices();
  return std::find(choices.begin(), choices.end(), speed) != choices.end();
}
