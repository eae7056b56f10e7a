#pragma once
// One set of body and caption settings shared by the panels linked to it: a panel
// takes them when linked, and each later change reaches every linked panel.

#include <QObject>
#include <QPointer>
#include <vector>

#include "foundation/controls/QelPanel.h"

struct TQelBodySettings {
  int BorderSize = 2;
  QColor BorderColor = QColor(0x99, 0xB4, 0xD1);
  bool CanCollaps = true, CanMove = true, CanSize = true, Ctl3D = true, ShowButton = true;
  QColor Color;
  TQelSizeableDirection SizeableDirections;
};

class TQelPanelStyler : public QObject {
 public:
  explicit TQelPanelStyler(QObject* parent = nullptr) : QObject(parent) {}
  ~TQelPanelStyler() override;

  const TQelBodySettings& BodySettings() const { return FBody; }
  const TQelCaptionSettings& CaptionSettings() const { return FCaption; }
  // Stores the settings and applies each changed one to the linked panels.
  void SetBodySettings(TQelBodySettings s);
  void SetCaptionSettings(const TQelCaptionSettings& s);

 private:
  friend class TQelPanel;
  // What linking copies: all but the border colour and the caption's visibility.
  void ApplyTo(TQelPanel& panel) const;

  TQelBodySettings FBody;
  TQelCaptionSettings FCaption;
  std::vector<QPointer<TQelPanel>> FPanels;
};
