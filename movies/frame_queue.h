// SPDX-License-Identifier: GPL-3.0-or-later
// The picture stream decoded ahead on a thread of its own, into a queue
// bounded by its bytes as well as by its count.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "movies/blit.h"
#include "movies/engine.h"
#include "movies/orientation.h"
#include "movies/stream_decoder.h"

namespace qms::movies {

// The decoding thread's queue: at most this many pictures, and no more
// bytes than this unless it holds a single picture (4 pictures of 640x480
// in 24-bit RGB, 3 of 1280x720 in 4:2:0, 1 of 1920x1080): 120 ms or more of
// pictures at 25 a second, against a decoder's hiccups.
constexpr size_t kQueueFrames = 4;
constexpr size_t kQueueBytes = 9 << 19;
// Boxes of at most this many pixels (a 4K screen's) are drawn from pictures
// converted on the decoding thread; a larger one (a box mostly off the
// screen) from the decoded frame.
constexpr int64_t kMaxBoxPixels = 3840 * 2160;
// Converted pictures kept for reuse: the one the screen gave back, to be
// converted into next, so that a picture's pages are not handed back and
// faulted in again for every frame. With the one shown and the one queued,
// at most three are alive.
constexpr size_t kSparePictures = 1;

// Frame bytes as allocated: what a queued picture keeps from being freed.
size_t frameBytes(const AVFrame& f);

// The picture stream decoded ahead on a thread of its own. The decoder and
// its demuxer belong to the thread once it runs; the pictures come out
// through a queue under one mutex, each with the time it is due. The
// thread stops and is joined when the queue is destroyed.
class FrameQueue {
public:
    struct Item {
        av::Frame frame;                    // as decoded, when it was not converted for a box
        std::unique_ptr<BoxPicture> boxed;  // else converted for the box it is drawn in
        uint64_t dueMs = 0;
        bool damaged = false;  // the stream had hit bad data once this was decoded
    };

    FrameQueue(std::unique_ptr<StreamDecoder> decoder, Orientation orientation)
        : decoder_(std::move(decoder)), orientation_(orientation) {}
    ~FrameQueue() {
        halt();
        if (thread_.joinable()) thread_.join();
    }

    // Starts the decoding thread (once).
    void start(DecodeHook hook);
    // The loop filter is left out of the frames `which` says; ignored once
    // the thread runs.
    void skipLoopFilter(AVDiscard which) {
        if (!started() && decoder_) decoder_->codec()->skip_loop_filter = which;
    }
    bool started() const { return thread_.joinable() || outOfMemory_; }
    // True when there was no memory, or no thread, to decode with: the
    // stream ended there.
    bool outOfMemory() const { return outOfMemory_; }

    // The latest time shown for: pictures it supersedes need not be shown.
    void setTarget(uint64_t ms) {
        if (ms > target_.load()) target_.store(ms);
    }

    // What a wait for the next picture found.
    enum class Next { Picture, End, Late };

    // Waits until the queue has a picture or the stream is over, or until
    // the caller's clock moves on (Late: the caller does not wait for a
    // decoder that is behind a running clock). `due` gets the picture's
    // due time.
    Next front(uint64_t& due) {
        std::unique_lock lock(m_);
        if (!waitReady(lock)) return Next::Late;
        if (items_.empty()) return Next::End;
        due = items_.front().dueMs;
        return Next::Picture;
    }
    // Takes the front picture when it is due by `ms`, waiting for it as
    // front() does.
    std::optional<Item> popDue(uint64_t ms) {
        std::unique_lock lock(m_);
        if (!waitReady(lock) || items_.empty() || items_.front().dueMs > ms) return std::nullopt;
        Item it = std::move(items_.front());
        items_.pop_front();
        bytes_ -= itemBytes(it);
        lastDamaged_ = it.damaged;
        room_.notify_one();
        return it;
    }
    // Whether the stream has hit bad data by the next picture to show (or
    // by its end).
    bool damaged() {
        std::unique_lock lock(m_);
        if (!waitReady(lock)) return lastDamaged_;
        return items_.empty() ? damaged_ : items_.front().damaged;
    }
    // True once every picture has been taken.
    bool finished() {
        std::lock_guard lock(m_);
        return over_ && items_.empty();
    }
    // End of the last picture decoded (valid once finished).
    uint64_t endMs() {
        std::lock_guard lock(m_);
        return endMs_;
    }
    // Ends the stream now: the thread stops, the queue empties.
    void halt() {
        std::lock_guard lock(m_);
        stop_ = true;
        over_ = true;
        items_.clear();
        bytes_ = 0;
        onReady_ = nullptr;
        room_.notify_all();
        ready_.notify_all();
    }
    QueueStats stats() {
        std::lock_guard lock(m_);
        return stats_;
    }
    // Pictures decoded from now on are converted for a box of this size
    // (the shown shape); those queued before keep the size they have.
    void scaleTo(int width, int height) {
        std::lock_guard lock(m_);
        boxWidth_ = width;
        boxHeight_ = height;
    }
    // Gives a converted picture that has been shown back for reuse.
    void recycle(std::unique_ptr<BoxPicture> picture) {
        if (!picture) return;
        std::lock_guard lock(m_);
        if (spare_.size() < kSparePictures) spare_.push_back(std::move(picture));
    }
    // Arms `wake` to be called once, on the decoding thread, when the next
    // picture is queued or the stream ends; false (and not armed) when a
    // picture or the end is there already.
    bool callWhenReady(std::function<void()> wake) {
        std::lock_guard lock(m_);
        if (!items_.empty() || over_) return false;
        onReady_ = std::move(wake);
        return true;
    }

    // Where a waiting caller has got to: the movie's time, which the target
    // follows, and its clock's tick, whose moving ends the wait.
    struct WaitTime {
        uint64_t movieMs = 0;
        uint32_t tick = 0;
    };
    // While a caller waits for a picture, `clock` tells the time it has
    // reached meanwhile (read on the caller's thread).
    void setWaitClock(std::function<WaitTime()> clock) { waitClock_ = std::move(clock); }

private:
    void run();
    // Waits until there is a picture or the end; false when the clock moved
    // on first. Meanwhile the target moves with the movie's time, so a
    // decoder that is behind skips what has become late. A clock that
    // stands still while it is waited for (the headless one) is always
    // waited out: what is shown then never depends on the decoder's speed.
    bool waitReady(std::unique_lock<std::mutex>& lock) {
        auto ready = [&] { return !items_.empty() || over_; };
        if (ready()) return true;
        if (!waitClock_) {
            ready_.wait(lock, ready);
            return true;
        }
        lock.unlock();
        const uint32_t from = waitClock_().tick;
        lock.lock();
        while (!ready_.wait_for(lock, std::chrono::milliseconds(2), ready)) {
            lock.unlock();
            const WaitTime at = waitClock_();
            setTarget(at.movieMs);
            lock.lock();
            if (at.tick != from) return ready();
        }
        return true;
    }
    static size_t itemBytes(const Item& it) {
        return it.boxed ? it.boxed->pixels.bytes() : it.frame ? frameBytes(*it.frame) : 0;
    }
    // Whether `f`, decoded now, is converted for its box, and at what size.
    // Scaled or turned pictures are; one shown upright at its own size is
    // queued as decoded: its conversion is a single pass straight into the
    // screen, no dearer than copying it, and its planes are smaller than
    // its converted pixels.
    bool boxable(const AVFrame& f, int& width, int& height) const {
        width = boxWidth_;
        height = boxHeight_;
        if (orientation_.upright() && width == f.width && height == f.height) return false;
        return width > 0 && height > 0 && int64_t(width) * height <= kMaxBoxPixels;
    }
    // `frame` converted for a box of `width` x `height` into `into` (a spare
    // picture, or null); on the decoding thread, with the queue unlocked.
    std::unique_ptr<BoxPicture> convert(const AVFrame& frame, int width, int height,
                                        std::unique_ptr<BoxPicture> into);
    bool hasRoomFor(size_t bytes) const {
        return items_.empty() || (items_.size() < kQueueFrames && bytes_ + bytes <= kQueueBytes);
    }

    void endForWantOfMemory() {
        outOfMemory_ = true;
        halt();  // nobody waits for a picture that cannot come
    }

    std::unique_ptr<StreamDecoder> decoder_;
    const Orientation orientation_;
    Blitter blitter_;  // the decoding thread's own
    TurnedBlitter turned_;
    std::thread thread_;
    std::atomic<bool> outOfMemory_{false};
    std::atomic<uint64_t> target_{0};
    std::function<WaitTime()> waitClock_;

    std::mutex m_;
    std::condition_variable ready_;  // a picture came, or the end
    std::condition_variable room_;   // a picture was taken, or stop
    std::deque<Item> items_;
    std::function<void()> onReady_;  // armed by callWhenReady
    std::vector<std::unique_ptr<BoxPicture>> spare_;
    int boxWidth_ = 0;  // the box pictures are converted for; 0 while not known
    int boxHeight_ = 0;
    size_t bytes_ = 0;
    bool over_ = false;
    bool stop_ = false;
    bool damaged_ = false;
    bool lastDamaged_ = false;  // as the last picture taken found it
    uint64_t endMs_ = 0;
    QueueStats stats_{kQueueFrames, kQueueBytes};
};

}  // namespace qms::movies
