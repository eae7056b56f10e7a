#pragma once
// The suite's parsers of audio elementary streams, listed in the registry ahead of
// FFmpeg's, where FindParser finds them. FFmpeg's demuxers keep FFmpeg's parsers, which
// cannot be replaced from outside the library; the own demuxers' packets are not parsed
// yet.

// Lists the MPEG audio, AC-3, MLP/TrueHD and DTS parsers; calling it again changes nothing.
void RegisterElementaryStreamParsers();
