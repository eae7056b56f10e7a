#pragma once
// The Windows Media decoder libraries by row: which codecs each serves, its class id and
// its class factory once loaded. A row loads on first need and stays loaded; a row that
// failed is never tried again. The table is shared by every decoder and guarded by one
// lock, since decoders open on parallel workers.

#include "media/dmo/ComLite.h"
#include "media/ff/AvEntries.h"

// True when some row lists the codec and loads.
bool HaveDmoDecoder(AVCodecID id);
// The DMO object (an IUnknown with one reference) of the first row that lists the codec,
// loads and creates one; null when none does.
IUnknown* CreateDmoInstance(AVCodecID id);
// Releases every factory and library; the rows become "not loaded" again.
void UnloadAllDmos();
