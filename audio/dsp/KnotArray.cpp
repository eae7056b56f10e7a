#include "audio/dsp/KnotArray.h"

#include <algorithm>

TKnot* TKnotArray::Add() { return FKnots.emplace_back(std::make_unique<TKnot>()).get(); }

TKnot& TKnotArray::Add(float level, float gain) {
  TKnot& knot = *Add();
  knot.LeveldB = level;
  knot.GaindB = gain;
  return knot;
}

void TKnotArray::Assign(const TKnotArray& source) {
  if (&source == this) return;
  Clear();
  for (const auto& knot : source.FKnots) knot->AssignTo(*Add());
}

void TKnotArray::build(const std::vector<float>& levels, const std::vector<float>& gains) {
  if (gains.size() < levels.size()) return;
  Clear();
  for (size_t i = 0; i < levels.size(); ++i) Add(levels[i], gains[i]);
  Sort();
}

void TKnotArray::build_linear(float src_lowest_level, float src_highest_level, float gain_at_lowest,
                              float gain_at_highest) {
  Clear();
  Add(src_lowest_level, gain_at_lowest);
  Add(src_highest_level, gain_at_highest);
}

void TKnotArray::Sort() {
  std::stable_sort(FKnots.begin(), FKnots.end(), [](const auto& a, const auto& b) { return a->LeveldB < b->LeveldB; });
}

float TKnotArray::target_gain(float level) const { return CompressorTargetGain(Points(), level); }

std::vector<TKnotPoint> TKnotArray::Points() const {
  std::vector<TKnotPoint> points;
  points.reserve(FKnots.size());
  for (const auto& knot : FKnots) points.push_back({knot->LeveldB, knot->GaindB});
  return points;
}
