#include "LoadWalk.h"

#include <algorithm>

int WalkFolder(const std::string& folder,
               const std::function<void(const TSearchRec& entry, const std::string& path)>& visit)
{
    TSearchRec searchRec;
    if (const int result = FindFirst(JoinPath(folder, "*.*"), faAnyFile, searchRec); result != 0)
        return result;
    do {
        if (searchRec.Name == "." || searchRec.Name == "..")
            continue;
        visit(searchRec, JoinPath(folder, searchRec.Name));
    } while (FindNext(searchRec) == 0);
    return 0;
}

void CopyWalkTable(std::span<const RGBQUAD> table, TPaletteTable& palette)
{
    std::copy_n(table.begin(), std::min(table.size(), palette.size()), palette.begin());
}

void LoadWalkStep(TPicture& picture, const std::string& path, TPaletteTable& palette,
                  const std::function<void(HDC dc)>& draw)
{
    picture.LoadFromFile(path);
    TBitmap& bitmap = BitmapToModify(picture);
    if (draw)
        draw(bitmap.Canvas().Handle());
    // Drawing changes pixels only, so this is the table the bitmap was read with.
    CopyWalkTable(bitmap.ColorTable(), palette);
}
