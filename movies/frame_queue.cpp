// SPDX-License-Identifier: GPL-3.0-or-later
#include "movies/frame_queue.h"

#include <malloc.h>

#include <new>
#include <system_error>
#include <utility>

namespace qms::movies {

// Frame bytes as allocated: what a queued picture keeps from being freed.
size_t frameBytes(const AVFrame& f) {
    size_t n = 0;
    for (const AVBufferRef* b : f.buf)
        if (b) n += b->size;
    for (int i = 0; i < f.nb_extended_buf; ++i) n += f.extended_buf[i]->size;
    return n;
}

void FrameQueue::start(DecodeHook hook) {
    if (thread_.joinable() || !decoder_) return;
    // The decoding thread's pictures come from the same heap as the
    // rest: glibc would give the thread an arena of its own, which keeps
    // megabytes of freed pictures beside the main one's.
    static const bool oneArena = mallopt(M_ARENA_MAX, 1) == 1;
    (void)oneArena;
    decoder_->skipWith([this](uint64_t later) { return later <= target_.load(); }, std::move(hook));
    try {
        thread_ = std::thread([this] {
            try {
                run();
            } catch (const std::bad_alloc&) {
                endForWantOfMemory();
            }
        });
    } catch (const std::system_error&) {
        endForWantOfMemory();  // no thread to be had (memory, or the thread limit)
    } catch (const std::bad_alloc&) {
        endForWantOfMemory();
    }
}

void FrameQueue::run() {
    StreamDecoder& d = *decoder_;
    uint64_t lastDue = 0;
    for (;;) {
        {
            std::lock_guard lock(m_);
            if (stop_) return;
        }
        av::Frame f = av::makeFrame();
        bool got = f && d.next(f.get());
        std::unique_lock lock(m_);
        if (stop_) return;
        if (!got) {
            if (!f) damaged_ = true;
            damaged_ = damaged_ || d.damaged();
            over_ = true;
            ready_.notify_all();
            if (auto wake = std::exchange(onReady_, nullptr)) {
                lock.unlock();
                wake();
            }
            return;
        }
        ++stats_.decoded;
        stats_.skipped = d.skipped();
        stats_.decodeThreads = d.threads();
        // Frames show in decoding order; a time going backwards shows at once.
        int64_t pts = f->best_effort_timestamp;
        uint64_t due = pts == AV_NOPTS_VALUE ? lastDue : d.dueMs(pts);
        lastDue = std::max(due, lastDue);
        uint64_t end = lastDue;
        if (pts != AV_NOPTS_VALUE && f->pkt_duration > 0 && pts < INT64_MAX - f->pkt_duration)
            end = std::max<uint64_t>(end, uint64_t(std::max<int64_t>(d.sinceOrigin(pts + f->pkt_duration, kMs), 0)));
        endMs_ = std::max(endMs_, end);
        // A picture due by the time already shown for supersedes the one
        // queued before it: that one would never be seen.
        if (!items_.empty() && lastDue <= target_.load()) {
            bytes_ -= itemBytes(items_.back());
            items_.pop_back();
            ++stats_.dropped;
        }
        int width = 0, height = 0;
        const bool boxed = boxable(*f, width, height);
        room_.wait(lock,
                   [&] { return stop_ || hasRoomFor(boxed ? size_t(width) * size_t(height) * 4 : frameBytes(*f)); });
        if (stop_) return;
        Item item{nullptr, nullptr, lastDue, d.damaged()};
        if (boxed) {
            std::unique_ptr<BoxPicture> into;
            if (!spare_.empty()) {
                into = std::move(spare_.back());
                spare_.pop_back();
            }
            lock.unlock();
            item.boxed = convert(*f, width, height, std::move(into));
            f.reset();  // its buffers go back to the decoder now, not when it is shown
            lock.lock();
            if (stop_) return;
        } else {
            item.frame = std::move(f);
        }
        bytes_ += itemBytes(item);
        items_.push_back(std::move(item));
        stats_.peakFrames = std::max(stats_.peakFrames, items_.size());
        stats_.peakBytes = std::max(stats_.peakBytes, bytes_);
        ready_.notify_all();
        if (auto wake = std::exchange(onReady_, nullptr)) {
            lock.unlock();
            wake();
        }
    }
}

std::unique_ptr<BoxPicture> FrameQueue::convert(const AVFrame& frame, int width, int height,
                                                std::unique_ptr<BoxPicture> into) {
    if (!into) into = std::make_unique<BoxPicture>();
    if (!into->pixels.reserve(width, height)) {
        into->how = DrawPath::Failed;
        return into;
    }
    const Picture pic = into->pixels.picture();
    const Box whole{0, 0, width, height};
    into->how = orientation_.upright() ? blitter_.draw(frame, pic, whole)
                                       : turned_.draw(blitter_, frame, orientation_, pic, whole);
    return into;
}

}  // namespace qms::movies
