#pragma once
// cook3260.dll and sipr3260.dll as modules of our own, backed by FFmpeg's cook and sipr
// decoders: the block the demuxer cut from a superblock becomes one packet, and the
// output is signed 16-bit interleaved.

// Registers both modules; calling it again changes nothing.
void RegisterRealAudioModules();
