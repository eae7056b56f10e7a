#pragma once
// The tables of each variant, for the binder. Internal to picture/simd.

#include "picture/simd/LinePrimitives.h"

const TLinePrimitives& PlainLineTable();
const TLinePrimitives& Sse41LineTable();
const TLinePrimitives& Avx2LineTable();
