/*
 * Fills a vector the caller has already sized; the returned count may exceed the entries written.
 */
#include "media/model/FileDescriptor.h"

int TBase_AVFile::list_all_streams(std::vector<TBase_AVStream*>& SL) const {
  for (int i = 0; i < Fstreams_count && Fstreams && i < static_cast<int>(SL.size()); ++i)
    SL[static_cast<size_t>(i)] = Fstreams->Items(i);
  return Fstreams_count;
}
