// The main window: two commands, Load and Save Palette, and the palette grid
// that both show their results with.
#pragma once

#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "PaletteTable.h"
#include "StdCtrls.h"

#include <string>
#include <vector>

class TForm1 : public TForm {
public:
    explicit TForm1(TComponent* owner);

    TButton* Button1;
    TImage* Image2;
    TImage* Image1;
    TButton* Button2;
    TSaveDialog* SaveDialog1;

    // Load: shows every picture of what it walks with its colour table drawn
    // over it, and keeps that table.
    void Button1Click(TObject* sender);
    // Draws the colour table of the bitmap selected into dc as a grid into
    // image. The two are one bitmap: dc is the device context of the bitmap
    // that image holds, through which the table is read, and the grid is
    // drawn over that same picture through image's canvas.
    void DrawBMPPal(HDC dc, TImage& image);
    // Draws table as a grid into image. "RDG" is the name's spelling of
    // long standing, kept on purpose, not a slip for RGB.
    void DrawRDGQuadArray(TPaletteTable table, TImage& image);
    // Save Palette: writes CurrentPalette to a file that the user names.
    void Button2Click(TObject* sender);

    // What Load walks: the folder "genew" beside the executable while this
    // is empty; else each path in its order, a folder's entries in the file
    // system's order. Set from the command line and by a drop.
    const std::vector<std::string>& LoadPaths() const { return loadPaths_; }
    // Sets them, and the Load button's tooltip that names them.
    void SetLoadPaths(std::vector<std::string> paths);
    // A drop of files or a folder: they become what Load walks, and Load
    // runs at once, as a click on it would.
    void FormDropFiles(TObject* sender, const std::vector<std::string>& paths);

private:
    // One entry of the walk: name in the caption, the picture at path in
    // Image1 with its grid, its table in CurrentPalette and Image2.
    void LoadEntry(const std::string& name, const std::string& path);

    std::vector<std::string> loadPaths_;
};

extern TForm1* Form1;

// The palette table that Load fills and Save Palette writes. Each bitmap's
// colour table overwrites its first entries; the rest keep earlier values.
extern TPaletteTable CurrentPalette;
