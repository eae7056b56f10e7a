/*
 * Holds the process-wide list of own components and the five ordered lists (demuxers, muxers,
 * decoders, encoders, parsers) built from it and FFmpeg's. Registering adds a record's address;
 * once the lists have been applied it also rebuilds them. A forced ApplyAvRegistrations loads
 * FFmpeg and fills the lists, which are empty until then. Lookups take one mutex and hand out
 * copies, so a rebuild does not disturb a caller still walking its list.
 */
#include "media/registry/AvRegistry.h"

#include <algorithm>
#include <mutex>

#include "media/ff/AvLibraries.h"

namespace {

// The record is held by address, so it must stay alive until ClearAvRegistrations; the address is
// also what tells duplicates apart, not the name.
struct TListed {
  const TAvComponent* record;
  bool first;
};

struct TRegistry {
  std::mutex lock;
  std::vector<TListed> listed;
  bool applied = false;
  uint64_t revision = 0;
  std::vector<TAvRegistryEntry> demuxers, muxers, decoders, encoders, parsers;
};

// Built on first use, so owners may register from static initialisers in whatever order these run.
TRegistry& Registry() {
  static TRegistry r;
  return r;
}

// Demuxer and muxer rows of FFmpeg's match no codec and give false.
bool Handles(const TAvRegistryEntry& e, AVCodecID id) {
  if (e.own) return std::find(e.own->codec_ids.begin(), e.own->codec_ids.end(), id) != e.own->codec_ids.end();
  if (e.codec) return e.codec->id == id;
  if (e.parser)
    return std::find(std::begin(e.parser->codec_ids), std::end(e.parser->codec_ids), id) !=
           std::end(e.parser->codec_ids);
  return false;
}

// Own first entries of a kind, then FFmpeg's, then the other own entries.
template <class Accept>
std::vector<TAvRegistryEntry> Ordered(const std::vector<TListed>& listed, EFFMPEG_REGISTER_TYPE kind, Accept accept,
                                      const std::vector<TAvRegistryEntry>& ffmpeg) {
  std::vector<TAvRegistryEntry> out;
  // Own A marked first, own B unmarked and FFmpeg's X, Y come out as A, X, Y, B. Within each own
  // group the order of registration holds.
  for (bool first : {true, false}) {
    if (!first) out.insert(out.end(), ffmpeg.begin(), ffmpeg.end());
    for (const TListed& l : listed)
      if (l.first == first && l.record->kind == kind && accept(*l.record))
        out.push_back({l.record->name, l.record, nullptr, nullptr, nullptr, nullptr});
  }
  return out;
}

// The caller holds the lock and has loaded FFmpeg.
void Build(TRegistry& r) {
  const TAvcodecEntries& codec = Avcodec();
  const TAvformatEntries& format = Avformat();
  std::vector<TAvRegistryEntry> demuxers, muxers, decoders, encoders, parsers;
  void* it = nullptr;
  while (const AVInputFormat* f = format.av_demuxer_iterate(&it)) demuxers.push_back({f->name, nullptr, f});
  // FFmpeg's iterators keep their place in this pointer and start from null, so it is reset before
  // each walk.
  it = nullptr;
  while (const AVOutputFormat* f = format.av_muxer_iterate(&it)) muxers.push_back({f->name, nullptr, nullptr, f});
  it = nullptr;
  while (const AVCodec* c = codec.av_codec_iterate(&it)) {
    const TAvRegistryEntry e{c->name, nullptr, nullptr, nullptr, c};
    // Each codec is asked both questions, and the answer decides which list gets it.
    if (codec.av_codec_is_decoder(c)) decoders.push_back(e);
    if (codec.av_codec_is_encoder(c)) encoders.push_back(e);
  }
  it = nullptr;
  while (const AVCodecParser* p = codec.av_parser_iterate(&it)) {
    TAvRegistryEntry e;
    // AVCodecParser carries no name, so the row takes that of the first codec it parses.
    e.name = codec.avcodec_get_name(static_cast<AVCodecID>(p->codec_ids[0]));
    e.parser = p;
    parsers.push_back(e);
  }
  using K = EFFMPEG_REGISTER_TYPE;
  const auto any = [](const TAvComponent&) { return true; };
  r.demuxers = Ordered(r.listed, K::FFRT_INPUT_FORMAT, any, demuxers);
  r.muxers = Ordered(r.listed, K::FFRT_OUTPUT_FORMAT, any, muxers);
  r.decoders = Ordered(
      r.listed, K::FFRT_CODEC, [](const TAvComponent& c) { return c.decoder; }, decoders);
  r.encoders = Ordered(
      r.listed, K::FFRT_CODEC, [](const TAvComponent& c) { return !c.decoder; }, encoders);
  r.parsers = Ordered(r.listed, K::FFRT_PARSER, any, parsers);
  ++r.revision;
}

std::vector<TAvRegistryEntry> Copy(std::vector<TAvRegistryEntry> TRegistry::*list) {
  TRegistry& r = Registry();
  const std::lock_guard guard(r.lock);
  return r.*list;
}

std::vector<TAvRegistryEntry> For(std::vector<TAvRegistryEntry> TRegistry::*list, AVCodecID id) {
  std::vector<TAvRegistryEntry> all = Copy(list);
  // Works on the copy, outside the lock, and keeps the order in which the entries are to be tried.
  std::erase_if(all, [id](const TAvRegistryEntry& e) { return !Handles(e, id); });
  return all;
}

}  // namespace

void RegisterAvComponent(const TAvComponent& record, bool first) {
  TRegistry& r = Registry();
  {
    // The guard ends with this block because ApplyAvRegistrations locks the same mutex, which is
    // not recursive; calling it inside would deadlock.
    const std::lock_guard guard(r.lock);
    if (std::any_of(r.listed.begin(), r.listed.end(), [&](const TListed& l) { return l.record == &record; })) return;
    r.listed.push_back({&record, first});
  }
  ApplyAvRegistrations(false, true);
}

bool IsAvComponentRegistered(const TAvComponent& record) {
  TRegistry& r = Registry();
  const std::lock_guard guard(r.lock);
  return std::any_of(r.listed.begin(), r.listed.end(), [&](const TListed& l) { return l.record == &record; });
}

bool ApplyAvRegistrations(bool force, bool with_scaler) {
  TRegistry& r = Registry();
  const std::lock_guard guard(r.lock);
  if (!force && !r.applied) return false;
  // Tested before Build, so a failed load leaves the lists, the flag and the revision untouched.
  if (!LoadAvLibraries(with_scaler)) return false;
  Build(r);
  r.applied = true;
  return true;
}

bool AvRegistrationsApplied() {
  TRegistry& r = Registry();
  const std::lock_guard guard(r.lock);
  return r.applied;
}

uint64_t AvRegistrationsRevision() {
  TRegistry& r = Registry();
  const std::lock_guard guard(r.lock);
  return r.revision;
}

std::vector<TAvRegistryEntry> InputFormats() { return Copy(&TRegistry::demuxers); }
std::vector<TAvRegistryEntry> OutputFormats() { return Copy(&TRegistry::muxers); }
std::vector<TAvRegistryEntry> Decoders() { return Copy(&TRegistry::decoders); }
std::vector<TAvRegistryEntry> Encoders() { return Copy(&TRegistry::encoders); }
std::vector<TAvRegistryEntry> Parsers() { return Copy(&TRegistry::parsers); }
std::vector<TAvRegistryEntry> DecodersFor(AVCodecID id) { return For(&TRegistry::decoders, id); }
std::vector<TAvRegistryEntry> ParsersFor(AVCodecID id) { return For(&TRegistry::parsers, id); }

void ClearAvRegistrations() {
  TRegistry& r = Registry();
  const std::lock_guard guard(r.lock);
  r.listed.clear();
  r.applied = false;
  for (auto* list : {&r.demuxers, &r.muxers, &r.decoders, &r.encoders, &r.parsers}) list->clear();
  // Counted up, not reset to 0: a restarted count could match a revision someone had kept from
  // before.
  ++r.revision;
}
