#pragma once
// The continuous filter a filter bank is built from, with its tunable parameters written
// to and read from lines "Class.Prop=value". Numbers are always written with a point, so
// a list saved under one locale reads back under any other.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

class TQelKernelBase {
 public:
  // One published parameter: its name, and how to read and set it.
  struct TProperty {
    const char* name;
    float (*get)(const TQelKernelBase&);
    void (*set)(TQelKernelBase&, float);
  };

  TQelKernelBase() = default;
  virtual ~TQelKernelBase() = default;
  TQelKernelBase(const TQelKernelBase&) = delete;
  TQelKernelBase& operator=(const TQelKernelBase&) = delete;

  virtual const char* ClassName() const = 0;
  virtual QString Name() const = 0;
  // Support radius in source samples.
  virtual float Width() const = 0;
  virtual bool Range_Check() const { return false; }
  virtual float Filter(float x) const = 0;

  int32_t Width_Clip() const { return FWidth_Clip; }
  // Values <= 0 mean no bound.
  virtual void SetWidth_Clip(int32_t value) { FWidth_Clip = value > 0 ? value : 0; }

  // Held while a filter bank is built from this kernel.
  std::mutex& Cs() const { return FCs; }
  // Bank-building time in steady-clock nanoseconds.
  int64_t Build_Time() const { return FBuild_Time; }
  int64_t AddBuildTime(int64_t Ts, int64_t Te) { return FBuild_Time += Te - Ts; }
  void ResetBuildTime() { FBuild_Time = 0; }

  QStringList Parameters() const;
  // Lines without a value for a parameter, or with one that does not parse, leave it.
  void SetParameters(const QStringList* list);

 protected:
  virtual std::span<const TProperty> Properties() const { return {}; }
  int32_t FWidth_Clip = 0;

 private:
  mutable std::mutex FCs;
  int64_t FBuild_Time = 0;
};

// Text of a parameter value: the shortest decimal form that reads back to the same float.
QString KernelValueText(float value);
