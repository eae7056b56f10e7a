#pragma once
// The Windows Media decoder libraries (wmvdecod.dll ... wmadmod.dll) as modules of our
// own: each exports DllGetClassObject, whose factory makes an FfMediaObject for the
// library's codecs.

// Registers the modules; calling it again changes nothing.
void RegisterDmoModules();
