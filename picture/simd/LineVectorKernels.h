/*
 * Blends, mixes, averages and splits lines of pixels a register at a time. The blends and mixes
 * widen bytes into 16-bit lanes, weight them, shift down by 8 and pack them back. In the alpha
 * blends a compare mask then puts back the exact destination byte where alpha is zero. Each loop
 * leaves an index that tells the scalar code where to resume, and VectorLineTable gathers the
 * instantiations for one V.
 */
#pragma once
// The vector line kernels, written once over a register traits class V (128 or 256 bits)
// and instantiated by each variant's file under its own instruction set. Every kernel gives
// the bytes of its reference in LinePlainKernels.h; the tail of a line goes to that reference.
// Internal to picture/simd.

#include "picture/simd/LinePlainKernels.h"
#include "picture/simd/LinePrimitives.h"

#include <immintrin.h>

namespace {

// The weighted sum of the reference blends, on 16-bit lanes of the bytes of one half.
template <class V>
typename V::Reg Blend255Half(typename V::Reg s, typename V::Reg d, typename V::Reg ws, typename V::Reg wd) {
  // The two products are rounded and shifted separately. A lane peaks at 255 * 255 + 128 = 65153,
  // so it does not wrap, and weights that sum to 255 keep the result within a byte. A full weight
  // is not a copy: 200 at weight 255 gives 51128 >> 8 = 199, which is why callers treat the end
  // weights apart.
  const auto half = V::Set16(128);
  return V::Add16(V::template Srli16<8>(V::Add16(V::Mul16(s, ws), half)),
                  V::template Srli16<8>(V::Add16(V::Mul16(d, wd), half)));
}

template <class V>
typename V::Reg Blend256Half(typename V::Reg s, typename V::Reg d, typename V::Reg a) {
  // The weights 255 - a and a + 1 sum to 256, so the sum peaks at 255 * 256 = 65280 and one
  // truncating shift suffices. With s = 10, d = 20, a = 127 it is (2560 + 1280) >> 8 = 15. At a =
  // 255 it yields s exactly, but at a = 0 a trace of s remains: (5100 + 10) >> 8 = 19, not 20.
  return V::template Srli16<8>(
      V::Add16(V::Mul16(d, V::Sub16(V::Set16(255), a)), V::Mul16(s, V::Add16(a, V::Set16(1)))));
}

// Per-pixel alpha spread over the 16-bit lanes of each half of a register of 32-bit pixels.
template <class V, int AlphaByte, bool High>
typename V::Reg AlphaLanes(typename V::Reg s) {
  // The low half holds pixels 0 and 1, the high half starts at byte 8 with pixel 2, matching Lo16
  // and Hi16. For AlphaByte 3 the low half repeats byte 3 in four lanes, then byte 7 in four; the
  // -1 entries clear the upper byte of a lane.
  constexpr int b = High ? 8 : 0;
  return V::Shuffle8(
      s, V::Mask(b + AlphaByte, -1, b + AlphaByte, -1, b + AlphaByte, -1, b + AlphaByte, -1, b + 4 + AlphaByte, -1,
                 b + 4 + AlphaByte, -1, b + 4 + AlphaByte, -1, b + 4 + AlphaByte, -1));
}

template <class V, int AlphaByte, bool Master>
void VecBlendLine32(const uint8_t* src, uint8_t* dst, uint32_t pixels, uint8_t master) {
  constexpr size_t step = V::kBytes / 4;
  // Scaling by master + 1 lets a master of 255 keep alpha unchanged, as a * 256 >> 8 = a, while a
  // master of 0 brings any alpha to 0. Alpha 200 under master 127 becomes 200 * 128 >> 8 = 100.
  const auto zero = V::Zero(), ones = V::Set8(-1), scale = V::Set16(master + 1);
  size_t i = 0;
  for (; i + step <= pixels; i += step) {
    const auto s = V::Load(src + 4 * i), d = V::Load(dst + 4 * i);
    auto aLo = AlphaLanes<V, AlphaByte, false>(s), aHi = AlphaLanes<V, AlphaByte, true>(s);
    if constexpr (Master) {
      aLo = V::template Srli16<8>(V::Mul16(aLo, scale));
      aHi = V::template Srli16<8>(V::Mul16(aHi, scale));
    }
    const auto w = V::Set16(255);
    // The alpha byte of the pixel is blended like its colour bytes.
    auto r = V::Pack16(Blend255Half<V>(V::Lo16(s), V::Lo16(d), aLo, V::Sub16(w, aLo)),
                       Blend255Half<V>(V::Hi16(s), V::Hi16(d), aHi, V::Sub16(w, aHi)));
    const auto a = V::Pack16(aLo, aHi);
    // The rounded sum is one short at the ends for larger values, 200 turning into 199, so alpha 0
    // must restore d and alpha 255 must restore s. The tests use the alpha after master scaling,
    // and as it is spread over all four bytes, a pixel is replaced whole.
    r = V::Select8(r, d, V::Eq8(a, zero));
    r = V::Select8(r, s, V::Eq8(a, ones));
    V::Store(dst + 4 * i, r);
  }
  if constexpr (Master)
    PlainBlendLine32Master<AlphaByte>(src + 4 * i, dst + 4 * i, pixels - i, master);
  else
    PlainBlendLine32<AlphaByte>(src + 4 * i, dst + 4 * i, pixels - i);
}

template <class V, int AlphaByte>
void VecBlendLine32Plain(const uint8_t* src, uint8_t* dst, uint32_t pixels) {
  // Without Master the alpha is used unscaled, so the 255 has no effect on the result.
  VecBlendLine32<V, AlphaByte, false>(src, dst, pixels, 255);
}

template <class V, int AlphaByte>
void VecBlendLine32Master(const uint8_t* src, uint8_t* dst, uint32_t pixels, uint8_t master) {
  VecBlendLine32<V, AlphaByte, true>(src, dst, pixels, master);
}

// Both weights fixed for the line; bytes from offset i on go to the reference.
template <class V>
uint32_t VecMixBytes(const uint8_t* src, uint8_t* dst, uint32_t bytes, unsigned ws, unsigned wd) {
  // Expects ws + wd = 255, as both callers pass. The return value is the number of bytes written,
  // a multiple of the register size.
  const auto vs = V::Set16(ws), vd = V::Set16(wd);
  uint32_t i = 0;
  for (; i + V::kBytes <= bytes; i += V::kBytes) {
    const auto s = V::Load(src + i), d = V::Load(dst + i);
    V::Store(dst + i, V::Pack16(Blend255Half<V>(V::Lo16(s), V::Lo16(d), vs, vd),
                                Blend255Half<V>(V::Hi16(s), V::Hi16(d), vs, vd)));
  }
  return i;
}

template <class V>
void VecMixLine32(const uint8_t* src, uint8_t* dst, uint32_t pixels, uint8_t weight) {
  // Must come before the weights are formed: 254u - 255 would wrap.
  if (weight == 255) return PlainMoveLine(src, dst, 4 * pixels);
  // Weight 127 gives 128 for the source and 127 for the destination. Weight 0 still mixes with 1
  // and 254, so unlike VecMixLine8 it is not a no-op. The register size is a multiple of 4, so the
  // byte count divides into whole pixels.
  const size_t done = VecMixBytes<V>(src, dst, 4 * pixels, weight + 1u, 254u - weight) / 4;
  PlainMixLine32(src + 4 * done, dst + 4 * done, pixels - done, weight);
}

template <class V>
void VecMixLine8(const uint8_t* src, uint8_t* dst, uint32_t bytes, uint8_t weight) {
  // Both ends leave early because the rounded sum would not reproduce them: a byte of 200 would
  // come out as 199.
  if (weight == 0) return;
  if (weight == 255) return PlainMoveLine(src, dst, bytes);
  const uint32_t done = VecMixBytes<V>(src, dst, bytes, weight, 255u - weight);
  PlainMixLine8(src + done, dst + done, bytes - done, weight);
}

template <class V>
void VecBlendLine8(const uint8_t* src, uint8_t* dst, uint32_t bytes, const uint8_t* alpha) {
  uint32_t i = 0;
  for (; i + V::kBytes <= bytes; i += V::kBytes) {
    const auto s = V::Load(src + i), d = V::Load(dst + i), a = V::Load(alpha + i);
    const auto r = V::Pack16(Blend256Half<V>(V::Lo16(s), V::Lo16(d), V::Lo16(a)),
                             Blend256Half<V>(V::Hi16(s), V::Hi16(d), V::Hi16(a)));
    // Only alpha 0 needs a select, since the formula already gives the source at 255.
    V::Store(dst + i, V::Select8(r, d, V::Eq8(a, V::Zero())));
  }
  PlainBlendLine8(src + i, dst + i, bytes - i, alpha + i);
}

template <class V>
void VecBlendLine8Master(const uint8_t* src, uint8_t* dst, uint32_t bytes, const uint8_t* alpha, uint8_t master) {
  // The scaled alpha is (a + 1) * master >> 8, at most 256 * 255 >> 8 = 255. Alpha 127 under
  // master 128 gives 128 * 128 >> 8 = 64.
  const auto one = V::Set16(1), m = V::Set16(master);
  uint32_t i = 0;
  for (; i + V::kBytes <= bytes; i += V::kBytes) {
    const auto s = V::Load(src + i), d = V::Load(dst + i), a = V::Load(alpha + i);
    // a = 0 scales to 0 for every master, so one test covers both of the reference's.
    const auto aLo = V::template Srli16<8>(V::Mul16(V::Add16(V::Lo16(a), one), m));
    const auto aHi = V::template Srli16<8>(V::Mul16(V::Add16(V::Hi16(a), one), m));
    auto r = V::Pack16(Blend256Half<V>(V::Lo16(s), V::Lo16(d), aLo), Blend256Half<V>(V::Hi16(s), V::Hi16(d), aHi));
    const auto scaled = V::Pack16(aLo, aHi);
    r = V::Select8(r, d, V::Eq8(scaled, V::Zero()));
    V::Store(dst + i, V::Select8(r, s, V::Eq8(scaled, V::Set8(-1))));
  }
  PlainBlendLine8Master(src + i, dst + i, bytes - i, alpha + i, master);
}

// One register of outputs for the horizontal shifts 1 and 2 from rows rows of the source.
template <class V, int XShift, int Rows>
typename V::Reg SubsampleStep(const uint8_t* s, ptrdiff_t stride) {
  // The base-2 logarithm of the block's pixel count, so the shift divides the sum and drops the
  // fraction: 2 x 2 gives 2, 4 x 4 gives 4.
  constexpr int shift = XShift + (Rows == 4 ? 2 : Rows == 2 ? 1 : 0);
  constexpr ptrdiff_t n = V::kBytes;
  auto part = [&](ptrdiff_t k) {
    // Sums neighbouring bytes into 16-bit lanes and adds the rows below. Four rows reach at most 4
    // * 510 = 2040, well inside a lane.
    auto sum = V::PairAdd8(V::Load(s + k * n));
    for (int y = 1; y < Rows; ++y) sum = V::Add16(sum, V::PairAdd8(V::Load(s + y * stride + k * n)));
    return sum;
  };
  if constexpr (XShift == 1) {
    return V::PackOrdered16(V::template Srli16<shift>(part(0)), V::template Srli16<shift>(part(1)));
  } else {
    // Four bytes across need a second pairwise sum, which widens to 32 bits; hence four source
    // registers and two rounds of narrowing for one register of output.
    auto quad = [&](int k) { return V::template Srli32<shift>(V::PairAdd16(part(k))); };
    return V::PackOrdered16(V::PackOrdered32(quad(0), quad(1)), V::PackOrdered32(quad(2), quad(3)));
  }
}

template <class V>
void VecSubsampleLine(const uint8_t* src, uint8_t* dst, uint32_t count, int32_t stride, uint32_t xShift,
                      uint32_t yShift) {
  // Packs both shifts into one number, xShift * 4 + yShift: (2,2) is 10, while (2,1) is 9 and
  // falls to the default, which returns before the scalar tail and so writes nothing.
  const unsigned key = (xShift & 3) * 4 + (yShift & 3);
  constexpr size_t n = V::kBytes;
  const ptrdiff_t r = stride;
  size_t i = 0;
  switch (key) {
    case 0: return PlainMoveLine(src, dst, count);
    case 1:
      for (; i + n <= count; i += n) {
        // For 3 and 4 the average is 4, the low bits differ, and 4 - 1 = 3.
        const auto a = V::Load(src + i), b = V::Load(src + r + i);
        // Rounded-up average less the dropped half: the floor.
        V::Store(dst + i, V::Sub8(V::Avg8(a, b), V::And(V::Xor(a, b), V::Set8(1))));
      }
      break;
    case 4:
      // An output byte consumes 2 source bytes here and 4 in the cases with xShift 2, so the
      // source offset grows that much faster than i.
      for (; i + n <= count; i += n) V::Store(dst + i, SubsampleStep<V, 1, 1>(src + 2 * i, r));
      break;
    case 5:
      for (; i + n <= count; i += n) V::Store(dst + i, SubsampleStep<V, 1, 2>(src + 2 * i, r));
      break;
    case 8:
      for (; i + n <= count; i += n) V::Store(dst + i, SubsampleStep<V, 2, 1>(src + 4 * i, r));
      break;
    case 10:
      for (; i + n <= count; i += n) V::Store(dst + i, SubsampleStep<V, 2, 4>(src + 4 * i, r));
      break;
    default: return;
  }
  // Takes the unadvanced pointers and the output index to resume at, unlike the other tails, which
  // get moved pointers.
  PlainSubsampleFrom(src, dst, i, count, stride, xShift, yShift);
}

template <class V>
void VecSplitLine(const uint8_t* src, uint8_t* first, uint8_t* second, uint32_t pairs) {
  constexpr size_t n = V::kBytes;
  size_t i = 0;
  for (; i + n <= pairs; i += n) {
    typename V::Reg even, odd;
    // One step reads two registers of pairs and fills one register for each output.
    V::SplitPairs(V::Load(src + 2 * i), V::Load(src + 2 * i + n), even, odd);
    V::Store(first + i, even);
    V::Store(second + i, odd);
  }
  PlainSplitLine(src + 2 * i, first + i, second + i, pairs - i);
}

template <class V>
TLinePrimitives VectorLineTable() {
  // The fills are the reference loops, vectorised by the compiler for this file's instruction set.
  return {PlainMoveLine,
          PlainFillLine16,
          PlainFillLine24,
          PlainFillLine32,
          PlainSetChannel32,
          VecBlendLine32Plain<V, 3>,
          VecBlendLine32Plain<V, 0>,
          VecMixLine32<V>,
          VecBlendLine32Master<V, 3>,
          VecBlendLine32Master<V, 0>,
          VecBlendLine8<V>,
          VecMixLine8<V>,
          VecBlendLine8Master<V>,
          VecSubsampleLine<V>,
          VecSplitLine<V>};
}

}  // namespace
