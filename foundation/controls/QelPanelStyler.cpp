#include "foundation/controls/QelPanelStyler.h"

TQelPanelStyler::~TQelPanelStyler() {
  // The panels outlive it: they fall back to their own plain look.
  const auto panels = FPanels;
  for (const QPointer<TQelPanel>& p : panels)
    if (p) p->SetStyler(nullptr);
}

void TQelPanelStyler::ApplyTo(TQelPanel& p) const {
  p.SetBorderSize(FBody.BorderSize);
  p.CanCollaps = FBody.CanCollaps;
  p.CanMove = FBody.CanMove;
  p.CanSize = FBody.CanSize;
  p.ShowButton = FBody.ShowButton;
  p.SizeableDirections = FBody.SizeableDirections;
  if (FBody.Color.isValid()) p.SetColor(FBody.Color);
  p.SetCtl3D(FBody.Ctl3D);
  TQelCaptionSettings caption = FCaption;
  caption.Visible = p.Caption().Visible;
  p.SetCaptionSettings(caption);
}

void TQelPanelStyler::SetBodySettings(TQelBodySettings s) {
  s.BorderSize -= s.BorderSize % 2;
  const TQelBodySettings old = FBody;
  FBody = s;
  for (const QPointer<TQelPanel>& p : FPanels) {
    if (!p) continue;
    if (s.BorderColor != old.BorderColor) p->SetBorderColor(s.BorderColor);
    ApplyTo(*p);
  }
}

void TQelPanelStyler::SetCaptionSettings(const TQelCaptionSettings& s) {
  const bool visibilityChanged = s.Visible != FCaption.Visible;
  FCaption = s;
  for (const QPointer<TQelPanel>& p : FPanels) {
    if (!p) continue;
    ApplyTo(*p);
    if (visibilityChanged) p->SetCaptionVisible(s.Visible);
  }
}
