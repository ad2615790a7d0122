#include "table/record_walk.h"

#include <csignal>
#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "table/file_io.h"

namespace {

// The part of the address space a walk reads its mapping through, and the
// lowest page in it that could not be read.
struct GuardedSpan {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    std::uintptr_t firstFault = UINTPTR_MAX;
};

// The span of the walk under way on this thread (SIGBUS goes to the thread
// that faulted), the page size and the action there was before ours.
thread_local GuardedSpan* guardedSpan = nullptr;
GuardedSpan walkSpan;
std::uintptr_t faultPageSize = 4096;
struct sigaction previousBusAction;

// A read of the mapping past the end of a file that was cut short: the page
// becomes a page of zeros, which the read then finds, and the walk learns of
// it through firstFault. Anything else is left to the action there was
// before, under which the fault happens again on return.
extern "C" void onBusError(int, siginfo_t* info, void*) {
    GuardedSpan* span = guardedSpan;
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (span != nullptr && address >= span->begin && address < span->end) {
        const std::uintptr_t page = address & ~(faultPageSize - 1);
        if (mmap(reinterpret_cast<void*>(page), faultPageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                 -1, 0) != MAP_FAILED) {
            if (page < span->firstFault) span->firstFault = page;
            return;
        }
    }
    sigaction(SIGBUS, &previousBusAction, nullptr);
}

std::uint64_t pageSize() {
    static const std::uint64_t size = [] {
        const long value = sysconf(_SC_PAGESIZE);
        return value > 0 ? static_cast<std::uint64_t>(value) : 4096u;
    }();
    return size;
}

}  // namespace

RecordMapping::~RecordMapping() { munmap(base, length); }

RecordRuns::RecordRuns(TableFile& table, RecordCache& cache, RunSource source, std::uint64_t windowLimit)
    : table_(table), cache_(cache), stored_(table.storedLength()),
      mapped_(source == RunSource::mapped && !table.shownLayout && table.isOpen() && stored_ > 0),
      windowLimit_(std::max<std::uint64_t>(windowLimit, runRecords * stored_ + pageSize())) {}

RecordRuns::~RecordRuns() {
    if (!guarded_) return;
    if (walkSpan.firstFault != UINTPTR_MAX && cache_.mapping != nullptr) {
        cache_.mapping->spoiled = true;
        cache_.mapping.reset();
    }
    guardedSpan = nullptr;
    walkSpan = GuardedSpan{};
    sigaction(SIGBUS, &previousBusAction, nullptr);
}

// Puts the bus-error handler in place, for the mapping now in the cache.
void RecordRuns::guard() {
    if (!guarded_) {
        faultPageSize = static_cast<std::uintptr_t>(pageSize());
        struct sigaction action{};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        walkSpan = GuardedSpan{};
        sigaction(SIGBUS, &action, &previousBusAction);
        guarded_ = true;
        guardedSpan = &walkSpan;
    }
    walkSpan.begin = reinterpret_cast<std::uintptr_t>(cache_.mapping->base);
    walkSpan.end = walkSpan.begin + cache_.mapping->length;
}

// The file's size now; the first time, also whether the mapping in the cache
// is of this file.
bool RecordRuns::askFileSize() {
    struct stat status{};
    if (fstat(table_.file.get(), &status) != 0) return false;
    knownSize_ = static_cast<std::uint64_t>(status.st_size);
    device_ = static_cast<std::uint64_t>(status.st_dev);
    inode_ = static_cast<std::uint64_t>(status.st_ino);
    if (!sizeAsked_ && cache_.mapping != nullptr &&
        (cache_.mapping->spoiled || cache_.mapping->device != device_ || cache_.mapping->inode != inode_)) {
        cache_.mapping.reset();
    }
    sizeAsked_ = true;
    return true;
}

// Maps the file from at or before `offset` on, up to the file's end or the
// window's limit, so that bytes offset..end are in it.
bool RecordRuns::mapWindow(std::uint64_t offset, std::uint64_t end) {
    // From the file's start when that reaches: one mapping then serves walks
    // from anywhere in a table that fits it.
    const std::uint64_t start = end <= windowLimit_ ? 0 : offset - offset % pageSize();
    const std::uint64_t stop = std::min(knownSize_, start + windowLimit_);
    if (stop < end || stop - start > SIZE_MAX) return false;
    void* base = mmap(nullptr, static_cast<std::size_t>(stop - start), PROT_READ, MAP_SHARED, table_.file.get(),
                      static_cast<off_t>(start));
    if (base == MAP_FAILED) return false;
    try {
        cache_.mapping = std::make_shared<RecordMapping>(
            static_cast<char*>(base), static_cast<std::size_t>(stop - start), start, device_, inode_);
    } catch (const std::bad_alloc&) {
        munmap(base, static_cast<std::size_t>(stop - start));
        return false;
    }
    return true;
}

RecordRuns::Run RecordRuns::next(std::uint32_t index, std::uint32_t to) {
    last_ = Run{};
    followSharedCount(table_);
    if (!table_.isOpen() || index >= table_.header.recordCount) return {nullptr, 0, TableStatus::noRecord};
    const std::uint32_t last = std::min(to, table_.header.recordCount);  // the walk's end
    const std::uint32_t count = std::min(last - index, runRecords);
    const std::uint64_t offset = table_.header.headerLength + static_cast<std::uint64_t>(index) * stored_;
    if (mapped_) {
        last_ = nextMapped(offset, count, last);
        if (mapped_) return last_;
    }
    last_ = nextRead(offset, index, count, last);
    return last_;
}

RecordRuns::Run RecordRuns::nextMapped(std::uint64_t offset, std::uint32_t count, std::uint32_t) {
    std::uint64_t end = offset + static_cast<std::uint64_t>(count) * stored_;
    if (!sizeAsked_ || end > knownSize_) {
        // Past the size last seen: the file may have grown since.
        if (!askFileSize()) return {nullptr, 0, TableStatus::readFailed};
        if (knownSize_ < offset + stored_) return {nullptr, 0, TableStatus::readFailed};
        count = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, (knownSize_ - offset) / stored_));
        end = offset + static_cast<std::uint64_t>(count) * stored_;
    }
    const RecordMapping* mapping = cache_.mapping.get();
    const bool covered =
        mapping != nullptr && offset >= mapping->fileStart && end <= mapping->fileStart + mapping->length;
    if (!covered) {
        cache_.mapping.reset();
        if (!mapWindow(offset, end)) {
            mapped_ = false;
            return {};
        }
        mapping = cache_.mapping.get();
    }
    if (!covered || !guarded_) guard();
    return {mapping->base + (offset - mapping->fileStart), count, TableStatus::ok};
}

RecordRuns::Run RecordRuns::nextRead(std::uint64_t offset, std::uint32_t index, std::uint32_t count,
                                     std::uint32_t last) {
    if (index < bufferFirst_ || index >= bufferFirst_ + bufferCount_) {
        const std::uint32_t wanted = std::min<std::uint32_t>(
            last - index, static_cast<std::uint32_t>(std::max<std::size_t>(readBytes / stored_, 1)));
        bufferFirst_ = index;
        bufferCount_ = 0;
        try {
            buffer_.resize(static_cast<std::size_t>(wanted) * stored_);
            if (table_.shownLayout) shown_.resize(static_cast<std::size_t>(wanted) * table_.header.recordLength);
        } catch (const std::bad_alloc&) {
            return {nullptr, 0, TableStatus::noMemory};
        }
        const long long got = readAt(table_.file.get(), buffer_.data(), buffer_.size(), offset);
        if (got < 0) return {nullptr, 0, TableStatus::readFailed};
        bufferCount_ = static_cast<std::uint32_t>(static_cast<std::uint64_t>(got) / stored_);
        if (table_.shownLayout) {
            for (std::uint32_t i = 0; i < bufferCount_; ++i) {
                showStoredRecord(table_, buffer_.data() + static_cast<std::size_t>(i) * stored_,
                                 shown_.data() + static_cast<std::size_t>(i) * table_.header.recordLength);
            }
        }
        if (bufferCount_ == 0) return {nullptr, 0, TableStatus::readFailed};
    }
    const std::uint32_t slot = index - bufferFirst_;
    const std::vector<char>& records = table_.shownLayout ? shown_ : buffer_;
    const std::size_t length = table_.shownLayout ? table_.header.recordLength : stored_;
    return {records.data() + static_cast<std::size_t>(slot) * length, std::min(count, bufferCount_ - slot),
            TableStatus::ok};
}

std::uint32_t RecordRuns::intactRecords() const {
    if (!guarded_ || last_.records == nullptr || walkSpan.firstFault == UINTPTR_MAX) return last_.count;
    const auto begin = reinterpret_cast<std::uintptr_t>(last_.records);
    if (walkSpan.firstFault <= begin) return 0;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(last_.count, (walkSpan.firstFault - begin) / stored_));
}
