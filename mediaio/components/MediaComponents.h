#pragma once
// The suite's own media components in one place: every program that reads media calls
// ApplyMediaComponents once at start-up, so the own demuxers, decoders and parsers are
// listed before the registry is applied.

// Registers every own component (again: nothing changes), then applies the registry;
// false when FFmpeg does not load.
bool ApplyMediaComponents(bool with_scaler);
