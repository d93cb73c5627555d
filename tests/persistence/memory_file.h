/*
 * Stands in for the disk: a write replaces the whole content stored under its path and wakes
 * waiting tests, while reads hand out copies. One mutex guards all state, so a store's writer
 * thread and the test thread can use the same object. Tests seed content or arrange failures
 * first, then wait for a write count and inspect the result.
 */
#pragma once
// An in-memory IFileInterface for tests: keeps every file and every completed write, can
// refuse writes, and lets a test wait for the background writer without polling.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "persistence/file/file_interface.h"

namespace PersistenceTests {

using Bytes = std::vector<std::uint8_t>;

class MemoryFile final : public Template::Scripts::Savable::IFileInterface {
public:
    bool WriteBytes(const std::string& filePath, std::span<const std::uint8_t> bytes) override {
        std::lock_guard lock(_mutex);
        // Recorded before the failure check, so a refused write shows up here but leaves the
        // stored content and the write count as they were.
        _attempts.emplace_back(bytes.begin(), bytes.end());
        if (_failuresLeft > 0) {
            --_failuresLeft;
            _changed.notify_all();
            return false;
        }
        _files[filePath] = Bytes(bytes.begin(), bytes.end());
        ++_writes[filePath];
        _changed.notify_all();
        return true;
    }

    Bytes ReadBytes(const std::string& filePath) override {
        std::lock_guard lock(_mutex);
        auto it = _files.find(filePath);
        // A missing file reads as empty bytes, the same as an existing empty one; Content tells
        // the two apart.
        return it == _files.end() ? Bytes{} : it->second;
    }

    // Seeds a file without counting as a write or an attempt, and wakes no waiter.
    void Put(const std::string& filePath, Bytes bytes) {
        std::lock_guard lock(_mutex);
        _files[filePath] = std::move(bytes);
    }
    std::optional<Bytes> Content(const std::string& filePath) const {
        std::lock_guard lock(_mutex);
        auto it = _files.find(filePath);
        if (it == _files.end()) return std::nullopt;
        return it->second;
    }
    int Writes(const std::string& filePath) const {
        std::lock_guard lock(_mutex);
        auto it = _writes.find(filePath);
        return it == _writes.end() ? 0 : it->second;
    }
    // The content of every write attempt, failed ones included, in order.
    std::vector<Bytes> Attempts() const {
        std::lock_guard lock(_mutex);
        return _attempts;
    }
    void FailNextWrites(int count) {
        std::lock_guard lock(_mutex);
        // Replaces what was left of an earlier count, and applies to writes of any path.
        _failuresLeft = count;
    }
    // True once filePath has had at least count completed writes.
    bool WaitForWrites(const std::string& filePath, int count,
                       std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(_mutex);
        // The condition is tested before sleeping, so writes completed earlier count too. A
        // refused write wakes the waiter but does not satisfy it; after the timeout the result is
        // false.
        return _changed.wait_for(lock, timeout, [&] {
            auto it = _writes.find(filePath);
            return it != _writes.end() && it->second >= count;
        });
    }

private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::map<std::string, Bytes> _files;
    std::map<std::string, int> _writes;
    std::vector<Bytes> _attempts;
    int _failuresLeft = 0;
};

}  // namespace PersistenceTests
