#pragma once
// The suite's parsers of audio elementary streams, listed in the registry ahead of
// FFmpeg's. Our own demuxers find them through FindParser; FFmpeg's demuxers keep
// FFmpeg's parsers, which cannot be replaced from outside the library.

// Lists the MPEG audio, AC-3, MLP/TrueHD and DTS parsers; calling it again changes nothing.
void RegisterElementaryStreamParsers();
