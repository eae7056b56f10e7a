#pragma once
// drv23260.dll, drv33260.dll, drv43260.dll and pncrt.dll as modules of our own, backed
// by FFmpeg's rv10/rv20, rv30 and rv40 decoders: the init record and the size message
// become the extradata FFmpeg reads, a transform rebuilds FFmpeg's packet layout (slice
// count - 1, the slice table, the data) and copies the decoded planes out contiguously.

// Registers the modules; calling it again changes nothing.
void RegisterRealVideoModules();
