// The save dialog: our layer's equivalent of the class library's Dialogs unit.
#pragma once

#include "Controls.h"

#include <string>

class TSaveDialog : public TComponent {
public:
    explicit TSaveDialog(TComponent* owner) : TComponent(owner) {}

    // Shows the dialog; true when the user confirmed a name, now in FileName.
    bool Execute();

    // Offered as the initial name, and the confirmed full path afterwards.
    std::string FileName;
    // The dialog's settings. Empty texts give the toolkit's own; no
    // question is asked before an existing file is replaced.
    std::string Title;
    std::string Filter;
    std::string DefaultExt;
    std::string InitialDir;
    bool OverwritePrompt = false;
};
