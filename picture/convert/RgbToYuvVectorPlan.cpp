/*
 * Decides whether a contribution table can be computed with fixed-point multiplies plus at most
 * two corrections, and arranges the data for it. Tables outside that form return early with usable
 * still false. For the rest, the positions with exceptions move to the leading slots first,
 * because the multipliers and shuffle indices are both derived from that final order.
 */
#include "picture/convert/RgbToYuvVectorPlan.h"

#include <algorithm>
#include <cstring>

namespace {

bool LumaSharesNonNegative(const TRgbToYuvLut& lut) {
  for (int j = 0; j < 3; ++j) {
    if (*std::min_element(lut.Y[j], lut.Y[j] + 256) < (j == 0 ? lut.lumaOffset : 0)) {
      return false;
    }
  }
  return true;
}

}  // namespace

TRgbToYuvVectorPlan PlanRgbToYuvVectors(const TRgbToYuvLut& lut, int32_t firstByte) {
  TRgbToYuvVectorPlan plan;
  const int32_t count = lut.exceptionCount;
  const auto deltaOne = [](const TRgbToYuvException& x) { return x.delta == 1; };
  if (!lut.fixedExact || count > 2 || (count == 2 && lut.exceptions[0].position == lut.exceptions[1].position) ||
      !std::all_of(lut.exceptions, lut.exceptions + count, deltaOne) || !LumaSharesNonNegative(lut)) {
    return plan;
  }
  plan.mode = count == 2                   ? EExceptions::Two
              : count == 0                 ? EExceptions::None
              : lut.exceptions[0].row == 0 ? EExceptions::OneOnY
                                           : EExceptions::OneOnU;
  // A lone exception on V is presented as one on U: rowOf becomes {0, 2, 1}, so the kernel's U row
  // computes V.
  plan.swapChroma = count == 1 && lut.exceptions[0].row == 2;
  const int rowOf[3] = {0, plan.swapChroma ? 2 : 1, plan.swapChroma ? 1 : 2};
  for (int32_t e = 0; e < count; ++e) {
    // Exceptions at positions 2 and 0 turn {0, 1, 2} into {2, 1, 0}, then {2, 0, 1}. Distinct
    // positions keep the second swap from moving slot 0.
    std::swap(plan.position[e], *std::find(plan.position, plan.position + 3, lut.exceptions[e].position));
    plan.exceptionValue[e] = lut.exceptions[e].value;
    plan.exceptionRow[e] = static_cast<int8_t>(std::find(rowOf, rowOf + 3, lut.exceptions[e].row) - rowOf);
  }
  if (count == 1 && lut.exceptions[0].highExact) {
    plan.high = true;
    plan.highOffset = lut.exceptions[0].highOffset;
    plan.highMul = lut.exceptions[0].highMul;
  }
  for (int slot = 0; slot < 3; ++slot) {
    for (int row = 0; row < 3; ++row) {
      plan.mul[row][slot] = lut.mul[rowOf[row]][plan.position[slot]];
    }
  }
  // A shuffle index with its high bit set yields zero, which widens each gathered byte to 16 bits.
  std::memset(plan.pair32, 0x80, sizeof plan.pair32);
  std::memset(plan.single32, 0x80, sizeof plan.single32);
  for (ptrdiff_t px = 0; px < 4; ++px) {
    plan.pair32[2 * px] = static_cast<uint8_t>(4 * px + firstByte + plan.position[0]);
    plan.pair32[8 + 2 * px] = static_cast<uint8_t>(4 * px + firstByte + plan.position[1]);
    plan.single32[2 * px] = static_cast<uint8_t>(4 * px + firstByte + plan.position[2]);
  }
  plan.usable = true;
  return plan;
}
