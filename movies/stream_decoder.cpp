// SPDX-License-Identifier: GPL-3.0-or-later
#include "movies/stream_decoder.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <thread>

#include <sched.h>

namespace qms::movies {

namespace {

// Packets one frame may take before the stream counts as broken.
constexpr int kMaxStepsPerFrame = 1 << 14;
// Packets in a row the decoder may refuse before the stream counts as broken.
constexpr int kMaxFailures = 64;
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
constexpr unsigned kMaxDecodeThreads = 3;
// The demuxer's read buffer over a drive file.
constexpr int kIoBuffer = 32 * 1024;

// Frame threads for a large picture: one a CPU the process may run on (a
// thread more than those only adds its switching and its frames), at most
// kMaxDecodeThreads.
int frameThreads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    unsigned cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? unsigned(CPU_COUNT(&set))
                                                                : std::thread::hardware_concurrency();
    return int(std::clamp(cpus, 1u, kMaxDecodeThreads));
}

// A movie decoded on one thread counts as behind, and goes on to frame
// threads, once this many of the last 32 packets came too late for the
// clock (a late decoder skips what it can and so is on time in between:
// one that takes 1.4 frame periods a frame is late for one packet in 4).
constexpr int kBehindOfLast32 = 8;

// Why FFmpeg's call failed with `rc`: for want of memory, or the file.
OpenResult refusal(int rc) { return rc == AVERROR(ENOMEM) ? OpenResult::OutOfMemory : OpenResult::NotAMovie; }

}  // namespace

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

StreamDecoder::StreamDecoder() = default;
StreamDecoder::~StreamDecoder() = default;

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
    // Large pictures are decoded a frame on each of several threads, and
    // so is a movie that one thread cannot keep up with (see noteLate()).
    // Frame threading gives the very pictures one thread does, so what is
    // shown is the same on every machine; it only adds a few frames of
    // delay, which the queue's look-ahead absorbs.
    d->mayThread_ = type == AVMEDIA_TYPE_VIDEO && (codec->capabilities & AV_CODEC_CAP_FRAME_THREADS) &&
                    frameThreads() > 1;
    const bool large = int64_t(par->width) * par->height >= kThreadedPixels;
    if (int rc = d->openDecoder(codec, d->mayThread_ && large ? frameThreads() : 1); rc < 0) {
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

int StreamDecoder::openDecoder(const AVCodec* codec, int threads) {
    av::Codec dec(avcodec_alloc_context3(codec));
    if (!dec) return AVERROR(ENOMEM);
    if (int rc = avcodec_parameters_to_context(dec.get(), stream()->codecpar); rc < 0) return rc;
    dec->thread_count = threads;
    if (threads > 1) dec->thread_type = FF_THREAD_FRAME;
    dec->max_pixels = int64_t(kMaxSide) * kMaxSide;
    dec->pkt_timebase = stream()->time_base;
    if (dec_) dec->skip_loop_filter = dec_->skip_loop_filter;
    if (int rc = avcodec_open2(dec.get(), codec, nullptr); rc < 0) return rc;
    dec_ = std::move(dec);
    return 0;
}

void StreamDecoder::noteLate(bool late) {
    lateHistory_ = lateHistory_ << 1 | uint32_t(late);
    if (std::popcount(lateHistory_) >= kBehindOfLast32 && mayThread_ && dec_->thread_count == 1) wantThreads_ = true;
}

void StreamDecoder::sendPacket() {
    if (skip_) {
        bool skip = decideSkip();
        if (hook_) hook_(skip);
        noteLate(skip);
        // Frames nothing refers to are left out; the decoder decodes
        // the others as ever.
        dec_->skip_frame = skip ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    }
    int rc = avcodec_send_packet(dec_.get(), pkt_.get());
    if (rc == AVERROR(ENOMEM) || (rc < 0 && rc != AVERROR(EAGAIN) && ++failures_ > kMaxFailures)) {
        damaged_ = true;
        done_ = true;
    }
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
        if (rc == AVERROR_EOF && held_) {
            // The one thread has given its last frame before the key frame:
            // the key frame starts the decoder on several threads.
            if (openDecoder(dec_->codec, frameThreads()) < 0) {
                damaged_ = true;
                done_ = true;
                break;
            }
            av_packet_move_ref(pkt_.get(), held_.get());
            held_.reset();
            sendPacket();
            av_packet_unref(pkt_.get());
            continue;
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
            if (wantThreads_ && (pkt_->flags & AV_PKT_FLAG_KEY) && (held_ = av::makePacket())) {
                // Behind on one thread: it is drained of the frames before
                // this key frame, which is held for the threaded decoder.
                wantThreads_ = false;
                av_packet_move_ref(held_.get(), pkt_.get());
                avcodec_send_packet(dec_.get(), nullptr);
                continue;
            }
            sendPacket();
        }
        av_packet_unref(pkt_.get());
    }
    if (!done_) {
        damaged_ = true;
        done_ = true;
    }
    return false;
}

}  // namespace qms::movies
