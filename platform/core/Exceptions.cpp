#include "Exceptions.h"

#include <new>

std::string SysErrorMessage(int errorCode)
{
    std::string text = SystemErrorText(errorCode);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

void RaiseOSError(int errorCode)
{
    throw EOSError("System Error.  Code: " + std::to_string(errorCode) + ".\n" + SysErrorMessage(errorCode), errorCode);
}

void RaiseFileOpenError(const std::string& path, int errorCode)
{
    throw EFOpenError("Cannot open file \"" + path + "\". " + SysErrorMessage(errorCode));
}

void RaiseFileCreateError(const std::string& path, int errorCode)
{
    throw EFCreateError("Cannot create file \"" + path + "\". " + SysErrorMessage(errorCode));
}

std::string FailureDisplayText(const std::string& message)
{
    if (message.empty() || static_cast<unsigned char>(message.back()) <= '.')
        return message;
    return message + ".";
}

std::string FailureDisplayText(const std::exception& error)
{
    const bool outOfMemory = dynamic_cast<const std::bad_alloc*>(&error) != nullptr;
    return FailureDisplayText(outOfMemory ? std::string("Out of memory") : std::string(error.what()));
}
