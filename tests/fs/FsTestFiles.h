#pragma once

#include <string>
#include <utility>
#include <vector>

// A fresh folder under the system's temporary folder, removed with its
// content when the object goes. path() ends without a separator.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // Writes a file (making its folders) at a path relative to this folder
    // and returns its full path.
    std::string write(const std::string& relative, const std::string& content) const;

private:
    std::string path_;
};

// Builds a ZIP archive with the given (name, content) entries, deflated.
void makeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries);
std::string readText(const std::string& path);
