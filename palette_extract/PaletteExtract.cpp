// The start-up of palette-extract: the command line in, the exit status out.
#include "ExtractCommand.h"
#include "SysUtils.h"

#include <iostream>

int main(int argc, char** argv)
{
    UseBinaryStandardStreams();
    std::ios::sync_with_stdio(false);
    return RunPaletteExtract(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                             StandardOutputIsTerminal());
}
