/*
 * Binds the scalar reference kernels into the table that serves SIMD_PLAIN.
 */
#include "picture/simd/LinePlainKernels.h"
#include "picture/simd/LineVariants.h"

const TLinePrimitives& PlainLineTable() {
  // Filled by position, so the order must follow the members of TLinePrimitives: the Msb and Lsb
  // slots share a signature, and a swap would still compile. The template argument is the alpha's
  // byte within a pixel, 3 for Msb and 0 for Lsb.
  static const TLinePrimitives table = {PlainMoveLine,
                                        PlainFillLine16,
                                        PlainFillLine24,
                                        PlainFillLine32,
                                        PlainSetChannel32,
                                        PlainBlendLine32<3>,
                                        PlainBlendLine32<0>,
                                        PlainMixLine32,
                                        PlainBlendLine32Master<3>,
                                        PlainBlendLine32Master<0>,
                                        PlainBlendLine8,
                                        PlainMixLine8,
                                        PlainBlendLine8Master,
                                        PlainSubsampleLine,
                                        PlainSplitLine};
  return table;
}
