#pragma once
// Quicktime.qts and qtmlclient.dll as modules of our own: a sound converter for 'Qclp'
// and 'QDM2' backed by FFmpeg's qcelp and qdm2 decoders, converting whole input frames
// (QCELP 35 bytes, QDM2 the packet size of its QDCA atom) to s16 interleaved.

// Registers both modules; calling it again changes nothing.
void RegisterQuickTimeModules();
