#pragma once
// Registers the subtitle readers in their probing order: VobSub, SubStation, frame-
// numbered text, SubRip. Called once at start; later calls add nothing.

void RegisterSubtitleFileClasses();
