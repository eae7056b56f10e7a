#include "foundation/controls/QelDialogs.h"

#include <QRegularExpression>

int ModalResultOf(TMsgDlgBtn b) {
  static constexpr int kResults[] = {6, 7, 1, 2, 3, 4, 5, 8, 9, 10, 0, 11};
  return kResults[b];
}

QString ButtonCaption(TMsgDlgBtn b) {
  static const char* const kCaptions[] = {"Yes",    "No",  "OK",        "Cancel",     "Abort", "Retry",
                                          "Ignore", "All", "No to all", "Yes to all", "Help",  "Close"};
  return QString::fromLatin1(kCaptions[b]);
}

void TQelDialogsBody::SetDialogType(TMsgDlgType t) {
  if (t == FDialogType) return;
  FDialogType = t;
  static const QStringList kNames = {QStringLiteral("Warning"), QStringLiteral("Error"), QStringLiteral("Information"),
                                     QStringLiteral("Confirmation")};
  if (t != mtCustom && (Caption.isEmpty() || kNames.contains(Caption))) Caption = kNames[t];
}

TQelDialogsBody& TQelDialogsBodyCollection::Add() {
  auto item = std::make_unique<TQelDialogsBody>();
  for (int n = Count();; ++n) {
    const QString key = QStringLiteral("regKey%1").arg(n);
    if (!Find(key)) {
      item->RegKey = key;
      break;
    }
  }
  FItems.push_back(std::move(item));
  return *FItems.back();
}

TQelDialogsBody* TQelDialogsBodyCollection::Find(const QString& key) const {
  for (const auto& item : FItems)
    if (item->RegKey == key) return item.get();
  return nullptr;
}

void TQelDialogsBodyCollection::Assign(const TQelDialogsBodyCollection& other) {
  FItems.clear();
  for (const auto& item : other.FItems) FItems.push_back(std::make_unique<TQelDialogsBody>(*item));
}

QStringList SplitDialogText(const QString& text) {
  return text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts);
}
