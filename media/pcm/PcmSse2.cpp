/*
 * Runs the five conversions in vector steps and fills the SSE2 table, which the SSE4.1 level
 * copies except for one entry. Each loop takes full steps with unaligned loads and stores, then
 * finishes the remainder with scalar code that follows the plain rules. Results must stay bit for
 * bit equal to the plain table's, which the tests check with memcmp.
 */
#include <emmintrin.h>

#include "media/pcm/PcmKernels.h"

namespace {

const float* Sse2FloatToS16(const float* src, int16_t* dst, size_t count) {
  const __m128 scale = _mm_set1_ps(32768.0f), lo = _mm_set1_ps(-32768.0f), hi = _mm_set1_ps(32767.0f);
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    // max then min, in this operand order, hold NaN to -32768 as the plain rule does.
    const __m128 a = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(src + i), scale), lo), hi);
    const __m128 b = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(src + i + 4), scale), lo), hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b)));
  }
  for (; i < count; ++i) dst[i] = pcm_plain::FloatToS16(src[i]);
  return src + count;
}

const int32_t* Sse2S32ToS16(const int32_t* src, int16_t* dst, size_t count) {
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i a = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), 16);
    const __m128i b = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4)), 16);
    // After the shift the values fit 16 bits, so the saturating pack changes none of them.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packs_epi32(a, b));
  }
  for (; i < count; ++i) dst[i] = static_cast<int16_t>(src[i] >> 16);
  return src + count;
}

__m128i Load(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Two frames (three vectors) to [L0 R0 L1 R1] in 32 bits.
__m128i DownmixTwo(const int32_t* f) {
  // The lanes are a = FL0 FR0 C0 LFE0, b = SL0 SR0 FL1 FR1 and c = C1 LFE1 SL1 SR1. The casts
  // change no bits; they let a float shuffle pick from two registers.
  const __m128 a = _mm_castsi128_ps(Load(f)), b = _mm_castsi128_ps(Load(f + 4)), c = _mm_castsi128_ps(Load(f + 8));
  const __m128i fronts = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 2, 1, 0)));     // FL0 FR0 FL1 FR1
  const __m128i centres = _mm_castps_si128(_mm_shuffle_ps(a, c, _MM_SHUFFLE(0, 0, 2, 2)));    // C0 C0 C1 C1
  const __m128i surrounds = _mm_castps_si128(_mm_shuffle_ps(b, c, _MM_SHUFFLE(3, 2, 1, 0)));  // SL0 SR0 SL1 SR1
  const __m128i s = _mm_srai_epi32(surrounds, 17);
  // Swapping neighbours and adding puts SL + SR in both lanes of a frame. The shift comes before
  // the sum, as in the plain rule, since shifting the sum could change the last bit.
  __m128i sum = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(2, 3, 0, 1)));
  // Arguments run from the highest lane down, so -1 falls on lanes 0 and 2, the left outputs.
  // There the xor gives ~x and subtracting -1 gives -x: 4096 goes to -4097, then -4096. Zero
  // leaves the right lanes as they are.
  const __m128i left = _mm_set_epi32(0, -1, 0, -1);
  sum = _mm_sub_epi32(_mm_xor_si128(sum, left), left);  // negated on the left
  return _mm_add_epi32(_mm_add_epi32(_mm_srai_epi32(fronts, 16), _mm_srai_epi32(centres, 17)), sum);
}

const int32_t* Sse2Downmix(const int32_t* src, int16_t* dst, size_t frames) {
  size_t i = 0;
  // The pack holds the 32-bit sums to 16 bits as Saturate does. src moves with the loop, so the
  // tail goes on from it while i only places the output.
  for (; i + 4 <= frames; i += 4, src += 24)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i), _mm_packs_epi32(DownmixTwo(src), DownmixTwo(src + 12)));
  for (; i < frames; ++i, src += 6) {
    dst[2 * i] = pcm_plain::DownmixLeft(src);
    dst[2 * i + 1] = pcm_plain::DownmixRight(src);
  }
  return src;
}

const int32_t* Sse2S32ToFloat(const int32_t* src, float* dst, size_t count) {
  const __m128 scale = _mm_set1_ps(1.0f / 2147483648.0f);
  size_t i = 0;
  for (; i + 4 <= count; i += 4) _mm_storeu_ps(dst + i, _mm_mul_ps(_mm_cvtepi32_ps(Load(src + i)), scale));
  for (; i < count; ++i) dst[i] = static_cast<float>(src[i]) * (1.0f / 2147483648.0f);
  return src + count;
}

const int16_t* Sse2S16ToFloat(const int16_t* src, float* dst, size_t count) {
  const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    // For example, -32768 is 0x8000, doubled to 0x80008000 and shifted to 0xFFFF8000, still
    // -32768.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    // Each value into the top half of a 32-bit lane, then shifted down with its sign.
    const __m128i a = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16), b = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
    _mm_storeu_ps(dst + i, _mm_mul_ps(_mm_cvtepi32_ps(a), scale));
    _mm_storeu_ps(dst + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(b), scale));
  }
  for (; i < count; ++i) dst[i] = static_cast<float>(src[i]) * (1.0f / 32768.0f);
  return src + count;
}

}  // namespace

// Entries are matched by position; the second and third have the same type, so swapping them would
// still compile.
const TPcmConverters kPcmSse2 = {Sse2FloatToS16, Sse2S32ToS16, Sse2Downmix, Sse2S32ToFloat, Sse2S16ToFloat};
