#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>
#include <memory>
#include <vector>

#include "audio/core/AudioFilterFactory.h"
#include "audio/core/FilterParameters.h"
#include "platform/base/QelError.h"

// A filter with one published property of every kind, and a counted list of points.
class TProbePoint : public QObject {
  Q_OBJECT
  Q_PROPERTY(float x MEMBER x)
  Q_PROPERTY(float y MEMBER y)

 public:
  float x = 0, y = 0;
};

class TProbeCurve : public TAudioParameterCollection {
  Q_OBJECT

 public:
  int Count() const override { return int(FPoints.size()); }
  QObject* Item(int index) const override { return FPoints.at(index).get(); }
  void Clear() override { FPoints.clear(); }
  QObject* Add() override { return FPoints.emplace_back(std::make_unique<TProbePoint>()).get(); }
  TProbePoint& Point(int index) const { return *FPoints.at(index); }

 private:
  std::vector<std::unique_ptr<TProbePoint>> FPoints;
};

class TProbeFilter : public TAudioFilterBase {
  Q_OBJECT
  Q_PROPERTY(int frames MEMBER frames)
  Q_PROPERTY(TProbeCurve* Curve READ Curve)
  Q_PROPERTY(qint64 duration MEMBER duration)
  Q_PROPERTY(bool enabled MEMBER enabled)
  Q_PROPERTY(float level MEMBER level)
  Q_PROPERTY(TProbeMode mode MEMBER mode)
  Q_PROPERTY(QString label MEMBER label)

 public:
  enum TProbeMode { PM_SOFT, PM_HARD };
  Q_ENUM(TProbeMode)

  TProbeFilter() {
    FCurve.Add();
    FCurve.Add();
    FCurve.Point(0).x = -60;
    FCurve.Point(0).y = 40;
    FCurve.Point(1).y = -10;
  }
  TProbeCurve* Curve() { return &FCurve; }

  int frames = 1536;
  qint64 duration = 20000;
  bool enabled = true;
  float level = 1.0f;
  TProbeMode mode = PM_SOFT;
  QString label;

  void Filter(TAudioSender) override {}
  void UnInit() override {}

 private:
  TProbeCurve FCurve;
};

namespace {

struct Registered {
  Registered() { RegisterAudioFilter<TProbeFilter>(); }
};

std::unique_ptr<TProbeFilter> NewProbe() {
  static Registered once;
  auto filter = AudioFilterFactory().GetFilter("tprobefilter");
  return std::unique_ptr<TProbeFilter>(qobject_cast<TProbeFilter*>(filter.release()));
}

}  // namespace

TEST(FilterParametersTest, FactoryFindsClassesWithoutRegardToCase) {
  ASSERT_NE(NewProbe(), nullptr);
  EXPECT_TRUE(AudioFilterFactory().have_filter("TPROBEFILTER"));
  EXPECT_FALSE(AudioFilterFactory().have_filter("tprobefilte"));
  EXPECT_EQ(AudioFilterFactory().GetFilter("tprobefilte"), nullptr);
  EXPECT_EQ(AudioFilterFactory().GetFilter(""), nullptr);
  // A second class of the same name is not added: the first one keeps answering.
  EXPECT_TRUE(AudioFilterFactory().RegisterAudioFilter({"TProbeFilter", nullptr}));
  EXPECT_NE(AudioFilterFactory().GetFilterclass("TProbeFilter")->create, nullptr);
  EXPECT_EQ(NewProbe()->ClassName(), "TProbeFilter");
}

TEST(FilterParametersTest, ApplyTable) {
  struct Case {
    const char* what;
    QStringList lines;
    int frames, points;
    qint64 duration;
    bool enabled;
    float level, firstX;
  };
  const Case cases[] = {
      {"empty list empties the curve only", {}, 1536, 0, 20000, true, 1.0f, 0},
      {"count alone", {"TProbeFilter.TProbeCurve.count=2"}, 1536, 2, 20000, true, 1.0f, 0},
      {"property name instead of class name", {"TProbeFilter.Curve.count=2"}, 1536, 0, 20000, true, 1.0f, 0},
      {"items",
       {"tprobefilter.tprobecurve.COUNT=1", "TProbeFilter.TProbeCurve.1.x=-30.5"},
       1536,
       1,
       20000,
       true,
       1.0f,
       -30.5f},
      {"keys in any case, values as given",
       {"TPROBEFILTER.FRAMES=1152", "TProbeFilter.ENABLED=FALSE", "TProbeFilter.level=0.25"},
       1152,
       0,
       20000,
       false,
       0.25f,
       0},
      {"first matching line wins", {"TProbeFilter.frames=512", "TProbeFilter.frames=1024"}, 512, 0, 20000, true, 1, 0},
      {"unparsable numbers keep their value",
       {"TProbeFilter.frames=12x", "TProbeFilter.level=0,5", "TProbeFilter.duration=2147483648"},
       1536,
       0,
       20000,
       true,
       1.0f,
       0},
      {"64-bit read in the 32-bit range", {"TProbeFilter.duration=-2147483648"}, 1536, 0, -2147483648LL, true, 1, 0},
      {"empty values and lines without =",
       {"TProbeFilter.frames=", "TProbeFilter.level 2", "=3"},
       1536,
       0,
       20000,
       true,
       1.0f,
       0},
  };
  for (const Case& c : cases) {
    auto probe = NewProbe();
    probe->SetParameters(c.lines);
    EXPECT_EQ(probe->frames, c.frames) << c.what;
    EXPECT_EQ(probe->Curve()->Count(), c.points) << c.what;
    EXPECT_EQ(probe->duration, c.duration) << c.what;
    EXPECT_EQ(probe->enabled, c.enabled) << c.what;
    EXPECT_EQ(probe->level, c.level) << c.what;
    if (c.points > 0) {
      EXPECT_EQ(probe->Curve()->Point(0).x, c.firstX) << c.what;
    }
  }
}

TEST(FilterParametersTest, BadMemberNameRaisesAfterEarlierProperties) {
  auto probe = NewProbe();
  EXPECT_THROW(probe->SetParameters({"TProbeFilter.frames=1024", "TProbeFilter.enabled=yes"}), EQelBadInput);
  EXPECT_EQ(probe->frames, 1024);
  EXPECT_TRUE(probe->enabled);
  EXPECT_THROW(probe->SetParameters({"TProbeFilter.mode=PM_MEDIUM"}), EQelBadInput);
  probe->SetParameters({"TProbeFilter.mode=pm_hard"});
  EXPECT_EQ(probe->mode, TProbeFilter::PM_HARD);
}

TEST(FilterParametersTest, CollectListsEveryValueAndRoundTrips) {
  auto probe = NewProbe();
  EXPECT_EQ(probe->Parameters(), (QStringList{"TProbeFilter.frames=1536", "TProbeFilter.TProbeCurve.count=2",
                                              "TProbeFilter.TProbeCurve.1.x=-60", "TProbeFilter.TProbeCurve.1.y=40",
                                              "TProbeFilter.TProbeCurve.2.x=0", "TProbeFilter.TProbeCurve.2.y=-10",
                                              "TProbeFilter.duration=20000", "TProbeFilter.enabled=True",
                                              "TProbeFilter.level=1", "TProbeFilter.mode=PM_SOFT"}));

  // Awkward values under a locale whose decimal separator is a comma.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  probe->level = 0.1f;
  probe->duration = 1LL << 40;
  probe->label = "a=b";
  probe->Curve()->Point(1).x = -1.5e-7f;
  const QStringList lines = probe->Parameters();
  EXPECT_TRUE(lines.contains("TProbeFilter.level=0.100000001490116")) << lines.join('\n').toStdString();
  EXPECT_TRUE(lines.contains("TProbeFilter.duration=1099511627776"));
  EXPECT_TRUE(lines.contains("TProbeFilter.label=a=b"));

  auto copy = NewProbe();
  copy->SetParameters(lines);
  EXPECT_EQ(copy->level, 0.1f);
  EXPECT_EQ(copy->Curve()->Point(1).x, -1.5e-7f);
  EXPECT_EQ(copy->label, "a=b");
  // The 64-bit value does not fit the 32-bit reading: the copy keeps its own.
  EXPECT_EQ(copy->duration, 20000);
  copy->duration = probe->duration;
  EXPECT_EQ(copy->Parameters(), lines);
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale::c());
}

#include "FilterParametersTest.moc"
