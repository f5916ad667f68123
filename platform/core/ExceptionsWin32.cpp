// System error texts and codes on Windows.
#include "Exceptions.h"

#include "SysUtils.h"

#include <windows.h>

std::string SystemErrorText(int errorCode)
{
    wchar_t* buffer = nullptr;
    // The system's own language, as the user reads the rest of Windows in,
    // spelt as the process spells its names.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(errorCode), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr)
        return {};
    std::string text = NarrowOf(std::wstring(buffer, length));
    LocalFree(buffer);
    return text;
}

int OutOfMemoryErrorCode()
{
    return ERROR_NOT_ENOUGH_MEMORY;
}
