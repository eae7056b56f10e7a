/*
 * Finds a stream by its stream_index, not its place in the list, by linear scan; the collection
 * keeps ownership of the result.
 */
#include "media/model/InputStreams.h"

bool Tinput_streams::Find_stream_by_id(int32_t id, Tinput_stream*& Stream) const {
  Stream = Stream_by_index(id);
  return Stream != nullptr;
}

Tinput_stream* Tinput_streams::Stream_by_index(int32_t id) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->stream_index() == id) return Items(i);
  return nullptr;
}
