#pragma once
// A capacity bar: coloured gradient sections measured against Max, the rest of the bar
// in the background colours, the whole bar in the overload colours once the sections
// reach Max, a caption on top and a fading mirror image below. Colours are the class
// library's 32-bit values (0x00BBGGRR); 0x1FFFFFFF is "none".

#include <QImage>
#include <QRandomGenerator>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

using TQelColor = std::uint32_t;
constexpr TQelColor QEL_COLOR_NONE = 0x1FFFFFFF;

class TQelStackedProgressBarSections;

class TQelStackedProgressBarSection {
 public:
  explicit TQelStackedProgressBarSection(TQelStackedProgressBarSections& owner);

  TQelColor GradientColor() const { return FGradientColor; }
  void SetGradientColor(TQelColor v);
  TQelColor GradientColorTo() const { return FGradientColorTo; }
  void SetGradientColorTo(TQelColor v);
  std::int64_t Length() const { return FLength; }
  void SetLength(std::int64_t v);

 private:
  friend class TQelStackedProgressBarSections;
  TQelStackedProgressBarSections& FOwner;
  TQelColor FGradientColor = 0;
  TQelColor FGradientColorTo = 0;
  std::int64_t FLength = 0;
};

class TQelStackedProgressBarSections {
 public:
  TQelStackedProgressBarSections();

  TQelStackedProgressBarSection& Add();
  void Clear();
  int Count() const { return static_cast<int>(FItems.size()); }
  TQelStackedProgressBarSection& Items(int i) { return *FItems.at(static_cast<std::size_t>(i)); }
  const TQelStackedProgressBarSection& Items(int i) const { return *FItems.at(static_cast<std::size_t>(i)); }
  // The sum of the lengths of the sections before section i.
  std::int64_t Start(int i) const;

  // Raised after every change of an item (and of the list).
  std::function<void()> FOnItemChanged;

 private:
  friend class TQelStackedProgressBarSection;
  void Changed() const;
  TQelColor RandomColor(int low, int high);

  std::vector<std::unique_ptr<TQelStackedProgressBarSection>> FItems;
  // The random colours of new sections; a generator of its own, never the process's.
  QRandomGenerator FRandom;
};

class TQelStackedProgressBar : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool Reflection READ Reflection WRITE SetReflection)
  Q_PROPERTY(int ReflectionSize READ ReflectionSize WRITE SetReflectionSize)
  Q_PROPERTY(int ReflectionOpacityStart READ ReflectionOpacityStart WRITE SetReflectionOpacityStart)
  Q_PROPERTY(int ReflectionOpacityEnd READ ReflectionOpacityEnd WRITE SetReflectionOpacityEnd)
  Q_PROPERTY(int ReflectionAxis READ ReflectionAxis WRITE SetReflectionAxis)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(qint64 Max READ Max WRITE SetMax)
  Q_PROPERTY(quint32 BackgroundColor READ BackgroundColor WRITE SetBackgroundColor)
  Q_PROPERTY(quint32 BackgroundColorTo READ BackgroundColorTo WRITE SetBackgroundColorTo)
  Q_PROPERTY(quint32 OverloadColor READ OverloadColor WRITE SetOverloadColor)
  Q_PROPERTY(quint32 OverloadColorTo READ OverloadColorTo WRITE SetOverloadColorTo)
  Q_PROPERTY(quint32 BorderColor READ BorderColor WRITE SetBorderColor)

 public:
  explicit TQelStackedProgressBar(QWidget* parent = nullptr);

  bool Reflection() const { return FReflection; }
  void SetReflection(bool v) { Store(FReflection, v); }
  int ReflectionSize() const { return FReflectionSize; }
  void SetReflectionSize(int v) { Store(FReflectionSize, v); }
  int ReflectionOpacityStart() const { return FReflectionOpacityStart; }
  void SetReflectionOpacityStart(int v) { Store(FReflectionOpacityStart, v); }
  int ReflectionOpacityEnd() const { return FReflectionOpacityEnd; }
  void SetReflectionOpacityEnd(int v) { Store(FReflectionOpacityEnd, v); }
  int ReflectionAxis() const { return FReflectionAxis; }
  void SetReflectionAxis(int v) { Store(FReflectionAxis, v); }
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& v) { Store(FCaption, v); }
  qint64 Max() const { return FMax; }
  void SetMax(qint64 v) { Store(FMax, v); }
  TQelColor BackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(TQelColor v) { Store(FBackgroundColor, v); }
  TQelColor BackgroundColorTo() const { return FBackgroundColorTo; }
  void SetBackgroundColorTo(TQelColor v) { Store(FBackgroundColorTo, v); }
  TQelColor OverloadColor() const { return FOverloadColor; }
  void SetOverloadColor(TQelColor v) { Store(FOverloadColor, v); }
  TQelColor OverloadColorTo() const { return FOverloadColorTo; }
  void SetOverloadColorTo(TQelColor v) { Store(FOverloadColorTo, v); }
  TQelColor BorderColor() const { return FBorderColor; }
  void SetBorderColor(TQelColor v) { Store(FBorderColor, v); }
  TQelStackedProgressBarSections& Sections() { return FSections; }

  // The bar as painted, at the widget's size.
  QImage Render() const;
  // The opacity of reflection row i (0 = the bar's bottom row), 0..255.
  int ReflectionRowOpacity(int i) const;

  QSize sizeHint() const override { return {200, 40}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  template <typename T>
  void Store(T& field, const T& v) {
    field = v;
    update();
  }
  QImage RenderBar(int width, int height) const;
  QImage RenderReflection(const QImage& bar) const;

  bool FReflection = true;
  qint64 FMax = 100;
  TQelStackedProgressBarSections FSections;
  TQelColor FBorderColor = 0;
  TQelColor FBackgroundColor = 0x808080;
  TQelColor FBackgroundColorTo = 0xC0C0C0;
  TQelColor FOverloadColor = 0xCACAFF;
  TQelColor FOverloadColorTo = 0x0000FF;
  QString FCaption;
  int FReflectionSize = 10;
  int FReflectionOpacityStart = 120;
  int FReflectionOpacityEnd = 0;
  int FReflectionAxis = 2;
};

// The class library's colour as an opaque pixel.
QRgb QelColorToRgb(TQelColor c);
