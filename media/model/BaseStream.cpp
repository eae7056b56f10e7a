/*
 * Gives an input stream its identity, its discard test and its copy operation. Construction draws
 * a non-zero identity, and assignment overwrites it with the source's, so a copy answers to the
 * same number. The link to an output stream runs both ways, so destruction clears the other end.
 */
#include "media/model/BaseStream.h"

#include <algorithm>

#include "media/model/BaseAvFile.h"
#include "media/model/BaseOutputStream.h"
#include "media/model/UidGenerator.h"

TBase_stream::TBase_stream(TCollection* Collection) : TCollectionItem(Collection) { gen_uid(); }

TBase_stream::~TBase_stream() {
  // Every entry, not only the first: a second one would be left pointing at a freed stream.
  if (Foutput_stream)
    std::replace(Foutput_stream->input_sources.begin(), Foutput_stream->input_sources.end(),
                 static_cast<TBase_stream*>(this), static_cast<TBase_stream*>(nullptr));
}

void TBase_stream::gen_uid() {
  // An existing identity is kept; only a stream whose identity was set back to zero gets a new
  // draw.
  if (Fstream_uid != 0) return;
  TUidGenerator& generator = InputModelUidGenerator();
  // Zero means "none", so a draw that gives it is repeated.
  while (Fstream_uid == 0) Fstream_uid = generator.Next() ^ generator.Next() ^ generator.Next() ^ generator.Next();
}

// The destination starts at 0, so a fresh stream counts as discarded until it is given a number:
// audio number 130 makes it live, provided neither flag is set.
bool TBase_stream::is_discarded() const {
  return FUnsupported || FDiscard || Fdest_stream_index == 0 || Fdest_stream_index == 255;
}

TBase_av_file* TBase_stream::Getcontainer() const {
  // An owner of another class also gives null, so a stream inside a collection can still have no
  // container.
  return Collection() ? dynamic_cast<TBase_av_file*>(Collection()->Owner()) : nullptr;
}

void TBase_stream::Setlanguage(const QString& value) { Flanguage = value; }

bool TBase_stream::Better_Than(const TBase_stream*) const { return false; }

void TBase_stream::AssignTo(TPersistent& Dest) const {
  auto* dest = dynamic_cast<TBase_stream*>(&Dest);
  if (!dest) return;
  dest->Fdescription = Fdescription;
  dest->Flanguage = Flanguage;
  dest->Fdelay = Fdelay;
  dest->Fdest_stream_index = Fdest_stream_index;
  dest->FDiscard = FDiscard;
  dest->FCopy = FCopy;
  dest->Fstream_type = Fstream_type;
  dest->FStream_Index = FStream_Index;
  dest->FRelative_start_time = FRelative_start_time;
  dest->FRelative_end_time = FRelative_end_time;
  dest->FCodec_ID = FCodec_ID;
  dest->FUnsupported = FUnsupported;
  dest->FChannels = FChannels;
  dest->FBitrate = FBitrate;
  dest->FSampleRate = FSampleRate;
  dest->Fbad_demux_timing = Fbad_demux_timing;
  dest->Fneed_parsing = Fneed_parsing;
  dest->FFrameSize = FFrameSize;
  dest->Fstream_uid = Fstream_uid;
  dest->FSampleFormat = FSampleFormat;
  dest->FProfile = FProfile;
}
