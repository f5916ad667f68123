// The start-up of palette-extract: the command line in, the exit status out.
// Standard output is checked to its close, as GNU's close_stdout does: a
// full disk, a closed descriptor or a failed close is a failure of the run.
#include "ExtractCommand.h"
#include "StandardOutput.h"

#include "DescriptorBudget.h"
#include "Exceptions.h"
#include "SysUtils.h"

#include <iostream>

int main(int argc, char** argv)
{
    // Every name in UTF-8: on Windows the wide command line and the wide
    // file routines, so that no code page stands a look-alike in for a name.
    UseNameEncoding(NameEncoding::Utf8);
    KeepStandardStreamsTaken();
    DescriptorBudget::Start();
    UseBinaryStandardStreams();
    std::ios::sync_with_stdio(false);
    StandardOutput out;
    ConsoleErrors errors(std::cerr);
    int status = RunPaletteExtract(ProgramArguments(argc, argv), out.Stream(), std::cerr, StandardOutputIsTerminal(),
                                   StandardErrorIsTerminal());
    if (const int error = out.Close()) {
        std::cerr << "palette-extract: write error: " << SysErrorMessage(error) << '\n';
        if (status == ExitStatus::Success)
            status = ExitStatus::FileFailed;
    }
    return status;
}
