#pragma once
// Projects for the write tests, made apart: the project's header and the drive
// layer's cannot meet in one file.

#include "apps/engine/core/ProjectFacts.h"

class TFenwixSettings;

// A project of kind; keepOpen leaves the disc writable after the session.
TProjectPtr MakeTestProject(const TFenwixSettings& settings, uint8_t kind, bool keepOpen);
