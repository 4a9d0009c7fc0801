// Test helper: a private temporary folder with files written byte for byte, removed afterwards.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/wstring.h"

namespace wisp::testing_support {

// Gives a test its own directory: the constructor creates it, write, read and path take names
// relative to it, and the destructor deletes the whole tree. Returned paths are therefore usable
// only while the object lives, and copying is disabled because two owners would delete the same
// directory.
class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> serial{0};
        auto base = std::filesystem::temp_directory_path();
        for (;;) {
            dir_ = base / ("wisp-test-" + std::to_string(std::rand()) + "-" + std::to_string(serial++));
            // create_directories returns false when the directory already exists, so a name that
            // is taken leads to another try with the next serial; real errors throw.
            if (std::filesystem::create_directories(dir_)) break;
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Writes `bytes` to `name` (sub-folders created) and returns the file's path.
    WString write(const std::string& name, const std::string& bytes) const {
        auto p = dir_ / std::filesystem::path(name);
        std::filesystem::create_directories(p.parent_path());
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return path(name);
    }
    std::string read(const std::string& name) const {
        std::ifstream in(dir_ / std::filesystem::path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    WString path(const std::string& name = std::string()) const {
        auto p = name.empty() ? dir_ : dir_ / std::filesystem::path(name);
        auto u = p.u16string();
        return WString(u.data(), int32_t(u.size()));
    }

private:
    std::filesystem::path dir_;
};

}  // namespace wisp::testing_support
