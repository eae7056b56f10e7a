#pragma once
// The form post that the statistics entry uses: the web module's, loaded from the
// program's folder at the first post, unless one was set (a test posts in-process).

#include "apps/engine/web/FormPost.h"

// The poster in use; nullptr when the web module cannot be loaded, which the log says
// once.
TFormPoster CurrentFormPoster();
// nullptr goes back to the web module's.
void SetFormPoster(TFormPoster poster);
