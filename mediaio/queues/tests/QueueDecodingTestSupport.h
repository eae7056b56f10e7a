#pragma once
// A file's audio decoded through the decoded-audio queues, as an encoder would pull it.

#include <QStringList>
#include <cstdint>
#include <vector>

class TAv_input_file;

namespace fenwix::test {

struct TQueuedAudio {
  std::vector<std::vector<uint8_t>> tracks;  // one per audio stream, in stream order
  bool pushed_all = true;                    // no Dispatch answered false
};

// Every packet of every audio stream dispatched to one queue per stream, each with the
// options; at the end the decoders are drained, the chains flushed and every queue
// emptied in requests of request bytes (0: one request for all that is left).
TQueuedAudio DecodeThroughQueues(TAv_input_file& file, const QStringList& options, int32_t request = 0);

}  // namespace fenwix::test
