// The codes by which this system refuses what the tests provoke, so that a
// test can expect the system's own text for them. Plain numbers: windows.h
// would clash with the platform layer's own RGBQUAD and HDC.
#pragma once

#ifndef _WIN32
#include <cerrno>
#endif

namespace SystemErrorCodes {

#ifdef _WIN32
inline constexpr int FileNotFound = 2;  // ERROR_FILE_NOT_FOUND
// CreateFileA cannot open a folder as a file: ERROR_ACCESS_DENIED.
inline constexpr int FolderOpenedAsFile = 5;
#else
inline constexpr int FileNotFound = ENOENT;
inline constexpr int FolderOpenedAsFile = EISDIR;
#endif

}  // namespace SystemErrorCodes
