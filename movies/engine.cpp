#include "movies/engine.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>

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
// Frames one advance may pass over (a clock that jumped far ahead).
constexpr int kMaxFramesPerAdvance = 1 << 20;
// Largest picture side we decode (a frame is then at most 64 MB).
constexpr int kMaxSide = 4096;
// Sound rates we resample from.
constexpr int kMinSoundRate = 1000;
constexpr int kMaxSoundRate = 384000;

constexpr AVRational kMs{1, 1000};

}  // namespace

// One stream of a movie file, with its own demuxer and decoder.
class StreamDecoder {
public:
    static std::unique_ptr<StreamDecoder> open(const std::string& path, AVMediaType type,
                                               OpenResult& why);

    // The next decoded frame; false once the stream is over (its end, or
    // data too damaged to go on).
    bool next(AVFrame* out);
    bool damaged() const { return damaged_; }
    AVFormatContext* format() const { return in_.get(); }
    AVStream* stream() const { return in_->streams[index_]; }
    AVCodecContext* codec() const { return dec_.get(); }

private:
    void endInput(bool broken);

    av::Input in_;
    av::Codec dec_;
    av::Packet pkt_;
    int index_ = -1;
    bool draining_ = false;
    bool done_ = false;
    bool damaged_ = false;
    int failures_ = 0;
};

std::unique_ptr<StreamDecoder> StreamDecoder::open(const std::string& path, AVMediaType type,
                                                   OpenResult& why) {
    auto d = std::unique_ptr<StreamDecoder>(new StreamDecoder());
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
        why = OpenResult::NotAMovie;
        return nullptr;
    }
    d->in_.reset(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0 || raw->nb_streams == 0) {
        why = OpenResult::NotAMovie;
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
    if (!d->dec_ || avcodec_parameters_to_context(d->dec_.get(), par) < 0) {
        why = OpenResult::NotAMovie;
        return nullptr;
    }
    d->dec_->thread_count = 1;  // same output on every machine, and cheap at these sizes
    d->dec_->max_pixels = int64_t(kMaxSide) * kMaxSide;
    d->dec_->pkt_timebase = raw->streams[index]->time_base;
    if (avcodec_open2(d->dec_.get(), codec, nullptr) < 0) {
        why = OpenResult::NotAMovie;
        return nullptr;
    }
    d->pkt_ = av::makePacket();
    if (!d->pkt_) {
        why = OpenResult::NotAMovie;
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
        rc = av_read_frame(in_.get(), pkt_.get());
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

const char* describe(OpenResult r) {
    switch (r) {
    case OpenResult::Ok: return "ok";
    case OpenResult::NotFound: return "file not found";
    case OpenResult::NotAMovie: return "not a movie";
    case OpenResult::NoVideo: return "no video track";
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
    av::quietLogging();

    auto p = std::unique_ptr<Player>(new Player());
    p->video_ = StreamDecoder::open(path, AVMEDIA_TYPE_VIDEO, result);
    if (!p->video_) return nullptr;
    OpenResult soundResult = OpenResult::Ok;
    p->sound_ = StreamDecoder::open(path, AVMEDIA_TYPE_AUDIO, soundResult);
    if (p->sound_) {
        int rate = p->sound_->codec()->sample_rate;
        int channels = p->sound_->codec()->ch_layout.nb_channels;
        if (rate < kMinSoundRate || rate > kMaxSoundRate || channels <= 0 ||
            channels > AV_NUM_DATA_POINTERS)
            p->sound_.reset();
    }

    MovieInfo& info = p->info_;
    const AVCodecParameters* vpar = p->video_->stream()->codecpar;
    info.width = vpar->width;
    info.height = vpar->height;
    info.videoCodec = avcodec_get_name(vpar->codec_id);
    info.hasSound = p->sound_ != nullptr;
    if (p->sound_) info.soundCodec = avcodec_get_name(p->sound_->stream()->codecpar->codec_id);

    const AVFormatContext* fmt = p->video_->format();
    bool quickTime = std::string_view(fmt->iformat->name).find("mov") != std::string_view::npos;
    std::optional<MovieHeader> header = quickTime ? readMovieHeader(path) : std::nullopt;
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
            const AVStream* st = p->video_->stream();
            d = st->duration == AV_NOPTS_VALUE ? 0
                                               : av_rescale_q(st->duration, st->time_base, AV_TIME_BASE_Q);
        }
        int64_t units = av_rescale(std::max<int64_t>(d, 0), 600, AV_TIME_BASE);
        info.duration = uint32_t(std::min<int64_t>(units, 0xFFFFFFFF));
    }

    p->current_ = av::makeFrame();
    p->next_ = av::makeFrame();
    p->soundFrame_ = av::makeFrame();
    if (!p->current_ || !p->next_ || !p->soundFrame_) {
        result = OpenResult::NotAMovie;
        return nullptr;
    }
    result = OpenResult::Ok;
    return p;
}

uint64_t Player::elapsed(uint32_t now) const {
    return playing_ ? heldMs_ + uint32_t(now - startTick_) : heldMs_;
}

void Player::preroll() {
    if (!haveNext_ && !videoDone_) fetchNext();
}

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
}

void Player::fetchNext() {
    if (videoDone_) return;
    av_frame_unref(next_.get());
    if (!video_->next(next_.get())) {
        haveNext_ = false;
        videoDone_ = true;
        return;
    }
    const AVStream* st = video_->stream();
    int64_t pts = next_->best_effort_timestamp;
    uint64_t due = nextDueMs_;
    if (pts != AV_NOPTS_VALUE && pts > 0)
        due = uint64_t(av_rescale_q_rnd(pts, st->time_base, kMs,
                                        AVRounding(AV_ROUND_UP | AV_ROUND_PASS_MINMAX)));
    else if (pts != AV_NOPTS_VALUE)
        due = 0;
    // Frames show in decoding order; a time going backwards shows at once.
    nextDueMs_ = std::max(due, nextDueMs_);
    uint64_t end = nextDueMs_;
    if (pts != AV_NOPTS_VALUE && next_->pkt_duration > 0 && pts < INT64_MAX - next_->pkt_duration)
        end = std::max<uint64_t>(end, uint64_t(av_rescale_q(std::max<int64_t>(pts + next_->pkt_duration, 0),
                                                            st->time_base, kMs)));
    videoEndMs_ = std::max(videoEndMs_, end);
    haveNext_ = true;
}

void Player::advance(uint32_t now) {
    if (!everStarted_) return;
    uint64_t e = elapsed(now);
    if (!haveNext_ && !videoDone_) fetchNext();
    for (int n = 0; haveNext_ && nextDueMs_ <= e && n < kMaxFramesPerAdvance; ++n) {
        std::swap(current_, next_);
        ++serial_;
        haveNext_ = false;
        fetchNext();
    }
}

std::optional<uint32_t> Player::nextFrameDue() {
    if (!playing_) return std::nullopt;
    if (!haveNext_ && !videoDone_) fetchNext();
    if (!haveNext_) return std::nullopt;
    uint64_t ahead = nextDueMs_ > heldMs_ ? nextDueMs_ - heldMs_ : 0;
    return uint32_t(startTick_ + uint32_t(std::min<uint64_t>(ahead, 0x7FFFFFFF)));
}

bool Player::endedEarly(uint64_t e) const {
    if (failed_) return true;
    if (!videoDone_ || haveNext_) return false;
    bool soundOver = !sound_ || soundDone_;
    if (!soundOver) return false;
    uint64_t end = videoEndMs_;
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
    DrawPath how = blitter_.draw(*current_, fb, box);
    if (how == DrawPath::Failed) fail();
    return how;
}

void Player::fail() {
    failed_ = true;
    videoDone_ = true;
    haveNext_ = false;
    av_frame_unref(next_.get());
    dropSound();
}

bool Player::damaged() const {
    return failed_ || (video_ && video_->damaged()) || (sound_ && sound_->damaged());
}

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
    if (soundDone_ && pendingPos_ >= pending_.size()) return true;
    return soundOut_ >= soundEndFrames();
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
        soundDecoded_ += uint64_t(n);
        if (n > 0) return true;
    }
    return false;
}

void Player::takeSound(uint32_t now, uint32_t leadMs, const Gain& gain, std::vector<int16_t>& out) {
    if (!soundActive() || !everStarted_) return;
    uint64_t target = std::min((elapsed(now) + leadMs) * uint64_t(outRate_) / 1000, soundEndFrames());
    const size_t ch = size_t(outChannels_);
    const int64_t volume = std::max<int64_t>(gain.volume, 0);
    const int64_t scale[2] = {volume * gain.left, volume * gain.right};
    constexpr int64_t kUnity = 256 * 65535;
    for (int guard = 0; soundOut_ < target && guard < 1 << 16; ++guard) {
        if (pendingPos_ >= pending_.size()) {
            pending_.clear();
            pendingPos_ = 0;
            if (soundDone_ || !decodeSound()) break;
            continue;
        }
        size_t avail = (pending_.size() - pendingPos_) / ch;
        size_t n = size_t(std::min<uint64_t>(avail, target - soundOut_));
        const int16_t* s = pending_.data() + pendingPos_;
        for (size_t i = 0; i < n * ch; ++i) {
            int64_t v = int64_t(s[i]) * scale[(i % ch) & 1] / kUnity;
            out.push_back(int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)));
        }
        pendingPos_ += n * ch;
        soundOut_ += n;
    }
}

}  // namespace qms::movies
