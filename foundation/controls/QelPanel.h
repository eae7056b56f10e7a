#pragma once
// A panel that draws its own frame (flat in one colour, or a double 3D frame) and an
// optional caption bar with a collapse button. The caption colour follows the focus;
// the button or a double click on the caption collapses the panel to its caption;
// the caption moves the panel inside its parent and the allowed edges resize it. A
// TQelPanelStyler carries one set of settings for every panel linked to it.

#include <QColor>
#include <QFont>
#include <QFrame>

#include <functional>
#include <vector>

class TQelPanelStyler;

enum TBackgroundType { btImage, btSolid };
enum TCaptionAlignment { caLeft, caRight, caCenter };

struct TQelSizeableDirection {
  bool SdUp = false, SdDown = false, SdLeft = false, SdRight = false;
  bool operator==(const TQelSizeableDirection&) const = default;
};

// What a point of the panel does, in the system's hit-test codes.
enum TPanelHit { phClient = 1, phCaption = 2, phButton = 8, phLeft = 10, phRight = 11, phTop = 12, phBottom = 15 };

struct TQelCaptionSettings {
  TCaptionAlignment Alignment = caLeft;
  int Height = 16;
  QFont Font;
  QColor Color = QColor(0x99, 0xB4, 0xD1);  // focused
  QColor ColorUnfocused = QColor(0xBF, 0xCD, 0xDB);
  QColor ColorCollapsed = QColor(0x80, 0x80, 0x80);
  QColor ButtonColor = Qt::black;
  QColor ButtonColorOnHover = QColor(0x00, 0x80, 0x00);
  bool Visible = false;
};

class TQelPanel : public QFrame {
 public:
  explicit TQelPanel(QWidget* parent = nullptr);
  ~TQelPanel() override;

  int BorderSize() const { return FBorderSize; }
  // Rounded toward zero to an even number.
  void SetBorderSize(int v);
  QColor BorderColor() const { return FBorderColor; }
  void SetBorderColor(const QColor& c);
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool v);
  QColor Color() const { return FColor; }
  void SetColor(const QColor& c);

  // The caption: its settings and its text.
  const TQelCaptionSettings& Caption() const { return FCaption; }
  QString CaptionText() const { return FCaptionText; }
  void SetCaptionText(const QString& t);
  void SetCaptionVisible(bool v);
  void SetCaptionHeight(int h);
  // A font larger than the caption raises it to twice its point size.
  void SetCaptionFont(const QFont& f);
  void SetCaptionSettings(const TQelCaptionSettings& s);

  bool CanCollaps = true, CanMove = true, CanSize = true, ShowButton = true;
  TQelSizeableDirection SizeableDirections;

  bool Collapsed() const { return FCollapsed; }
  void SetCollapsed(bool v);
  std::function<void(TQelPanel&)> OnExpand, OnShow, OnHide;
  void ShowPanel();
  void HidePanel();

  // The collapse button in client coordinates; empty without a button.
  QRect ExpandButtonRect() const;
  // What the point (client coordinates: 0,0 is the top left of the area inside the
  // caption and border) does.
  TPanelHit HitTest(QPoint client) const;

  TQelPanelStyler* Styler() const { return FStyler; }
  // Links (or, with null, unlinks) a styler: linking copies its settings.
  void SetStyler(TQelPanelStyler* styler);
  TBackgroundType BackgroundType() const { return FBckgType; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  friend class TQelPanelStyler;
  void UpdateMargins();
  int MinimumHeight() const;
  QPoint ToClient(QPoint widget) const;
  void Activate();

  int FBorderSize = 2;
  QColor FBorderColor = QColor(0x99, 0xB4, 0xD1);
  bool FCtl3D = true;
  QColor FColor;
  TQelCaptionSettings FCaption;
  QString FCaptionText;
  bool FCollapsed = false;
  int FSaveHeight = 150;
  bool FOverButton = false;
  TBackgroundType FBckgType = btSolid;
  TQelPanelStyler* FStyler = nullptr;  // unlinks itself when it goes
  // A drag in progress: what it does and where it started.
  TPanelHit FDrag = phClient;
  QPoint FDragStart;
  QRect FDragGeometry;
};
