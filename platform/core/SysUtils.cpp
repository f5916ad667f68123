#include "SysUtils.h"

#include <cstring>

std::string ExtractFileDir(const std::string& path)
{
    const std::size_t last = path.find_last_of(FolderDelimiters);
    if (last == std::string::npos)
        return {};
    const bool keepsDelimiter =
        path[last] != PathDelim || last == 0 || std::strchr(FolderDelimiters, path[last - 1]) != nullptr;
    return path.substr(0, keepsDelimiter ? last + 1 : last);
}

std::string ExtractFileName(const std::string& path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == PathDelim)
        trimmed.pop_back();
    const std::size_t last = trimmed.find_last_of(FolderDelimiters);
    return last == std::string::npos ? trimmed : trimmed.substr(last + 1);
}

std::string ExtractFileExtension(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find_first_of(FolderDelimiters, dot) != std::string::npos)
        return {};
    return path.substr(dot + 1);
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    const bool endsInDelimiter = std::strchr(FolderDelimiters, folder.back()) != nullptr;
    return endsInDelimiter ? folder + name : folder + PathDelim + name;
}

std::string LowerCaseAnsi(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}
