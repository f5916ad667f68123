/* The floor of the viewer's walk on Windows: a plain Win32 program that does
 * for each bitmap of genew beside it what the walk draws, and nothing more.
 * Its window is titled Form1 and a click anywhere in it starts the walk, so
 * palette-bench-caption-watch times it as it times palette-viewer.exe. For
 * each entry: the caption set to the entry's name, the file read whole, a
 * 256 by 256 DIB section filled from it, 256 FillRect calls over it for the
 * grid of its table and 256 over a second DIB for the shared table, each
 * window invalidated once and painted at once (UpdateWindow). */
#include <windows.h>

#include <stdio.h>
#include <string.h>

enum { Side = 256, Cell = 16, Cells = 16 };

static HWND form, picture, table;
static HDC pictureDc, tableDc;
static unsigned* pictureBits;
static unsigned char fileBytes[1 << 20];

static LRESULT CALLBACK ImageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(window, &paint);
        BitBlt(dc, 0, 0, Side, Side, window == picture ? pictureDc : tableDc, 0, 0, SRCCOPY);
        EndPaint(window, &paint);
        return 0;
    }
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProcA(window, message, wParam, lParam);
}

static void DrawGrid(HDC dc, const RGBQUAD* colours)
{
    for (int k = 0; k < Cells * Cells; ++k) {
        const RECT cell = {(k % Cells) * Cell, (k / Cells) * Cell, (k % Cells + 1) * Cell, (k / Cells + 1) * Cell};
        const HBRUSH brush = CreateSolidBrush(RGB(colours[k].rgbRed, colours[k].rgbGreen, colours[k].rgbBlue));
        FillRect(dc, &cell, brush);
        DeleteObject(brush);
    }
}

static void Walk(void)
{
    char folder[MAX_PATH], pattern[MAX_PATH + 8];
    GetModuleFileNameA(NULL, folder, MAX_PATH);
    *strrchr(folder, '\\') = '\0';
    snprintf(pattern, sizeof pattern, "%s\\genew\\*.*", folder);
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    RGBQUAD shared[Cells * Cells];
    memset(shared, 0, sizeof shared);
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        SetWindowTextA(form, found.cFileName);
        char path[2 * MAX_PATH + 8];
        snprintf(path, sizeof path, "%s\\genew\\%s", folder, found.cFileName);
        const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        DWORD size = 0;
        if (file != INVALID_HANDLE_VALUE) {
            ReadFile(file, fileBytes, sizeof fileBytes, &size, NULL);
            CloseHandle(file);
        }
        /* An 8-bit bitmap: the table after the 54 bytes of headers, the
         * pixels after it, bottom row first. */
        const RGBQUAD* colours = (const RGBQUAD*)(fileBytes + 54);
        const unsigned char* pixels = fileBytes + 54 + 1024;
        if (size >= 54 + 1024 + Side * Side) {
            for (int y = 0; y < Side; ++y)
                for (int x = 0; x < Side; ++x) {
                    const RGBQUAD colour = colours[pixels[(Side - 1 - y) * Side + x]];
                    pictureBits[y * Side + x] =
                        ((unsigned)colour.rgbRed << 16) | ((unsigned)colour.rgbGreen << 8) | colour.rgbBlue;
                }
            memcpy(shared, colours, sizeof shared);
        }
        DrawGrid(pictureDc, colours);
        InvalidateRect(picture, NULL, FALSE);
        UpdateWindow(picture);
        DrawGrid(tableDc, shared);
        InvalidateRect(table, NULL, FALSE);
        UpdateWindow(table);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

static LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_PARENTNOTIFY:
        if (message == WM_LBUTTONDOWN || LOWORD(wParam) == WM_LBUTTONDOWN)
            Walk();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

static HDC DibDc(unsigned** bits)
{
    BITMAPINFO info;
    memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = Side;
    info.bmiHeader.biHeight = -Side;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* memory = NULL;
    const HDC dc = CreateCompatibleDC(NULL);
    SelectObject(dc, CreateDIBSection(dc, &info, DIB_RGB_COLORS, &memory, NULL, 0));
    if (bits != NULL)
        *bits = memory;
    return dc;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    (void)previous;
    (void)commandLine;
    WNDCLASSA formClass;
    memset(&formClass, 0, sizeof formClass);
    formClass.lpfnWndProc = FormProcedure;
    formClass.hInstance = instance;
    formClass.hCursor = LoadCursor(NULL, IDC_ARROW);
    formClass.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    formClass.lpszClassName = "WalkFloorForm";
    RegisterClassA(&formClass);
    WNDCLASSA imageClass = formClass;
    imageClass.lpfnWndProc = ImageProcedure;
    imageClass.hbrBackground = NULL;
    imageClass.lpszClassName = "WalkFloorImage";
    RegisterClassA(&imageClass);
    pictureDc = DibDc(&pictureBits);
    tableDc = DibDc(NULL);
    form = CreateWindowExA(0, "WalkFloorForm", "Form1", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 100, 100, 600, 400, NULL,
                           NULL, instance, NULL);
    picture =
        CreateWindowExA(0, "WalkFloorImage", "", WS_CHILD | WS_VISIBLE, 8, 48, Side, Side, form, NULL, instance, NULL);
    table = CreateWindowExA(0, "WalkFloorImage", "", WS_CHILD | WS_VISIBLE, 272, 48, Side, Side, form, NULL, instance,
                            NULL);
    ShowWindow(form, show);
    UpdateWindow(form);
    MSG message;
    while (GetMessageA(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
