// The folder "genew" beside a stand-in executable, with the application
// pointed at it for as long as the object lives.
#pragma once

#include "Forms.h"
#include "TemporaryFolder.h"

#include <dirent.h>
#include <string>
#include <vector>

class ViewerFolder {
public:
    ViewerFolder()
    {
        std::filesystem::create_directories(Genew());
        Application->SetExeName((folder_ / "palette-viewer").string());
    }
    ~ViewerFolder() { Application->SetExeName({}); }

    std::filesystem::path Genew() const { return folder_ / "genew"; }

    void Put(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        folder_.Write("genew/" + name, bytes);
    }

    // Makes name the folder's only entry, so the next Load handles it alone.
    void PutAlone(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        for (const std::string& entry : SystemOrder())
            std::filesystem::remove_all(Genew() / entry);
        Put(name, bytes);
    }

    // The entries as the file system lists them, "." and ".." left out.
    std::vector<std::string> SystemOrder() const
    {
        std::vector<std::string> names;
        DIR* directory = ::opendir(Genew().c_str());
        while (const dirent* entry = ::readdir(directory))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.emplace_back(entry->d_name);
        ::closedir(directory);
        return names;
    }

private:
    TemporaryFolder folder_;
};
