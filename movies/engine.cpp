// SPDX-License-Identifier: GPL-3.0-or-later
#include "movies/engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>

#include "movies/frame_queue.h"
#include "movies/movie_header.h"
#include "movies/stream_decoder.h"

extern "C" {
#include <libavutil/mathematics.h>
}

namespace qms::movies {

namespace {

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
        if (rate < kMinSoundRate || rate > kMaxSoundRate || channels <= 0 || channels > AV_NUM_DATA_POINTERS)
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
    std::optional<MovieHeader> header = !quickTime ? std::nullopt
                                        : file     ? readMovieHeader(*file)
                                                   : readMovieHeader(path);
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
            d = st->duration == AV_NOPTS_VALUE ? 0 : av_rescale_q(st->duration, st->time_base, AV_TIME_BASE_Q);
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

}  // namespace qms::movies
