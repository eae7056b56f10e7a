#pragma once
// Text frames drawn with the subtitle maps: the renderer that a program which draws
// installs for the frame lists.

// Installs the drawing for every text frame of the process; a program calls it once at
// start-up, before it builds packets from text subtitles.
void InstallSubtitleTextDrawing();
