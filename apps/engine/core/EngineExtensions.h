#pragma once
// The engine's own table of file extensions: group "General", kind 3 for audio, 2 for
// video and 6 for the files of a disc structure; and the file-dialog mask of the
// audio and video kinds built from it.

#include <QString>

class TExtensionFilter;

void RegisterFileExtensions(TExtensionFilter& filter);
QString AudioFileMask(const TExtensionFilter& filter);
