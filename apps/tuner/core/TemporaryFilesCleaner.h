#pragma once
// "Clean temporary files...": the writing engine's image caches (Fenwix*.cache with
// their volumes) in the suite's temporary folder go without a question, its image
// files (Fenwix*.iso) after one. Only entries directly in that folder are touched,
// names matched without regard to case; folders never, links as links.

#include <QString>

class TFenwixSettings;
class ITunerDialogs;

void CleanTemporaryFiles(TFenwixSettings& settings, ITunerDialogs& dialogs);
