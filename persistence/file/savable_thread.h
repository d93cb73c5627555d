#pragma once
// Loads a store's save file once and rewrites it in the background after changes.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "persistence/file/file_interface.h"
#include "persistence/store/data_source.h"
#include "persistence/store/savable_container.h"
#include "persistence/store/savable_context.h"

namespace Template::Scripts::Savable {

class SavableThread {
public:
    static constexpr int PollMilliseconds = 100;

    SavableThread(SavableContext context, std::shared_ptr<IFileInterface> file, ISavableContainer& container);
    ~SavableThread();
    SavableThread(const SavableThread&) = delete;
    SavableThread& operator=(const SavableThread&) = delete;

    // Fills dataSource from the save file and returns a copy of it. Runs on the owning
    // thread before StartAutoSave. A damaged file is kept beside the save file as
    // "<path>.damaged" before anything overwrites it.
    DataSource ReadFile(DataSource& dataSource);
    // Starts the background loop: every 100 ms it rewrites the file if the store's change
    // counter has moved past the last successful write.
    void StartAutoSave();
    // Stops the loop, waits for it to end, then writes once more if anything changed since
    // the last successful write. Only the first call after StartAutoSave does anything.
    void Dispose();

private:
    void AutoSave();
    // One complete write; on success writtenTimes is the change counter the content matches.
    bool WriteFile(std::uint64_t& writtenTimes);
    // Writes if the counter moved past _currentSaveTime; keeps the retry state.
    void WriteIfChanged();

    std::shared_ptr<IFileInterface> _file;
    SavableContext _context;
    ISavableContainer& _container;
    // Touched by the loop, and by Dispose only after the loop has ended.
    std::uint64_t _currentSaveTime = 0;
    bool _failing = false;
    std::atomic<bool> _isAutoSave{false};

    std::mutex _sleepMutex;
    std::condition_variable _wake;
    std::thread _thread;
};

}  // namespace Template::Scripts::Savable
