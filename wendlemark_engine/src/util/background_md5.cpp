/*
 * Hashes chunks on a worker thread while the caller goes on. update queues a copy of each chunk,
 * run takes them in order, and finishHex waits until the queue is drained. One mutex guards the
 * queue, the spare buffers and both flags, and one condition variable signals every change.
 */
#include "util/background_md5.h"

#include <cstring>

#include "util/md5.h"

namespace wendlemark {

namespace {

constexpr std::size_t kChunksWaiting = 2;

}  // namespace

// thread_ is the last member declared, so everything run() uses exists before the thread starts.
BackgroundMd5::BackgroundMd5() : md5_(std::make_unique<Md5>()), thread_([this] { run(); }) {}

BackgroundMd5::~BackgroundMd5() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void BackgroundMd5::update(const char* data, std::size_t size) {
    if (size == 0)
        return;
    std::vector<char> chunk;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiting_.size() < kChunksWaiting; });
        if (!spare_.empty()) {
            chunk = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    // Filled outside the lock, so the copy does not hold up the worker; a spare buffer's capacity
    // is reused.
    chunk.resize(size);
    std::memcpy(chunk.data(), data, size);
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(chunk));
    }
    changed_.notify_all();
}

std::string BackgroundMd5::finishHex() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_.empty() && !hashing_; });
    return md5_->finishHex();
}

void BackgroundMd5::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
        if (stopping_)
            return;
        std::vector<char> chunk = std::move(waiting_.front());
        waiting_.pop_front();
        // Set before unlocking: the queue may now be empty, and finishHex must not read the digest
        // while this chunk is being hashed.
        hashing_ = true;
        lock.unlock();
        md5_->update(chunk.data(), chunk.size());
        lock.lock();
        hashing_ = false;
        spare_.push_back(std::move(chunk));
        changed_.notify_all();
    }
}

}  // namespace wendlemark
