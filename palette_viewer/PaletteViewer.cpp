// Start-up: the command line, the application object, the main window, the
// message loop.
#include "Forms.h"
#include "SysUtils.h"
#include "Unit1.h"
#include "ViewerCommandLine.h"

namespace {

constexpr int UsageErrorStatus = 2;

}  // namespace

int main(int argc, char** argv)
{
    const ViewerStart start = ReadViewerCommandLine(ProgramArguments(argc, argv));
    switch (start.action) {
    case StartAction::ShowHelp:
        Application->ShowCommandLineText(PaletteViewerHelp, CommandLineText::Information);
        return 0;
    case StartAction::ShowVersion:
        Application->ShowCommandLineText(PaletteViewerVersion(), CommandLineText::Information);
        return 0;
    case StartAction::RefuseUsage:
        Application->ShowCommandLineText(start.refusal + "\n", CommandLineText::Refusal);
        return UsageErrorStatus;
    case StartAction::OpenWindow:
        break;
    }
    Application->Initialize();
    Application->CreateForm<TForm1>(Form1);
    // The window opens as ever; only what Load walks is the user's.
    Form1->SetLoadPaths(start.paths);
    Application->Run();
    return 0;
}
