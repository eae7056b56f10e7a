#include "foundation/controls/QelPanel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "foundation/controls/QelPanelStyler.h"

TQelPanel::TQelPanel(QWidget* parent) : QFrame(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  FColor = palette().color(QPalette::Button);
  FCaption.Font = font();
  resize(250, 150);
  UpdateMargins();
}

TQelPanel::~TQelPanel() { SetStyler(nullptr); }

void TQelPanel::SetBorderSize(int v) {
  v -= v % 2;
  if (v == FBorderSize) return;
  FBorderSize = v;
  UpdateMargins();
}

void TQelPanel::SetBorderColor(const QColor& c) {
  FBorderColor = c;
  update();
}

void TQelPanel::SetCtl3D(bool v) {
  FCtl3D = v;
  update();
}

void TQelPanel::SetColor(const QColor& c) {
  FColor = c;
  update();
}

void TQelPanel::SetCaptionText(const QString& t) {
  FCaptionText = t;
  update();
}

void TQelPanel::SetCaptionVisible(bool v) {
  FCaption.Visible = v;
  UpdateMargins();
}

void TQelPanel::SetCaptionHeight(int h) {
  FCaption.Height = h;
  UpdateMargins();
}

void TQelPanel::SetCaptionFont(const QFont& f) {
  FCaption.Font = f;
  const int wanted = 2 * qRound(f.pointSizeF());
  if (FCaption.Height < wanted) SetCaptionHeight(wanted);
  update();
}

void TQelPanel::SetCaptionSettings(const TQelCaptionSettings& s) {
  FCaption = s;
  UpdateMargins();
}

int TQelPanel::MinimumHeight() const { return 2 * FBorderSize + (FCaption.Visible ? FCaption.Height : 0); }

void TQelPanel::UpdateMargins() {
  const int top = FBorderSize + (FCaption.Visible ? FCaption.Height : 0);
  setContentsMargins(FBorderSize, top, FBorderSize, FBorderSize);
  setMinimumHeight(MinimumHeight());
  update();
}

void TQelPanel::SetCollapsed(bool v) {
  if (v == FCollapsed) return;
  if (v) {
    FSaveHeight = height();
    FCollapsed = true;
    resize(width(), MinimumHeight());
  } else {
    FCollapsed = false;
    resize(width(), FSaveHeight);
  }
  update();
  if (OnExpand) OnExpand(*this);
}

void TQelPanel::ShowPanel() {
  show();
  if (OnShow) OnShow(*this);
}

void TQelPanel::HidePanel() {
  hide();
  if (OnHide) OnHide(*this);
}

void TQelPanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  if (height() > MinimumHeight()) {
    FCollapsed = false;
    FSaveHeight = height();
  }
}

QRect TQelPanel::ExpandButtonRect() const {
  if (!ShowButton || !CanCollaps || !FCaption.Visible) return {};
  const int b = FBorderSize;
  const QRect widgetRect(QPoint(width() - b - 12, b + 2), QPoint(width() - b - 1, b + 13));
  return widgetRect.translated(-b, -FCaption.Height - b);
}

QPoint TQelPanel::ToClient(QPoint p) const {
  return p - QPoint(FBorderSize, FBorderSize + (FCaption.Visible ? FCaption.Height : 0));
}

TPanelHit TQelPanel::HitTest(QPoint p) const {
  const int w = width() - 2 * FBorderSize;
  const int h = height() - MinimumHeight();
  const int ch = FCaption.Height;
  if (ExpandButtonRect().contains(p)) return phButton;
  if (p.y() <= 0 && !FCaption.Visible && CanSize && SizeableDirections.SdUp) return phTop;
  if (p.y() > -ch && p.y() < h) {
    if (p.x() <= 0) return CanSize && SizeableDirections.SdLeft ? phLeft : phClient;
    if (p.x() >= w) return CanSize && SizeableDirections.SdRight ? phRight : phClient;
    if (p.y() >= 0) return phClient;
  }
  if (p.y() >= h && CanSize && SizeableDirections.SdDown) return phBottom;
  if (p.y() <= -ch && CanSize && SizeableDirections.SdUp) return phTop;
  return CanMove ? phCaption : phClient;
}

void TQelPanel::Activate() {
  if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
  raise();
}

void TQelPanel::mousePressEvent(QMouseEvent* event) {
  const QPoint p = ToClient(event->position().toPoint());
  const TPanelHit hit = HitTest(p);
  if (event->button() != Qt::LeftButton || (hit == phClient && p.y() >= 0)) return QFrame::mousePressEvent(event);
  Activate();
  if (hit == phButton) {
    SetCollapsed(!FCollapsed);
    return;
  }
  FDrag = hit;
  FDragStart = event->globalPosition().toPoint();
  FDragGeometry = geometry();
}

void TQelPanel::mouseMoveEvent(QMouseEvent* event) {
  const bool over = ExpandButtonRect().contains(ToClient(event->position().toPoint()));
  if (over != FOverButton) {
    FOverButton = over;
    update();
  }
  if (!(event->buttons() & Qt::LeftButton) || FDrag == phClient) return QFrame::mouseMoveEvent(event);
  const QPoint d = event->globalPosition().toPoint() - FDragStart;
  QRect g = FDragGeometry;
  switch (FDrag) {
    case phCaption: g.translate(d); break;
    case phLeft: g.setLeft(g.left() + d.x()); break;
    case phRight: g.setRight(g.right() + d.x()); break;
    case phTop: g.setTop(std::min(g.top() + d.y(), g.bottom() - MinimumHeight())); break;
    case phBottom: g.setBottom(g.bottom() + d.y()); break;
    default: break;
  }
  setGeometry(g);
}

void TQelPanel::mouseReleaseEvent(QMouseEvent* event) {
  FDrag = phClient;
  QFrame::mouseReleaseEvent(event);
}

void TQelPanel::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint p = ToClient(event->position().toPoint());
  if (p.y() >= 0 || !FCaption.Visible) return QFrame::mouseDoubleClickEvent(event);
  Activate();
  if (CanCollaps) SetCollapsed(!FCollapsed);
}

void TQelPanel::leaveEvent(QEvent* event) {
  if (FOverButton) {
    FOverButton = false;
    update();
  }
  QFrame::leaveEvent(event);
}

void TQelPanel::focusInEvent(QFocusEvent* event) {
  update();
  QFrame::focusInEvent(event);
}

void TQelPanel::focusOutEvent(QFocusEvent* event) {
  update();
  QFrame::focusOutEvent(event);
}

void TQelPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int b = FBorderSize;
  const QRect all = rect();
  painter.fillRect(contentsRect(), FColor);
  // Border: two frames of half the width each in 3D, else one in the border colour.
  auto frame = [&](QRect r, int width, const QColor& topLeft, const QColor& bottomRight) {
    if (width <= 0) return;
    painter.fillRect(QRect(r.left(), r.top(), r.width(), width), topLeft);
    painter.fillRect(QRect(r.left(), r.top(), width, r.height()), topLeft);
    painter.fillRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width), bottomRight);
    painter.fillRect(QRect(r.right() - width + 1, r.top(), width, r.height()), bottomRight);
  };
  if (FCtl3D) {
    const int half = b / 2;
    const QPalette& pal = palette();
    frame(all, half, pal.color(QPalette::Button), pal.color(QPalette::Shadow));
    frame(all.adjusted(half, half, -half, -half), half, pal.color(QPalette::Light), pal.color(QPalette::Dark));
  } else {
    frame(all, b, FBorderColor, FBorderColor);
  }
  if (!FCaption.Visible) return;
  const QRect c(b, b, width() - 2 * b, FCaption.Height);
  painter.fillRect(c, FCollapsed ? FCaption.ColorCollapsed : hasFocus() ? FCaption.Color : FCaption.ColorUnfocused);
  painter.setFont(FCaption.Font);
  const QRect textRect = c.adjusted(4, b - 1, -15, 0);
  const Qt::Alignment align = FCaption.Alignment == caRight    ? Qt::AlignRight
                              : FCaption.Alignment == caCenter ? Qt::AlignHCenter
                                                               : Qt::AlignLeft;
  painter.drawText(textRect, align | Qt::AlignTop,
                   painter.fontMetrics().elidedText(FCaptionText, Qt::ElideRight, textRect.width()));
  if (ShowButton && CanCollaps) {
    const QPoint o(width() - b - 12, b + 2);
    const int a = FCollapsed ? 4 : 7, e = FCollapsed ? 7 : 4;
    QPainterPath triangle;
    triangle.moveTo(o + QPoint(2, a));
    triangle.lineTo(o + QPoint(8, a));
    triangle.lineTo(o + QPoint(5, e));
    triangle.closeSubpath();
    painter.fillPath(triangle, FOverButton ? FCaption.ButtonColorOnHover : FCaption.ButtonColor);
  }
}

void TQelPanel::SetStyler(TQelPanelStyler* styler) {
  if (FStyler == styler) return;
  if (FStyler) std::erase(FStyler->FPanels, QPointer<TQelPanel>(this));
  FStyler = styler;
  if (styler) {
    styler->FPanels.emplace_back(this);
    styler->ApplyTo(*this);
  } else {
    FBckgType = btSolid;
    update();
  }
}
