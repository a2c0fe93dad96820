// SPDX-License-Identifier: GPL-3.0-or-later
// One stream of a movie file (its picture or its sound) read by a demuxer
// of its own and decoded, each decode loop bounded: bad data ends the
// stream, it never hangs.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "movies/av_handles.h"
#include "movies/engine.h"
#include "win/kernel/drive_file.h"

namespace qms::movies {

constexpr AVRational kMs{1, 1000};
// Sound rates we resample from.
constexpr int kMinSoundRate = 1000;
constexpr int kMaxSoundRate = 384000;

class FileIo;

// One stream of a movie file, with its own demuxer and decoder.
class StreamDecoder {
public:
    ~StreamDecoder();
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
    void setOrigin(int64_t originUs) { origin_ = av_rescale_q(originUs, AV_TIME_BASE_Q, stream()->time_base); }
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
    // Threads the decoder decodes on now.
    int threads() const { return dec_->thread_count; }

private:
    StreamDecoder();
    // A decoder for the stream on `threads` frame threads in place of the
    // one there is (which keeps its loop filter setting); FFmpeg's error.
    int openDecoder(const AVCodec* codec, int threads);
    // The packet in pkt_ to the decoder, asking it to skip it when late.
    void sendPacket();
    // Counts the packets that come too late: so many of the last ones, and
    // the decoder goes on to frame threads at the next key frame.
    void noteLate(bool late);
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
    int readError_ = 0;                    // the read that ended the look-ahead
    int64_t maxSentPts_ = AV_NOPTS_VALUE;  // latest frame handed to the decoder
    int64_t origin_ = 0;                   // the movie's time 0, in the stream's time base
    uint64_t skipped_ = 0;
    int index_ = -1;
    bool draining_ = false;
    bool done_ = false;
    bool damaged_ = false;
    int failures_ = 0;
    bool mayThread_ = false;    // the codec has frame threads, and the process more than one CPU
    uint32_t lateHistory_ = 0;  // a bit a packet, the last one lowest: too late
    bool wantThreads_ = false;  // behind: frame threads from the next key frame
    av::Packet held_;           // that key frame, while the one thread is drained
};

}  // namespace qms::movies
