#pragma once
// Loads FFmpeg for a program's media features at start-up. A program whose FFmpeg
// libraries are missing still runs: its media features then fail with a message.

// True when FFmpeg loaded and the component lists are ready.
bool StartMediaComponents();
