// windows.h for the Win32 backend. The platform layer has RGBQUAD, HDC and
// GetDIBColorTable of its own (its drawing surface is its own, not GDI's), so
// the system's three are renamed here to SystemRGBQUAD, SystemHDC and
// SystemGetDIBColorTable, and one file can use both.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif

#define RGBQUAD SystemRGBQUAD
#define HDC SystemHDC
#define GetDIBColorTable SystemGetDIBColorTable
#include <windows.h>
// The common controls and dialogs build on windows.h's types.
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <windowsx.h>
#undef RGBQUAD
#undef HDC
#undef GetDIBColorTable
