#pragma once
// The entries of libfaad that the AAC decoder calls, bound when an AAC stream is first
// decoded, so that a run that decodes none does not load the library.

#include <neaacdec.h>

// One entry a line.
// clang-format off
#define FENWIX_FAAD_ENTRIES(X)         \
  X(NeAACDecOpen)                      \
  X(NeAACDecClose)                     \
  X(NeAACDecGetCurrentConfiguration)   \
  X(NeAACDecSetConfiguration)          \
  X(NeAACDecInit)                      \
  X(NeAACDecInit2)                     \
  X(NeAACDecDecode)                    \
  X(NeAACDecGetErrorMessage)
// clang-format on

struct TFaadEntries {
// NOLINTNEXTLINE(bugprone-macro-parentheses): a name, not an expression
#define FENWIX_FAAD_ENTRY(name) decltype(&::name) name = nullptr;
  FENWIX_FAAD_ENTRIES(FENWIX_FAAD_ENTRY)
#undef FENWIX_FAAD_ENTRY
};

// The bound entries, loaded at the first call; null when libfaad cannot be loaded or
// lacks one of them (logged once, "AAC: libfaad failed to load - <why>"), and then
// every later call answers the same.
const TFaadEntries* FaadLibrary();
