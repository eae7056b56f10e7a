#pragma once
// The compressor's gain curve: knots of (input level, gain) in dB, expected in
// ascending level order and used in the order they are given.

#include <QObject>
#include <memory>
#include <vector>

#include "audio/core/FilterParameters.h"
#include "audio/dsp/CompressorGain.h"

class TKnot : public QObject {
  Q_OBJECT
  Q_PROPERTY(float GaindB MEMBER GaindB)
  Q_PROPERTY(float LeveldB MEMBER LeveldB)

 public:
  float GaindB = 0.0f;
  float LeveldB = 0.0f;

  void AssignTo(TKnot& dest) const {
    dest.GaindB = GaindB;
    dest.LeveldB = LeveldB;
  }
};

class TKnotArray : public TAudioParameterCollection {
  Q_OBJECT

 public:
  int Count() const override { return int(FKnots.size()); }
  TKnot* Item(int index) const override { return FKnots.at(index).get(); }
  void Clear() override { FKnots.clear(); }
  TKnot* Add() override;
  TKnot& Add(float level, float gain);
  void Assign(const TKnotArray& source);

  // One knot per level with the gain at the same place, sorted; nothing happens when
  // there are fewer gains than levels.
  void build(const std::vector<float>& levels, const std::vector<float>& gains);
  // Two knots, lowest level first, not sorted.
  void build_linear(float src_lowest_level, float src_highest_level, float gain_at_lowest, float gain_at_highest);
  void Sort();
  float target_gain(float level) const;
  std::vector<TKnotPoint> Points() const;

 private:
  std::vector<std::unique_ptr<TKnot>> FKnots;
};
