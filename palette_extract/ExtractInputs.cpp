#include "ExtractInputs.h"

#include "Exceptions.h"

bool LoadReadsFile(const std::string& path)
{
    try {
        PictureKindOfFile(path);
        return true;
    } catch (const EInvalidGraphic&) {
        return false;
    }
}

InputTable ReadInputTable(const std::string& path, const FolderEntry& entry)
{
    InputTable input;
    if (LoadReadsFile(path))
        input.picture = ReadPictureColorTable(path, entry);
    else
        input.other = ReadPaletteInputFile(path, entry);
    return input;
}
