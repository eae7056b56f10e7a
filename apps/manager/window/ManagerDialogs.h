#pragma once
// The named dialogs of the Manager's main window.

class TQelDialogManager;

// Dlg_PatchISO, Dlg_CloseMultisession, Dlg_SwitchToMultisession and Dlg_RemoveEntry.
void AddManagerDialogs(TQelDialogManager& manager);
