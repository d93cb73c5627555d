/*
 * Builds the arrays and file bytes that the persistence tests start from and compare with. Array
 * and Values convert between plain lists and the shared arrays of a DataSource, and Encoded turns
 * a whole record into save-file content. TempDir ties a directory's life to a scope.
 */
#pragma once
// Small helpers for building save-file content and temporary directories in tests.
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "persistence/file/save_file_format.h"
#include "persistence/store/data_source.h"

namespace PersistenceTests {

using Bytes = std::vector<std::uint8_t>;

template <typename T>
Template::Scripts::Savable::SharedArray<T> Array(std::initializer_list<T> values) {
    return std::make_shared<std::vector<T>>(values);
}

template <typename T>
std::vector<T> Values(const Template::Scripts::Savable::SharedArray<T>& array) {
    // A null array reads as empty, so a test that must tell them apart checks the pointer itself.
    return array ? *array : std::vector<T>{};
}

inline std::vector<std::uint8_t> Encoded(const Template::Scripts::Savable::DataSource& record) {
    std::vector<std::uint8_t> bytes;
    Template::Scripts::Savable::SaveFileFormat::Encode(record, bytes);
    return bytes;
}

// A fresh directory under the system's temporary directory, removed with its content.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        // The process id separates test programs running at once, and the counter separates
        // directories within one.
        _path = std::filesystem::temp_directory_path() /
                ("persistence-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(_path);
        std::filesystem::create_directories(_path);
    }
    ~TempDir() {
        // The error_code overload does not report failures by throwing, which a destructor must
        // not do.
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(const std::string& name) const { return (_path / name).string(); }
    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

}  // namespace PersistenceTests
