#pragma once
// How the vector RGB-to-YUV kernels lay out one table: which byte position each of their
// three component slots reads, which multiplier each (row, slot) takes and where the
// exceptions apply. Worked out once per stripe at the baseline instruction set, so that the
// AVX2 and AVX-512 kernels share it without sharing inline code built for either.

#include "picture/convert/ConvertKernels.h"

#include <cstdint>

// How a table's exceptions are applied: none; one, on Y or on U (slot 0); two, on slots 0
// and 1, each on its own row. Every delta is 1.
enum class EExceptions { None, OneOnY, OneOnU, Two };

struct TRgbToYuvVectorPlan {
  // False when fixed point does not reproduce the table in this form: more than two
  // exceptions, two on one position, a delta other than 1, or a luma share below zero
  // (the kernels add the luma offset after clamping).
  bool usable = false;
  EExceptions mode = EExceptions::None;
  // U and V swap roles when that puts a lone chroma exception on U; the caller swaps the
  // chroma planes.
  bool swapChroma = false;
  int32_t position[3] = {0, 1, 2};  // byte position of slot s, from the pixel's first colour byte
  int16_t mul[3][3] = {};           // [Y, U, V as the kernel sees them][slot]
  int16_t exceptionValue[2] = {};
  // A lone exception whose share has the exact high-half form: kernels that take it compute
  // that share as ((x + highOffset) * highMul) >> 16 in place of the compare.
  bool high = false;
  int16_t highOffset = 0, highMul = 0;
  int8_t exceptionRow[2] = {};  // the kernel's row of exception e, which reads slot e
  // The 32-bit gather of one 128-bit lane of four pixels starting at firstByte: pair puts
  // slots 0 and 1 into 16-bit lanes 0-3 and 4-7, single puts slot 2 into lanes 0-3.
  uint8_t pair32[16] = {}, single32[16] = {};
};

TRgbToYuvVectorPlan PlanRgbToYuvVectors(const TRgbToYuvLut& lut, int32_t firstByte);
