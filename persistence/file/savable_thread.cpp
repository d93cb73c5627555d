#include "persistence/file/savable_thread.h"

#include <chrono>
#include <utility>
#include <vector>

#include "persistence/file/save_file_format.h"
#include "platform/log.h"

namespace Template::Scripts::Savable {

SavableThread::SavableThread(SavableContext context, std::shared_ptr<IFileInterface> file, ISavableContainer& container)
    : _file(std::move(file)), _context(std::move(context)), _container(container) {}

SavableThread::~SavableThread() { Dispose(); }

DataSource SavableThread::ReadFile(DataSource& dataSource) {
    const std::string& path = _context.SourceFilePath;
    const std::vector<std::uint8_t> bytes = _file->ReadBytes(path);
    const SaveFileFormat::LoadReport report = SaveFileFormat::Decode(bytes, dataSource);
    // Decoding no bytes at all also counts as ending early, so the empty check keeps a missing
    // file from being reported as damaged.
    if (!bytes.empty() && report.EndedEarly) {
        const std::string copy = path + ".damaged";
        const bool kept = _file->WriteBytes(copy, bytes);
        const std::string reason = report.DamagedText
                                       ? "a text's length runs past the end of the file; reading stopped there"
                                       : "the file ends inside a section; the missing entries read as 0";
        Platform::Log::Warning("Save file '" + path + "' is damaged: " + reason + ". " +
                               (kept ? "Its original content is kept in '" + copy + "'."
                                     : "Its original content could not be copied to '" + copy + "'."));
    }
    return dataSource;
}

void SavableThread::StartAutoSave() {
    if (_isAutoSave.load()) {
        Platform::Log::Warning("Thread is already started");
        return;
    }
    // Set before the thread exists, because AutoSave tests the flag at once and would return if it
    // were still false.
    _isAutoSave.store(true);
    _thread = std::thread([this] { AutoSave(); });
}

void SavableThread::Dispose() {
    // True before StartAutoSave and again after the join, so the destructor does nothing after an
    // explicit Dispose, and a store that never started the loop is not written here.
    if (!_thread.joinable()) return;
    {
        // Clearing the flag under the mutex keeps it from falling between the loop's test and its
        // sleep, where the notification would be lost and the loop would sleep out its full
        // interval.
        std::lock_guard lock(_sleepMutex);
        _isAutoSave.store(false);
    }
    _wake.notify_all();
    _thread.join();
    // The loop has ended, so _currentSaveTime is ours now. This write catches the changes
    // made after the loop's last pass, which would otherwise never reach the file.
    WriteIfChanged();
    if (_failing)
        Platform::Log::Warning("Save file '" + _context.SourceFilePath +
                               "' was not written on shutdown; it keeps its previous content");
}

void SavableThread::AutoSave() {
    std::unique_lock lock(_sleepMutex);
    while (_isAutoSave.load()) {
        // The mutex is free during the write, so Dispose can clear the flag meanwhile. The wait
        // tests its condition before sleeping, so the loop then ends without a pause.
        lock.unlock();
        WriteIfChanged();
        lock.lock();
        _wake.wait_for(lock, std::chrono::milliseconds(PollMilliseconds), [this] { return !_isAutoSave.load(); });
    }
}

void SavableThread::WriteIfChanged() {
    const std::uint64_t t = _container.SavedTimes();
    // A counter of 0 writes nothing, so a store that was loaded but not changed leaves its file
    // alone.
    if (t <= _currentSaveTime) return;
    std::uint64_t written = t;
    bool ok = false;
    try {
        ok = WriteFile(written);
    } catch (...) {
        // An exception that left the thread's function would end the program; here it counts as a
        // failed write and is retried.
        ok = false;
    }
    if (ok) {
        _currentSaveTime = written;
        if (_failing) Platform::Log::Info("Save file '" + _context.SourceFilePath + "' written again");
        _failing = false;
        return;
    }
    // Zero makes every following pass try again, whatever the counter says.
    _currentSaveTime = 0;
    if (!_failing)
        Platform::Log::Warning("Could not write the save file '" + _context.SourceFilePath +
                               "'; it keeps its previous content and the write is retried every 100 ms");
    _failing = true;
}

bool SavableThread::WriteFile(std::uint64_t& writtenTimes) {
    std::vector<std::uint8_t> bytes;
    // The record is only held while it is turned into bytes; the disk is reached after
    // the owning thread is free again.
    return _container.EncodeRecord(writtenTimes, bytes) && _file->WriteBytes(_context.SourceFilePath, bytes);
}

bool ISavableContainer::EncodeRecord(std::uint64_t& savedTimes, std::vector<std::uint8_t>& bytes) const {
    bool encoded = false;
    ReadRecord([&](std::uint64_t times, const Savable::DataSource& record) {
        savedTimes = times;
        encoded = SaveFileFormat::Encode(record, bytes);
    });
    return encoded;
}

}  // namespace Template::Scripts::Savable
