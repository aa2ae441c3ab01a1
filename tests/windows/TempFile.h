#pragma once
// A scratch file in the temporary folder, removed again at the end of the
// test: something CreateFileA can open when no real device is at hand.

#include "device/windows/WinHidPlatform.h"

#include <string>

class TempFile {
public:
    TempFile() {
        char folder[MAX_PATH] = {};
        char name[MAX_PATH] = {};
        if (GetTempPathA(MAX_PATH, folder) != 0 && GetTempFileNameA(folder, "vq", 0, name) != 0) path_ = name;
    }
    ~TempFile() {
        if (path_.empty()) return;
        SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};
