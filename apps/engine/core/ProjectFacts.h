#pragma once
// What the write needs of the project, behind a small interface.

#include <QString>
#include <memory>

class TFenwixProject;
class TImageTree;

// 2048 without a project.
int ProjectWriteSectorSize(TFenwixProject* Project);
// The disc stays writable after this session.
bool ProjectKeepsDiscOpen(TFenwixProject* Project);
// A multisession project that closes the disc after this session.
bool ProjectClosesDisc(TFenwixProject* Project);
// The previous session is not to be read (the disc is ejected instead).
bool ProjectSkipsImport(TFenwixProject* Project);
// The project's ISO file (the image made, or the one to write).
QString ProjectIsoFile(TFenwixProject* Project);
