/*
 * Loads libfaad at run time and fills one table with its entries. The first attempt decides, for
 * good or bad, for the rest of the run.
 */
#include "media/aac/FaadLibrary.h"

#include <string>

#include "foundation/log/Log.h"
#include "platform/libraries/SharedLibrary.h"

namespace {

constexpr const char* kFaadFile = "libfaad.so.2";

// The entries, or null with the reason logged.
const TFaadEntries* Bind() {
  static TFaadEntries entries;
  std::string error;
  void* library = fenwix::platform::OpenSharedLibrary(kFaadFile, error);
  bool bound = library != nullptr;
// The && stops at the first entry that fails, so error still names that one when it is logged.
#define FENWIX_FAAD_BIND(name) \
  bound = bound && fenwix::platform::BindSharedLibraryEntry(library, entries.name, #name, error);
  FENWIX_FAAD_ENTRIES(FENWIX_FAAD_BIND)
#undef FENWIX_FAAD_BIND
  if (bound) return &entries;
  if (library) error = std::string(kFaadFile) + " has " + error;
  AddToLog(LK_ERROR, QStringLiteral("AAC: libfaad failed to load - %1").arg(QString::fromStdString(error)));
  return nullptr;
}

}  // namespace

const TFaadEntries* FaadLibrary() {
  static const TFaadEntries* const entries = Bind();
  return entries;
}
