// SPDX-License-Identifier: GPL-3.0-or-later
#include "movies/engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <utility>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <malloc.h>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>

#include "movies/movie_header.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
}

namespace qms::movies {

namespace {

// Packets one frame may take before the stream counts as broken.
constexpr int kMaxStepsPerFrame = 1 << 14;
// Packets in a row the decoder may refuse before the stream counts as broken.
constexpr int kMaxFailures = 64;
// The decoding thread's queue: at most this many pictures, and no more
// bytes than this unless it holds a single picture (4 pictures of 640x480
// in 24-bit RGB, 3 of 1280x720 in 4:2:0, 1 of 1920x1080): 120 ms or more of
// pictures at 25 a second, against a decoder's hiccups.
constexpr size_t kQueueFrames = 4;
constexpr size_t kQueueBytes = 9 << 19;
// Packets of picture data read ahead of the one being decoded: what tells
// whether a frame will be late before it is decoded.
constexpr size_t kLookAhead = 3;
// Largest picture side we decode (a frame is then at most 64 MB).
constexpr int kMaxSide = 4096;
// Pictures of this many pixels and more (1280x720) are decoded on several
// threads, at most this many: 4K at 60 frames a second takes 86 % of one
// core, 33 % of each of three, and every thread keeps frames of its own
// alive (at 4K about 33 MB of heap each).
constexpr int64_t kThreadedPixels = 1280 * 720;
// Boxes of at most this many pixels (a 4K screen's) are drawn from pictures
// converted on the decoding thread; a larger one (a box mostly off the
// screen) from the decoded frame.
constexpr int64_t kMaxBoxPixels = 3840 * 2160;
// Converted pictures kept for reuse: the one being converted into and the
// one the screen gave back, so that a picture's pages are not handed back
// and faulted in again for every frame.
constexpr size_t kSparePictures = 2;
constexpr unsigned kMaxDecodeThreads = 3;
// Sound rates we resample from.
constexpr int kMinSoundRate = 1000;
constexpr int kMaxSoundRate = 384000;

constexpr AVRational kMs{1, 1000};
// The demuxer's read buffer over a drive file.
constexpr int kIoBuffer = 32 * 1024;

// The demuxer's custom I/O over a drive file: a read position of its own,
// so that the picture and the sound demuxers read the same file apart.
class FileIo {
public:
    explicit FileIo(std::shared_ptr<qms::win::kernel::DriveFile> file) : file_(std::move(file)) {}
    ~FileIo() {
        if (ctx_) av_freep(&ctx_->buffer);
        avio_context_free(&ctx_);
    }
    FileIo(const FileIo&) = delete;
    FileIo& operator=(const FileIo&) = delete;

    AVIOContext* context() {
        if (ctx_) return ctx_;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBuffer));
        if (!buffer) return nullptr;
        ctx_ = avio_alloc_context(buffer, kIoBuffer, 0, this, &FileIo::read, nullptr, &FileIo::seek);
        if (!ctx_) av_free(buffer);
        return ctx_;
    }

private:
    static int read(void* opaque, uint8_t* buf, int n) {
        auto* io = static_cast<FileIo*>(opaque);
        ssize_t r = io->file_->readAt(io->pos_, buf, size_t(std::max(n, 0)));
        if (r < 0) return AVERROR(EIO);
        if (r == 0) return AVERROR_EOF;
        io->pos_ += uint64_t(r);
        return int(r);
    }
    static int64_t seek(void* opaque, int64_t offset, int whence) {
        auto* io = static_cast<FileIo*>(opaque);
        const int64_t size = int64_t(std::min<uint64_t>(io->file_->size(), uint64_t(INT64_MAX)));
        if (whence & AVSEEK_SIZE) return size;
        int64_t base = 0;
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = int64_t(io->pos_); break;
        case SEEK_END: base = size; break;
        default: return AVERROR(EINVAL);
        }
        if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return AVERROR(EINVAL);
        io->pos_ = uint64_t(base + offset);
        return int64_t(io->pos_);
    }

    std::shared_ptr<qms::win::kernel::DriveFile> file_;
    uint64_t pos_ = 0;
    AVIOContext* ctx_ = nullptr;
};

// The shape of a pixel: the video stream's own sample aspect, else the
// container's. Encoders write 1:1 into the stream when told nothing, so a
// square stream leaves the word to the container (a movie whose shape was
// mended afterwards in its header). Square when neither says anything a
// movie is (no more than four times as wide as high, or as high as wide).
AVRational sampleAspect(const AVStream& st) {
    auto shaped = [](AVRational r) {
        return r.num > 0 && r.den > 0 && r.num != r.den && int64_t(r.num) <= int64_t(r.den) * 4 &&
               int64_t(r.den) <= int64_t(r.num) * 4;
    };
    if (shaped(st.codecpar->sample_aspect_ratio)) return st.codecpar->sample_aspect_ratio;
    if (shaped(st.sample_aspect_ratio)) return st.sample_aspect_ratio;
    return AVRational{1, 1};
}

// The width a row of `coded` pixels of that shape is shown at, to the
// nearest pixel (720 at 32:27 is 853).
int shownWidth(int coded, AVRational aspect) {
    return int(std::max<int64_t>(1, av_rescale(coded, aspect.num, aspect.den)));
}

// The turn the track's display matrix asks for (a phone's movie stands up).
Orientation displayOrientation(const AVStream& st) {
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(&st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(int32_t)) return {};
    int32_t matrix[9];
    std::memcpy(matrix, data, sizeof matrix);
    return Orientation::fromDisplayMatrix(matrix);
}

// Where the movie's time 0 lies on the file's timeline, in microseconds:
// the first timestamp of the picture or the sound, whichever comes first
// (FFmpeg takes a stream's start from its first packets), else the
// container's start time. Broadcast streams start late (MPEG-TS at 1.4 s
// and more); a start before 0 (the frames an edit list cuts) is the
// timeline's own 0 and stays so.
int64_t timelineStart(const AVFormatContext& fmt, const AVStream& video, const AVStream* sound) {
    int64_t start = AV_NOPTS_VALUE;
    for (const AVStream* st : {&video, sound}) {
        if (!st || st->start_time == AV_NOPTS_VALUE) continue;
        const int64_t us = av_rescale_q(st->start_time, st->time_base, AV_TIME_BASE_Q);
        start = start == AV_NOPTS_VALUE ? us : std::min(start, us);
    }
    if (start == AV_NOPTS_VALUE) start = fmt.start_time;
    return start == AV_NOPTS_VALUE ? 0 : std::max<int64_t>(start, 0);
}

}  // namespace

// One stream of a movie file, with its own demuxer and decoder.
class StreamDecoder {
public:
    // `file`, when given, is read through custom I/O instead of opening `path`.
    static std::unique_ptr<StreamDecoder> open(const std::string& path,
                                               const std::shared_ptr<qms::win::kernel::DriveFile>& file,
                                               AVMediaType type, OpenResult& why);

    // The next decoded frame; false once the stream is over (its end, or
    // data too damaged to go on).
    bool next(AVFrame* out);
    // Before each packet, asks `skip` whether a frame due at the given
    // millisecond, the earliest read so far that is shown after the packet's
    // own, is due so soon that the packet's frame would never be seen;
    // `hook` sees every decision. Used by the decoding thread only.
    void skipWith(std::function<bool(uint64_t laterMs)> skip, DecodeHook hook) {
        skip_ = std::move(skip);
        hook_ = std::move(hook);
    }
    // The movie's time starts at `originUs` (microseconds of the file's
    // timeline): a timestamp there is due at 0. Set before the first frame.
    void setOrigin(int64_t originUs) {
        origin_ = av_rescale_q(originUs, AV_TIME_BASE_Q, stream()->time_base);
    }
    // A frame's due time on the movie's clock; 0 for one at or before the origin.
    uint64_t dueMs(int64_t pts) const;
    // Where a timestamp of the stream falls on the movie's clock, in `unit`s
    // (before the origin: negative).
    int64_t sinceOrigin(int64_t ts, AVRational unit, AVRounding rounding = AV_ROUND_NEAR_INF) const {
        // Damaged timestamps far below the origin go no lower than INT64_MIN + 1.
        const int64_t since = ts < INT64_MIN + 1 + origin_ ? INT64_MIN + 1 : ts - origin_;
        return av_rescale_q_rnd(since, stream()->time_base, unit, AVRounding(rounding | AV_ROUND_PASS_MINMAX));
    }
    bool damaged() const { return damaged_; }
    uint64_t skipped() const { return skipped_; }
    AVFormatContext* format() const { return in_.get(); }
    AVStream* stream() const { return in_->streams[index_]; }
    AVCodecContext* codec() const { return dec_.get(); }

private:
    void endInput(bool broken);
    // The next packet of the stream into pkt_, through the look-ahead when
    // frames may be skipped; the read's error code at the end.
    int readPacket();
    bool decideSkip();

    std::unique_ptr<FileIo> io_;  // outlives the demuxer that reads through it
    av::Input in_;
    av::Codec dec_;
    av::Packet pkt_;
    std::function<bool(uint64_t)> skip_;
    DecodeHook hook_;
    std::deque<av::Packet> ahead_;
    int readError_ = 0;                 // the read that ended the look-ahead
    int64_t maxSentPts_ = AV_NOPTS_VALUE;  // latest frame handed to the decoder
    int64_t origin_ = 0;                   // the movie's time 0, in the stream's time base
    uint64_t skipped_ = 0;
    int index_ = -1;
    bool draining_ = false;
    bool done_ = false;
    bool damaged_ = false;
    int failures_ = 0;
};

namespace {
// Why FFmpeg's call failed with `rc`: for want of memory, or the file.
OpenResult refusal(int rc) { return rc == AVERROR(ENOMEM) ? OpenResult::OutOfMemory : OpenResult::NotAMovie; }
}  // namespace

std::unique_ptr<StreamDecoder> StreamDecoder::open(const std::string& path,
                                                   const std::shared_ptr<qms::win::kernel::DriveFile>& file,
                                                   AVMediaType type, OpenResult& why) {
    auto d = std::unique_ptr<StreamDecoder>(new StreamDecoder());
    AVFormatContext* raw = nullptr;
    if (file) {
        d->io_ = std::make_unique<FileIo>(file);
        raw = avformat_alloc_context();
        AVIOContext* pb = d->io_->context();
        if (!raw || !pb) {
            avformat_free_context(raw);
            why = OpenResult::OutOfMemory;
            return nullptr;
        }
        raw->pb = pb;  // freed by FileIo, not by the demuxer (custom I/O)
    }
    if (int rc = avformat_open_input(&raw, path.c_str(), nullptr, nullptr); rc < 0) {
        why = refusal(rc);
        return nullptr;
    }
    d->in_.reset(raw);
    if (int rc = avformat_find_stream_info(raw, nullptr); rc < 0 || raw->nb_streams == 0) {
        why = refusal(rc);
        return nullptr;
    }
    const AVCodec* codec = nullptr;
    int index = av_find_best_stream(raw, type, -1, -1, &codec, 0);
    if (index < 0) {
        why = index == AVERROR_DECODER_NOT_FOUND ? OpenResult::NotAMovie : OpenResult::NoVideo;
        return nullptr;
    }
    d->index_ = index;
    for (unsigned i = 0; i < raw->nb_streams; ++i)
        raw->streams[i]->discard = int(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const AVCodecParameters* par = raw->streams[index]->codecpar;
    if (type == AVMEDIA_TYPE_VIDEO &&
        (par->width <= 0 || par->height <= 0 || par->width > kMaxSide || par->height > kMaxSide)) {
        why = OpenResult::NotAMovie;
        return nullptr;
    }
    d->dec_.reset(avcodec_alloc_context3(codec));
    if (!d->dec_) {
        why = OpenResult::OutOfMemory;
        return nullptr;
    }
    if (int rc = avcodec_parameters_to_context(d->dec_.get(), par); rc < 0) {
        why = refusal(rc);
        return nullptr;
    }
    d->dec_->thread_count = 1;
    if (type == AVMEDIA_TYPE_VIDEO && int64_t(par->width) * par->height >= kThreadedPixels &&
        (codec->capabilities & AV_CODEC_CAP_FRAME_THREADS)) {
        // Large pictures are decoded a frame on each of several threads.
        // Frame threading gives the very pictures one thread does, so what
        // is shown is the same on every machine; it only adds a few frames
        // of delay, which the queue's look-ahead absorbs.
        d->dec_->thread_count = int(std::clamp(std::thread::hardware_concurrency(), 1u, kMaxDecodeThreads));
        d->dec_->thread_type = FF_THREAD_FRAME;
    }
    d->dec_->max_pixels = int64_t(kMaxSide) * kMaxSide;
    d->dec_->pkt_timebase = raw->streams[index]->time_base;
    if (int rc = avcodec_open2(d->dec_.get(), codec, nullptr); rc < 0) {
        why = refusal(rc);
        return nullptr;
    }
    d->pkt_ = av::makePacket();
    if (!d->pkt_) {
        why = OpenResult::OutOfMemory;
        return nullptr;
    }
    why = OpenResult::Ok;
    return d;
}

void StreamDecoder::endInput(bool broken) {
    if (broken) damaged_ = true;
    draining_ = true;
    avcodec_send_packet(dec_.get(), nullptr);
}

uint64_t StreamDecoder::dueMs(int64_t pts) const {
    if (pts == AV_NOPTS_VALUE || pts <= origin_) return 0;
    return uint64_t(sinceOrigin(pts, kMs, AV_ROUND_UP));
}

int StreamDecoder::readPacket() {
    if (!skip_) return av_read_frame(in_.get(), pkt_.get());
    while (ahead_.size() <= kLookAhead && !readError_) {
        av::Packet p = av::makePacket();
        if (!p) {
            readError_ = AVERROR(ENOMEM);
            break;
        }
        int rc = av_read_frame(in_.get(), p.get());
        if (rc < 0) {
            readError_ = rc;
            break;
        }
        if (p->stream_index != index_) continue;
        bool corrupt = p->flags & AV_PKT_FLAG_CORRUPT;
        ahead_.push_back(std::move(p));
        if (corrupt) readError_ = AVERROR_EOF;  // nothing after a short read counts
    }
    if (ahead_.empty()) return readError_;
    av_packet_move_ref(pkt_.get(), ahead_.front().get());
    ahead_.pop_front();
    return 0;
}

// Whether the packet in pkt_ need not be decoded: a frame presented after it
// is already known, and due by the time the clock has reached.
bool StreamDecoder::decideSkip() {
    int64_t pts = pkt_->pts;
    if (pts == AV_NOPTS_VALUE) return false;
    int64_t later = maxSentPts_ != AV_NOPTS_VALUE && maxSentPts_ > pts ? maxSentPts_ : INT64_MAX;
    for (const av::Packet& p : ahead_)
        if (p->pts != AV_NOPTS_VALUE && p->pts > pts) later = std::min(later, p->pts);
    if (maxSentPts_ == AV_NOPTS_VALUE || pts > maxSentPts_) maxSentPts_ = pts;
    bool skip = later != INT64_MAX && skip_(dueMs(later));
    skipped_ += skip;
    return skip;
}

bool StreamDecoder::next(AVFrame* out) {
    for (int step = 0; step < kMaxStepsPerFrame && !done_; ++step) {
        int rc = avcodec_receive_frame(dec_.get(), out);
        if (rc >= 0) {
            failures_ = 0;
            return true;
        }
        if (rc == AVERROR_EOF) {
            done_ = true;
            break;
        }
        if (rc == AVERROR(ENOMEM)) {
            // No memory for the frame: the stream ends here, as bad data ends it.
            damaged_ = true;
            done_ = true;
            break;
        }
        if (rc != AVERROR(EAGAIN)) {
            if (++failures_ > kMaxFailures) {
                damaged_ = true;
                done_ = true;
            }
            continue;
        }
        if (draining_) {
            done_ = true;
            break;
        }
        rc = readPacket();
        if (rc < 0) {
            endInput(rc != AVERROR_EOF);
            continue;
        }
        if (pkt_->stream_index == index_) {
            if (pkt_->flags & AV_PKT_FLAG_CORRUPT) {
                // A short read: the file was cut off here.
                av_packet_unref(pkt_.get());
                endInput(true);
                continue;
            }
            if (skip_) {
                bool skip = decideSkip();
                if (hook_) hook_(skip);
                // Frames nothing refers to are left out; the decoder decodes
                // the others as ever.
                dec_->skip_frame = skip ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
            }
            rc = avcodec_send_packet(dec_.get(), pkt_.get());
            if (rc == AVERROR(ENOMEM) || (rc < 0 && rc != AVERROR(EAGAIN) && ++failures_ > kMaxFailures)) {
                damaged_ = true;
                done_ = true;
            }
        }
        av_packet_unref(pkt_.get());
    }
    if (!done_) {
        damaged_ = true;
        done_ = true;
    }
    return false;
}

// Frame bytes as allocated: what a queued picture keeps from being freed.
size_t frameBytes(const AVFrame& f) {
    size_t n = 0;
    for (const AVBufferRef* b : f.buf)
        if (b) n += b->size;
    for (int i = 0; i < f.nb_extended_buf; ++i) n += f.extended_buf[i]->size;
    return n;
}

// The picture stream decoded ahead on a thread of its own. The decoder and
// its demuxer belong to the thread once it runs; the pictures come out
// through a queue under one mutex, each with the time it is due. The
// thread stops and is joined when the queue is destroyed.
class FrameQueue {
public:
    struct Item {
        av::Frame frame;  // as decoded, when it was not converted for a box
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

    void start(DecodeHook hook) {
        if (thread_.joinable() || !decoder_) return;
        // The decoding thread's pictures come from the same heap as the
        // rest: glibc would give the thread an arena of its own, which keeps
        // megabytes of freed pictures beside the main one's.
        static const bool oneArena = mallopt(M_ARENA_MAX, 1) == 1;
        (void)oneArena;
        decoder_->skipWith([this](uint64_t later) { return later <= target_.load(); },
                           std::move(hook));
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
    // Whether a picture decoded now is converted for its box, and at what size.
    bool boxable(int& width, int& height) const {
        width = boxWidth_;
        height = boxHeight_;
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
        const bool boxed = boxable(width, height);
        room_.wait(lock, [&] { return stop_ || hasRoomFor(boxed ? size_t(width) * size_t(height) * 4 : frameBytes(*f)); });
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

const char* describe(OpenResult r) {
    switch (r) {
    case OpenResult::Ok: return "ok";
    case OpenResult::NotFound: return "file not found";
    case OpenResult::NotAMovie: return "not a movie";
    case OpenResult::NoVideo: return "no video track";
    case OpenResult::OutOfMemory: return "out of memory";
    }
    return "?";
}

Player::Player() = default;
Player::~Player() = default;

std::unique_ptr<Player> Player::open(const std::string& path, OpenResult& result) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        result = OpenResult::NotFound;
        return nullptr;
    }
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
    } else {
        result = OpenResult::NotFound;
        return nullptr;
    }
    return openSource(path, nullptr, result);
}

std::unique_ptr<Player> Player::open(std::shared_ptr<qms::win::kernel::DriveFile> file, OpenResult& result) {
    if (!file) {
        result = OpenResult::NotFound;
        return nullptr;
    }
    return openSource(file->where(), file, result);
}

std::unique_ptr<Player> Player::openSource(const std::string& path,
                                           const std::shared_ptr<qms::win::kernel::DriveFile>& file,
                                           OpenResult& result) try {
    av::quietLogging();

    auto p = std::unique_ptr<Player>(new Player());
    std::unique_ptr<StreamDecoder> video = StreamDecoder::open(path, file, AVMEDIA_TYPE_VIDEO, result);
    if (!video) return nullptr;
    OpenResult soundResult = OpenResult::Ok;
    p->sound_ = StreamDecoder::open(path, file, AVMEDIA_TYPE_AUDIO, soundResult);
    if (p->sound_) {
        int rate = p->sound_->codec()->sample_rate;
        int channels = p->sound_->codec()->ch_layout.nb_channels;
        if (rate < kMinSoundRate || rate > kMaxSoundRate || channels <= 0 ||
            channels > AV_NUM_DATA_POINTERS)
            p->sound_.reset();
    }

    MovieInfo& info = p->info_;
    const AVCodecParameters* vpar = video->stream()->codecpar;
    info.codedWidth = vpar->width;
    info.codedHeight = vpar->height;
    info.orientation = displayOrientation(*video->stream());
    const int across = shownWidth(vpar->width, sampleAspect(*video->stream()));
    info.width = info.orientation.transpose ? vpar->height : across;
    info.height = info.orientation.transpose ? across : vpar->height;
    info.videoCodec = avcodec_get_name(vpar->codec_id);
    info.hasSound = p->sound_ != nullptr;
    if (p->sound_) info.soundCodec = avcodec_get_name(p->sound_->stream()->codecpar->codec_id);

    const AVFormatContext* fmt = video->format();
    info.container = fmt->iformat->name;
    const int64_t origin = timelineStart(*fmt, *video->stream(), p->sound_ ? p->sound_->stream() : nullptr);
    video->setOrigin(origin);
    if (p->sound_) p->sound_->setOrigin(origin);
    bool quickTime = std::string_view(fmt->iformat->name).find("mov") != std::string_view::npos;
    std::optional<MovieHeader> header = !quickTime ? std::nullopt : file ? readMovieHeader(*file) : readMovieHeader(path);
    if (header) {
        info.timeScale = header->timeScale;
        info.duration = header->duration;
        info.preferredVolume = header->preferredVolume;
        info.fromMovieHeader = true;
    } else {
        // Other containers: their own duration, in QuickTime's usual 600ths.
        info.timeScale = 600;
        int64_t d = fmt->duration;
        if (d == AV_NOPTS_VALUE || d < 0) {
            const AVStream* st = video->stream();
            d = st->duration == AV_NOPTS_VALUE ? 0
                                               : av_rescale_q(st->duration, st->time_base, AV_TIME_BASE_Q);
        }
        int64_t units = av_rescale(std::max<int64_t>(d, 0), 600, AV_TIME_BASE);
        info.duration = uint32_t(std::min<int64_t>(units, 0xFFFFFFFF));
    }

    p->current_ = av::makeFrame();
    p->soundFrame_ = av::makeFrame();
    p->queue_ = std::make_unique<FrameQueue>(std::move(video), info.orientation);
    if (!p->current_ || !p->soundFrame_) {
        result = OpenResult::OutOfMemory;
        return nullptr;
    }
    result = OpenResult::Ok;
    return p;
} catch (const std::bad_alloc&) {
    // Refused, with the reason: the saver goes on to its next movie.
    result = OpenResult::OutOfMemory;
    return nullptr;
}

uint64_t Player::elapsed(uint32_t now) const {
    if (!playing_) return heldMs_;
    return heldMs_ + uint32_t((firstWanted_ ? *firstWanted_ : now) - startTick_);
}

void Player::setDecodeHook(DecodeHook hook) { hook_ = std::move(hook); }

void Player::setClock(std::function<uint32_t()> ticks) {
    ticks_ = std::move(ticks);
    if (!ticks_) return queue_->setWaitClock({});
    queue_->setWaitClock([this] {
        const uint32_t tick = ticks_();
        return FrameQueue::WaitTime{elapsed(tick), tick};
    });
}

// The queue, its thread started on first use: nothing is decoded before the
// movie is prerolled or played.
FrameQueue& Player::frames() const {
    if (!queue_->started()) {
        const bool halved = shownWidth_ > 0 && shownHeight_ > 0 && int64_t(shownWidth_) * 2 <= info_.width &&
                            int64_t(shownHeight_) * 2 <= info_.height;
        if (halved && (info_.videoCodec == "h264" || info_.videoCodec == "hevc"))
            queue_->skipLoopFilter(AVDISCARD_BIDIR);
        queue_->start(hook_);
    }
    return *queue_;
}

void Player::setShownSize(int width, int height) {
    if (queue_->started()) return;
    shownWidth_ = width;
    shownHeight_ = height;
}

void Player::preroll() { frames(); }

void Player::start(uint32_t now) {
    if (playing_) return;
    startTick_ = now;
    playing_ = true;
    everStarted_ = true;
}

void Player::stop(uint32_t now) {
    if (!playing_) return;
    heldMs_ = elapsed(now);
    playing_ = false;
    firstWanted_.reset();
}

bool Player::awaitFirstPicture(uint32_t now) {
    if (serial_ != 0 || !playing_) return true;
    uint64_t due = 0;
    if (frames().front(due) == FrameQueue::Next::Late) {
        if (!firstWanted_) firstWanted_ = now;
        return false;
    }
    if (firstWanted_) {
        startTick_ += now - *firstWanted_;
        firstWanted_.reset();
    }
    return true;
}

void Player::advance(uint32_t now) {
    if (!everStarted_ || !awaitFirstPicture(now)) return;
    uint64_t e = elapsed(now);
    FrameQueue& q = frames();
    q.setTarget(e);
    // The last picture due by now; those before it are passed over unseen.
    while (std::optional<FrameQueue::Item> it = q.popDue(e)) {
        q.recycle(std::exchange(boxed_, std::move(it->boxed)));
        current_ = std::move(it->frame);
        ++serial_;
    }
}

std::optional<uint32_t> Player::nextFrameDue() {
    if (!playing_) return std::nullopt;
    uint64_t next = 0;
    switch (frames().front(next)) {
    case FrameQueue::Next::End: return std::nullopt;
    case FrameQueue::Next::Late: return ticks_();  // at once: the decoder is behind
    case FrameQueue::Next::Picture: break;
    }
    uint64_t ahead = next > heldMs_ ? next - heldMs_ : 0;
    return uint32_t(startTick_ + uint32_t(std::min<uint64_t>(ahead, 0x7FFFFFFF)));
}

bool Player::wakeWhenPicture(std::function<void()> wake) {
    return playing_ && frames().callWhenReady(std::move(wake));
}

bool Player::endedEarly(uint64_t e) const {
    if (failed()) return true;
    if (!frames().finished()) return false;
    bool soundOver = !sound_ || soundDone_;
    if (!soundOver) return false;
    uint64_t end = frames().endMs();
    if (sound_ && outRate_ > 0) end = std::max(end, soundDecoded_ * 1000 / uint64_t(outRate_));
    return e >= end;
}

uint32_t Player::currentTime(uint32_t now) {
    if (!everStarted_) return 0;
    advance(now);
    uint64_t e = elapsed(now);
    if (endedEarly(e)) return info_.duration;
    if (info_.timeScale == 0) return 0;
    uint64_t t = e * info_.timeScale / 1000;
    return uint32_t(std::min<uint64_t>(t, info_.duration));
}

DrawPath Player::draw(host::Framebuffer& fb, const Box& box) {
    if (!serial_) return DrawPath::None;
    // The pictures decoded next are converted for this box.
    queue_->scaleTo(box.width(), box.height());
    DrawPath how = DrawPath::None;
    if (boxed_) {
        const Picture whole = boxed_->pixels.picture();
        if (boxed_->how == DrawPath::None || boxed_->how == DrawPath::Failed)
            how = boxed_->how;
        else if (whole.width == box.width() && whole.height == box.height())
            how = copyInto(whole, Picture::of(fb), box) ? boxed_->how : DrawPath::None;
        else
            how = blitter_.draw(frameOf(whole), fb, box);  // converted for a box of another size: scaled again
    } else {
        const Orientation o = info_.orientation;
        how = o.upright() ? blitter_.draw(*current_, fb, box)
                          : turned_.draw(blitter_, *current_, o, Picture::of(fb), box);
    }
    if (how == DrawPath::Failed) fail();
    return how;
}

void Player::fail() {
    failed_ = true;
    queue_->halt();
    dropSound();
}

bool Player::failed() const { return failed_ || queue_->outOfMemory(); }

bool Player::damaged() const {
    return failed() || (queue_->started() && queue_->damaged()) || (sound_ && sound_->damaged());
}

QueueStats Player::queueStats() const { return queue_->stats(); }

void Player::setSoundOutput(int rate, int channels) {
    outRate_ = rate;
    outChannels_ = channels;
    swr_.reset();
}

void Player::dropSound() {
    sound_.reset();
    swr_.reset();
    pending_.clear();
    pendingPos_ = 0;
}

bool Player::soundActive() const { return sound_ != nullptr && outRate_ > 0 && outChannels_ > 0; }

uint64_t Player::soundEndFrames() const {
    if (info_.timeScale == 0) return UINT64_MAX;
    return uint64_t(info_.duration) * 1000 / info_.timeScale * uint64_t(outRate_) / 1000;
}

bool Player::soundComplete() const {
    if (!soundActive()) return true;
    if (soundDone_ && silence_ == 0 && pendingPos_ >= pending_.size()) return true;
    return soundOut_ >= soundEndFrames();
}

void Player::placeSound(int64_t pts) {
    if (pts == AV_NOPTS_VALUE || outRate_ <= 0) return;
    // A damaged timestamp is held to a day either way.
    const int64_t day = int64_t(outRate_) * 86400;
    const int64_t at = std::clamp<int64_t>(sound_->sinceOrigin(pts, AVRational{1, outRate_}), -day, day);
    if (at > 0) {
        silence_ = std::min(uint64_t(at), soundEndFrames());
        soundDecoded_ += silence_;
    } else {
        soundSkip_ = uint64_t(-at);
    }
}

bool Player::decodeSound() {
    for (int tries = 0; tries < 16 && !soundDone_; ++tries) {
        AVFrame& f = *soundFrame_;
        bool got = sound_->next(&f);
        uint8_t* outPlane = nullptr;
        int outMax = 0;
        if (!got) {
            soundDone_ = true;
            if (!swr_) return false;
            outMax = swr_get_out_samples(swr_.get(), 0);
            if (outMax <= 0) return false;
            pending_.resize(size_t(outMax) * size_t(outChannels_));
            outPlane = reinterpret_cast<uint8_t*>(pending_.data());
            int n = swr_convert(swr_.get(), &outPlane, outMax, nullptr, 0);
            pending_.resize(n > 0 ? size_t(n) * size_t(outChannels_) : 0);
            soundDecoded_ += uint64_t(std::max(n, 0));
            return n > 0;
        }
        if (f.sample_rate < kMinSoundRate || f.sample_rate > kMaxSoundRate || f.nb_samples <= 0 ||
            f.ch_layout.nb_channels <= 0 || f.ch_layout.nb_channels > AV_NUM_DATA_POINTERS) {
            av_frame_unref(&f);
            continue;
        }
        if (!soundPlaced_) {
            soundPlaced_ = true;
            placeSound(f.best_effort_timestamp);
        }
        if (!swr_) {
            AVChannelLayout in{};
            if (f.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
                av_channel_layout_default(&in, f.ch_layout.nb_channels);
            else
                av_channel_layout_copy(&in, &f.ch_layout);
            AVChannelLayout out{};
            av_channel_layout_default(&out, outChannels_);
            SwrContext* s = nullptr;
            int rc = swr_alloc_set_opts2(&s, &out, AV_SAMPLE_FMT_S16, outRate_, &in,
                                         AVSampleFormat(f.format), f.sample_rate, 0, nullptr);
            av_channel_layout_uninit(&in);
            av_channel_layout_uninit(&out);
            swr_.reset(s);
            if (rc < 0 || !swr_ || swr_init(swr_.get()) < 0) {
                swr_.reset();
                soundDone_ = true;
                av_frame_unref(&f);
                return false;
            }
        }
        outMax = swr_get_out_samples(swr_.get(), f.nb_samples);
        if (outMax <= 0 || outMax > outRate_ * 10) {
            av_frame_unref(&f);
            continue;
        }
        pending_.resize(size_t(outMax) * size_t(outChannels_));
        outPlane = reinterpret_cast<uint8_t*>(pending_.data());
        int n = swr_convert(swr_.get(), &outPlane, outMax,
                            const_cast<const uint8_t**>(f.extended_data), f.nb_samples);
        av_frame_unref(&f);
        if (n < 0) {
            // The frame's format changed under the resampler: the sound ends.
            pending_.clear();
            soundDone_ = true;
            return false;
        }
        pending_.resize(size_t(n) * size_t(outChannels_));
        if (soundSkip_ > 0 && n > 0) {
            const int drop = int(std::min<uint64_t>(soundSkip_, uint64_t(n)));
            pending_.erase(pending_.begin(), pending_.begin() + ptrdiff_t(drop) * outChannels_);
            soundSkip_ -= uint64_t(drop);
            n -= drop;
        }
        soundDecoded_ += uint64_t(n);
        if (n > 0) return true;
    }
    return false;
}

void Player::takeSound(uint32_t now, uint32_t leadMs, const Gain& gain, std::vector<int16_t>& out) {
    if (!soundActive() || !everStarted_) return;
    passSound((elapsed(now) + leadMs) * uint64_t(outRate_) / 1000, &gain, &out);
}

void Player::takeSoundFor(uint32_t now, size_t queuedFrames, uint32_t leadMs, const Gain& gain,
                          std::vector<int16_t>& out) {
    if (!soundActive() || !everStarted_) return;
    const uint64_t rate = uint64_t(outRate_);
    // The sample the device will come to next is due once what it holds has
    // played, on the device's own clock. Devices take their samples in
    // blocks (tens of milliseconds), so what one holds jumps; the distance
    // is smoothed over a few calls before it is corrected. A device whose
    // clock runs fast or slow moves the distance steadily: that trend is
    // followed too, or the smoothed distance would trail the true one.
    uint64_t dueNext = elapsed(now) * rate / 1000 + queuedFrames;
    double distance = double(soundOut_) - double(dueNext);
    // A jump (the device ran dry while the program was held up, or it
    // stalled) is taken as it is and teaches the trend nothing; no device's
    // clock is more than a tenth off.
    const double jump = double(kSoundJumpMs * rate / 1000), skew = double(rate) / 1000 / 10;
    const double ms = std::max(1.0, double(uint32_t(now - soundMeasuredAt_)));
    const double predicted = soundDistance_ + soundTrend_ * ms;
    const double error = distance - predicted;
    if (!soundMeasured_ || std::abs(error) > jump) {
        soundDistance_ = distance;
    } else {
        soundDistance_ = predicted + error / 4;
        soundTrend_ = std::clamp(soundTrend_ + error / 16 / ms, -skew, skew);
    }
    soundMeasured_ = true;
    soundMeasuredAt_ = now;
    const double slack = double(kSoundSlackMs * rate / 1000);
    const uint64_t end = soundEndFrames();
    if (soundDistance_ < -slack) {
        // Behind: leave out what is already late.
        uint64_t from = soundOut_;
        passSound(soundOut_ + uint64_t(-soundDistance_), nullptr, nullptr);
        soundDistance_ += double(soundOut_ - from);
    } else if (soundDistance_ > slack && soundOut_ < end) {
        // Ahead: the device waits in silence until the picture is there.
        size_t n = size_t(soundDistance_);
        out.insert(out.end(), n * size_t(outChannels_), 0);
        queuedFrames += n;
        soundDistance_ -= double(n);
    }
    uint64_t lead = uint64_t(leadMs) * rate / 1000;
    if (queuedFrames < lead) passSound(soundOut_ + (lead - queuedFrames), &gain, &out);
}

// Hands out the samples up to frame `target` (never past the duration),
// scaled by `gain`, into `out`; without `out` they are left out.
void Player::passSound(uint64_t target, const Gain* gain, std::vector<int16_t>* out) {
    target = std::min(target, soundEndFrames());
    const size_t ch = size_t(outChannels_);
    const int64_t volume = gain ? std::max<int64_t>(gain->volume, 0) : 0;
    const int64_t scale[2] = {gain ? volume * gain->left : 0, gain ? volume * gain->right : 0};
    constexpr int64_t kUnity = 256 * 65535;
    for (int guard = 0; soundOut_ < target && guard < 1 << 16; ++guard) {
        if (silence_ > 0) {
            const uint64_t n = std::min(silence_, target - soundOut_);
            if (out) out->insert(out->end(), size_t(n) * ch, 0);
            silence_ -= n;
            soundOut_ += n;
            continue;
        }
        if (pendingPos_ >= pending_.size()) {
            pending_.clear();
            pendingPos_ = 0;
            if (soundDone_ || !decodeSound()) break;
            continue;
        }
        size_t avail = (pending_.size() - pendingPos_) / ch;
        size_t n = size_t(std::min<uint64_t>(avail, target - soundOut_));
        const int16_t* s = pending_.data() + pendingPos_;
        if (out)
            for (size_t i = 0; i < n * ch; ++i) {
                int64_t v = int64_t(s[i]) * scale[(i % ch) & 1] / kUnity;
                out->push_back(int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)));
            }
        pendingPos_ += n * ch;
        soundOut_ += n;
    }
}

}  // namespace qms::movies
