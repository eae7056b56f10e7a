#pragma once
// The fuzz input of the decoded-audio queues: two bytes choose the output's options
// (rate, channels, codec, sample format and the encoder's request size), the rest is a
// media file of any format.

#include <cstddef>
#include <cstdint>

// Opens the file from memory, dispatches every audio packet to one queue per audio
// stream, pulls encoder-sized requests as they fill, and at the end drains the
// decoders, flushes the chains and empties the queues. Never fails, never raises.
int FuzzAudioQueues(const std::uint8_t* data, std::size_t size);
