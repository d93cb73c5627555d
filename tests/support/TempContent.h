#pragma once
// A content folder written for one test from a table of files (path relative
// to the folder, text), removed again when the test is done.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace TestSupport {

using Files = std::map<std::string, std::string>;

class TempContent {
public:
    explicit TempContent(const Files& files) {
        static int serial = 0;
        _dir = std::filesystem::temp_directory_path() /
               ("tp-content-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::remove_all(_dir);
        for (const auto& [path, text] : files) {
            std::filesystem::create_directories((_dir / path).parent_path());
            std::ofstream(_dir / path, std::ios::binary) << text;
        }
    }
    ~TempContent() { std::filesystem::remove_all(_dir); }
    TempContent(const TempContent&) = delete;
    TempContent& operator=(const TempContent&) = delete;
    std::string Dir() const { return _dir.string(); }

private:
    std::filesystem::path _dir;
};

}  // namespace TestSupport
