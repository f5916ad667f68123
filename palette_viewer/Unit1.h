// The main window: two commands, Load and Save Palette, and the palette grid
// that both show their results with.
#pragma once

#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "PaletteTable.h"
#include "StdCtrls.h"

class TForm1 : public TForm {
public:
    explicit TForm1(TComponent* owner);

    TButton* Button1;
    TImage* Image2;
    TImage* Image1;
    TButton* Button2;
    TSaveDialog* SaveDialog1;

    // Load: shows every picture of the folder "genew" beside the executable
    // with its colour table drawn over it, and keeps that table.
    void Button1Click(TObject* sender);
    // Draws the colour table of the bitmap selected into dc as a grid into image.
    void DrawBMPPal(HDC dc, TImage& image);
    // Draws table as a grid into image. "RDG" is the name's spelling of
    // long standing, kept on purpose, not a slip for RGB.
    void DrawRDGQuadArray(TPaletteTable table, TImage& image);
    // Save Palette: writes CurrentPalette to a file that the user names.
    void Button2Click(TObject* sender);
};

extern TForm1* Form1;

// The palette table that Load fills and Save Palette writes. Each bitmap's
// colour table overwrites its first entries; the rest keep earlier values.
extern TPaletteTable CurrentPalette;
