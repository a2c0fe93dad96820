// SPDX-License-Identifier: GPL-3.0-or-later
#include "movies/demo_encoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "movies/av_handles.h"
#include "movies/disc_layout.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace qms::movies::demo {

namespace {

// Video timestamps and frame lengths count 1/600 s: a frameUnits of 75 is 1/8 s, or 8 frames a
// second.
constexpr AVRational kMovieUnits{1, 600};

// Colours that every demo codec carries well (each component a multiple of 8,
// so 15-bit and 6x6x6-palette codecs lose little).
constexpr std::array<uint32_t, 8> kBars = {0xF8F8F8, 0xF8F800, 0x00F8F8, 0x00F800,
                                           0xF800F8, 0xF80000, 0x0000F8, 0x282828};
constexpr std::array<uint32_t, 6> kBand = {0xF88000, 0x8000F8, 0x00F880, 0xF80080, 0x80F800, 0x0080F8};

// Position at step `t` of a point running back and forth over 0..span, with a period of 2 * span:
// for span 10, t = 12 gives 8. A span of 0 or less stays at 0, which also keeps the modulo from
// dividing by zero.
int bounce(int t, int span) {
    if (span <= 0) return 0;
    int p = t % (2 * span);
    return p <= span ? p : 2 * span - p;
}

std::string averr(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

const char* videoEncoderName(Video v) {
    switch (v) {
        case Video::Cinepak: return "cinepak";
        case Video::AppleVideo: return "rpza";
        case Video::Animation: return "qtrle";
        case Video::Graphics: return "smc";
        case Video::Raw: return "rawvideo";
        case Video::None: break;
    }
    return nullptr;
}

AVPixelFormat videoInputFormat(Video v) {
    switch (v) {
        case Video::AppleVideo: return AV_PIX_FMT_RGB555LE;
        case Video::Graphics: return AV_PIX_FMT_PAL8;
        default: return AV_PIX_FMT_RGB24;
    }
}

const char* soundEncoderName(Sound s) {
    switch (s) {
        case Sound::PcmU8: return "pcm_u8";
        case Sound::PcmS16be: return "pcm_s16be";
        case Sound::Ima4: return "adpcm_ima_qt";
        case Sound::None: break;
    }
    return nullptr;
}

// Index into the 6x6x6 colour cube used as the Graphics codec's palette.
int cubeIndex(uint32_t c) {
    // Rounds 0..255 to the nearest of six levels 51 apart: 0xF8 gives 5, 0x80 gives 3, 0x28 gives
    // 1. So 0xF88000 becomes 5 * 36 + 3 * 6 + 0 = 198.
    auto level = [](uint32_t v) { return int((v * 5 + 127) / 255); };
    return level((c >> 16) & 0xFF) * 36 + level((c >> 8) & 0xFF) * 6 + level(c & 0xFF);
}

void fillFrame(const MoviePlan& plan, int n, AVFrame& f) {
    for (int y = 0; y < plan.height; ++y) {
        uint8_t* row = f.data[0] + ptrdiff_t(y) * f.linesize[0];
        for (int x = 0; x < plan.width; ++x) {
            uint32_t c = patternPixel(plan, n, x, y);
            uint8_t r = uint8_t(c >> 16), g = uint8_t(c >> 8), b = uint8_t(c);
            switch (f.format) {
                case AV_PIX_FMT_RGB555LE: {
                    uint16_t v = uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
                    row[2 * x] = uint8_t(v & 0xFF);
                    row[2 * x + 1] = uint8_t(v >> 8);
                    break;
                }
                case AV_PIX_FMT_PAL8: row[x] = uint8_t(cubeIndex(c)); break;
                default:
                    row[3 * x] = r;
                    row[3 * x + 1] = g;
                    row[3 * x + 2] = b;
                    break;
            }
        }
    }
    if (f.format == AV_PIX_FMT_PAL8) {
        auto* pal = reinterpret_cast<uint32_t*>(f.data[1]);
        for (int i = 0; i < 216; ++i) {
            uint32_t r = uint32_t(i / 36) * 51, g = uint32_t(i / 6 % 6) * 51, b = uint32_t(i % 6) * 51;
            pal[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
        for (int i = 216; i < 256; ++i) pal[i] = 0xFF000000u;
    }
}

class Writer {
public:
    Writer(const std::string& path, const MoviePlan& plan, std::string& error)
        : path_(path), plan_(plan), error_(error) {}

    // Tracks come first, then the header, the frames, the drained encoders and the trailer. The
    // muxer needs the streams before its header and the last packets before its trailer. A false
    // return leaves the reason in error_ and may leave a partial file, which writeMovie removes.
    bool run() {
        AVFormatContext* raw = nullptr;
        int rc = avformat_alloc_output_context2(&raw, nullptr, "mov", path_.c_str());
        if (rc < 0 || !raw) return fail("no QuickTime muxer: " + averr(rc));
        out_.reset(raw);
        // Keeps volatile data such as library versions out of the file.
        out_->flags |= AVFMT_FLAG_BITEXACT;
        if (plan_.video != Video::None && !openVideo()) return false;
        if (plan_.sound != Sound::None && !openSound()) return false;
        if (!video_ && !sound_) return fail("a movie needs a video or a sound track");

        // Opened after the encoders, so that a missing encoder fails before the file is created.
        rc = avio_open(&out_->pb, path_.c_str(), AVIO_FLAG_WRITE);
        if (rc < 0) return fail("cannot create " + path_ + ": " + averr(rc));
        AVDictionary* opts = nullptr;
        av_dict_set(&opts, "movie_timescale", "600", 0);
        if (video_) av_dict_set(&opts, "video_track_timescale", "600", 0);
        // The muxer then moves the index ahead of the media data when it writes the trailer.
        if (plan_.moovFirst) av_dict_set(&opts, "movflags", "+faststart", 0);
        rc = avformat_write_header(out_.get(), &opts);
        // The muxer takes the options it knows out of the dictionary, so whatever remains was not
        // understood.
        bool leftover = av_dict_count(opts) != 0;
        av_dict_free(&opts);
        if (rc < 0) return fail("cannot start " + path_ + ": " + averr(rc));
        if (leftover) return fail("the QuickTime muxer lacks the time scale options");

        samples_ = patternSound(plan_);
        // Counted per channel: `samples_` is interleaved, so 2000 values in stereo are 1000 sound
        // frames.
        int64_t soundFrames = sound_ ? int64_t(samples_.size()) / plan_.channels : 0;
        // Interleave by time: whichever track is behind gets the next frame.
        for (int guard = 0; guard < 10'000'000; ++guard) {
            bool videoLeft = video_ && nextFrame_ < plan_.frames;
            bool soundLeft = sound_ && nextSample_ < soundFrames;
            if (!videoLeft && !soundLeft) break;
            bool takeVideo = videoLeft;
            if (videoLeft && soundLeft) {
                // Compares frame * frameUnits / 600 with sample / sampleRate by cross-multiplying,
                // without rounding. With 75 units and 11025 Hz, frame 1 weighs 826875; sound at
                // sample 1024 weighs 614400 and goes first, at 2048 it weighs 1228800 and the
                // frame goes. Video wins a tie.
                int64_t vt = int64_t(nextFrame_) * plan_.frameUnits * plan_.sampleRate;
                int64_t st = nextSample_ * 600;
                takeVideo = vt <= st;
            }
            if (takeVideo ? !encodeVideoFrame() : !encodeSoundFrame(soundFrames)) return false;
        }
        // Encoders may still hold packets, and these must reach the muxer before the trailer
        // closes the index.
        if (video_ && !drain(video_.get(), videoStream_)) return false;
        if (sound_ && !drain(sound_.get(), soundStream_)) return false;
        rc = av_write_trailer(out_.get());
        if (rc < 0) return fail("cannot finish " + path_ + ": " + averr(rc));
        // Closes the file through OutputDeleter, before success is reported.
        out_.reset();
        return true;
    }

private:
    bool fail(const std::string& why) {
        error_ = why;
        return false;
    }

    // Finds the encoder `name`, lets `setUp` fill in its context, opens it and
    // adds its stream to the movie: the stream, or null with the reason said.
    template <class SetUp>
    AVStream* openEncoder(const char* name, const char* track, av::Codec& context, SetUp setUp) {
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        if (!codec) return failed(std::string("no encoder ") + name);
        context.reset(avcodec_alloc_context3(codec));
        if (!context) return failed("out of memory");
        setUp(*context, *codec);
        context->flags |= AV_CODEC_FLAG_BITEXACT;
        int rc = avcodec_open2(context.get(), codec, nullptr);
        if (rc < 0) return failed(std::string("cannot open encoder ") + codec->name + ": " + averr(rc));
        AVStream* stream = avformat_new_stream(out_.get(), nullptr);
        if (!stream) return failed(std::string("no ") + track + " stream");
        stream->time_base = context->time_base;
        avcodec_parameters_from_context(stream->codecpar, context.get());
        return stream;
    }

    AVStream* failed(const std::string& why) {
        fail(why);
        return nullptr;
    }

    bool openVideo() {
        videoStream_ =
            openEncoder(videoEncoderName(plan_.video), "video", video_, [&](AVCodecContext& c, const AVCodec&) {
                c.width = plan_.width;
                c.height = plan_.height;
                c.pix_fmt = videoInputFormat(plan_.video);
                c.time_base = kMovieUnits;
                c.framerate = AVRational{600, plan_.frameUnits};
                c.gop_size = 12;
                c.thread_count = 1;
                if (out_->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            });
        if (!videoStream_) return false;
        frame_ = av::makeFrame();
        frame_->format = video_->pix_fmt;
        frame_->width = video_->width;
        frame_->height = video_->height;
        if (av_frame_get_buffer(frame_.get(), 0) < 0) return fail("out of memory");
        return true;
    }

    bool openSound() {
        soundStream_ =
            openEncoder(soundEncoderName(plan_.sound), "sound", sound_, [&](AVCodecContext& c, const AVCodec& codec) {
                c.sample_rate = plan_.sampleRate;
                c.sample_fmt = codec.sample_fmts[0];
                av_channel_layout_default(&c.ch_layout, plan_.channels);
                c.time_base = AVRational{1, plan_.sampleRate};
            });
        if (!soundStream_) return false;
        chunk_ = sound_->frame_size > 0 ? sound_->frame_size : 1024;
        return true;
    }

    bool encodeVideoFrame() {
        // The encoder may still refer to the buffer of the previous frame; this gives the frame a
        // buffer of its own before it is painted over.
        if (av_frame_make_writable(frame_.get()) < 0) return fail("out of memory");
        fillFrame(plan_, nextFrame_, *frame_);
        frame_->pts = int64_t(nextFrame_) * plan_.frameUnits;
        ++nextFrame_;
        return send(video_.get(), videoStream_, frame_.get());
    }

    bool encodeSoundFrame(int64_t total) {
        const AVCodecContext& c = *sound_;
        int n = int(std::min<int64_t>(chunk_, total - nextSample_));
        // Fixed-size encoders take a full last frame, padded with silence.
        int size = (c.frame_size > 0 && !(c.codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) ? c.frame_size
                                                                                                     : n;
        av::Frame f = av::makeFrame();
        f->format = c.sample_fmt;
        f->sample_rate = c.sample_rate;
        f->nb_samples = size;
        av_channel_layout_copy(&f->ch_layout, &c.ch_layout);
        if (av_frame_get_buffer(f.get(), 0) < 0) return fail("out of memory");
        int ch = plan_.channels;
        for (int i = 0; i < size; ++i) {
            for (int k = 0; k < ch; ++k) {
                int16_t s = i < n ? samples_[size_t((nextSample_ + i) * ch + k)] : 0;
                switch (c.sample_fmt) {
                    case AV_SAMPLE_FMT_U8: f->data[0][i * ch + k] = uint8_t((s >> 8) + 128); break;
                    case AV_SAMPLE_FMT_S16P: reinterpret_cast<int16_t*>(f->data[k])[i] = s; break;
                    default: reinterpret_cast<int16_t*>(f->data[0])[i * ch + k] = s; break;
                }
            }
        }
        f->pts = nextSample_;
        nextSample_ += n;
        return send(sound_.get(), soundStream_, f.get());
    }

    // Gives the encoder one frame, or null to flush it, and writes every packet that is ready. One
    // frame may yield no packet or several. The loop ends normally with EAGAIN, when the encoder
    // wants more input, or with EOF after a flush.
    bool send(AVCodecContext* c, AVStream* st, AVFrame* f) {
        int rc = avcodec_send_frame(c, f);
        if (rc < 0) return fail("encoder refused a frame: " + averr(rc));
        av::Packet pkt = av::makePacket();
        while ((rc = avcodec_receive_packet(c, pkt.get())) >= 0) {
            // Every frame lasts frameUnits, the last one too.
            if (c == video_.get() && pkt->duration <= 0) pkt->duration = plan_.frameUnits;
            // The muxer may have chosen another time base for the stream in its header, so
            // timestamps are converted from the encoder's.
            av_packet_rescale_ts(pkt.get(), c->time_base, st->time_base);
            pkt->stream_index = st->index;
            // Takes over the packet's data and leaves the packet blank, ready for the next
            // receive.
            rc = av_interleaved_write_frame(out_.get(), pkt.get());
            if (rc < 0) return fail("cannot write " + path_ + ": " + averr(rc));
        }
        if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) return fail("encoder failed: " + averr(rc));
        return true;
    }

    // After the flush the encoder accepts no more frames, so this comes once per track, after its
    // last one.
    bool drain(AVCodecContext* c, AVStream* st) { return send(c, st, nullptr); }

    std::string path_;
    const MoviePlan& plan_;
    std::string& error_;
    av::Output out_;
    av::Codec video_;
    av::Codec sound_;
    // Borrowed from `out_`, which frees the streams.
    AVStream* videoStream_ = nullptr;
    AVStream* soundStream_ = nullptr;
    av::Frame frame_;
    std::vector<int16_t> samples_;
    int chunk_ = 1024;
    int nextFrame_ = 0;
    int64_t nextSample_ = 0;
};

bool writeText(const std::filesystem::path& p, const std::string& text, std::string& error) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so the test below also catches a write that fails late.
    out.close();
    if (!out) {
        error = "cannot write " + p.string();
        return false;
    }
    return true;
}

// Makes `folder` and those above it; the reason names `dir`, the folder asked for.
bool makeFolders(const std::filesystem::path& folder, const std::string& dir, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!ec) return true;
    error = "cannot create " + dir + ": " + ec.message();
    return false;
}

}  // namespace

uint32_t patternPixel(const MoviePlan& plan, int n, int x, int y) {
    int w = plan.width, h = plan.height;
    int side = std::max(2, h / 5);
    int sx = bounce(n * std::max(1, w / 24) + plan.pattern * 7, w - side);
    int sy = bounce(n * std::max(1, h / 16) + plan.pattern * 5, h - side);
    if (x >= sx && x < sx + side && y >= sy && y < sy + side) return plan.pattern % 2 ? 0xF8F8F8 : 0xF84000;
    if (y >= h - h / 4) return kBand[size_t((n / 2 + plan.pattern) % int(kBand.size()))];
    int barWidth = std::max(1, w / 8);
    int shift = n * std::max(1, w / 40);
    int bar = ((x + shift) / barWidth + plan.pattern) % int(kBars.size());
    return kBars[size_t(bar)];
}

std::vector<int16_t> patternSound(const MoviePlan& plan) {
    if (plan.sound == Sound::None || plan.sampleRate <= 0 || plan.channels <= 0) return {};
    double seconds = plan.soundSeconds >= 0 ? plan.soundSeconds : double(plan.frames) * plan.frameUnits / 600.0;
    auto count = size_t(std::llround(seconds * plan.sampleRate));
    // A major chord on a root that each pattern moves up a step, with a
    // gentle swell once a second; the right channel leans on the fifth.
    double root = 220.0 * std::pow(2.0, (plan.pattern % 12) / 12.0);
    const double ratios[3] = {1.0, 1.25, 1.5};
    std::vector<int16_t> out(count * size_t(plan.channels));
    for (size_t i = 0; i < count; ++i) {
        double t = double(i) / plan.sampleRate;
        double swell = 0.6 + 0.4 * std::sin(2 * M_PI * t);
        for (int k = 0; k < plan.channels; ++k) {
            double v = 0;
            for (int j = 0; j < 3; ++j) {
                double weight = (k == 1 && j == 2) ? 0.4 : 0.25;
                v += weight * std::sin(2 * M_PI * root * ratios[j] * t);
            }
            out[i * size_t(plan.channels) + size_t(k)] = int16_t(std::lround(v * swell * 12000.0));
        }
    }
    return out;
}

bool writeMovie(const std::string& path, const MoviePlan& plan, std::string& error) {
    if (plan.video != Video::None &&
        (plan.width <= 0 || plan.height <= 0 || plan.frames <= 0 || plan.frameUnits <= 0)) {
        error = "bad video size or length";
        return false;
    }
    av::quietLogging();
    Writer w(path, plan, error);
    if (w.run()) return true;
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return false;
}

std::vector<MoviePlan> demoDiscMovies() {
    std::vector<MoviePlan> list;
    // Cinepak encodes slowly: small and short.
    list.push_back({Video::Cinepak, 160, 120, 24, 75, Sound::PcmU8, 11025, 1, -1, 0, true});
    list.push_back({Video::AppleVideo, 320, 240, 48, 50, Sound::Ima4, 22050, 2, -1, 1, true});
    list.push_back({Video::Animation, 320, 240, 48, 50, Sound::PcmS16be, 22050, 2, -1, 2, true});
    list.push_back({Video::Graphics, 160, 120, 40, 60, Sound::PcmU8, 22050, 1, -1, 3, true});
    list.push_back({Video::Animation, 240, 180, 30, 80, Sound::Ima4, 11025, 1, -1, 4, true});
    return list;
}

bool writeDemoDisc(const std::string& dir, std::string& error) {
    namespace fs = std::filesystem;
    if (!makeFolders(fs::path(dir) / disc::kMovieFolder, dir, error)) return false;
    auto movies = demoDiscMovies();
    for (size_t i = 0; i < movies.size(); ++i) {
        fs::path file = fs::path(dir) / disc::kMovieFolder / disc::movieFileName(int(i) + 1);
        if (!writeMovie(file.string(), movies[i], error)) return false;
    }
    // Hour windows for two of the movies.
    std::vector<disc::Hours> windows(movies.size());
    windows[1] = {9, 17};
    windows[2] = {13, 15};
    return disc::writeFileReplacing(fs::path(dir) / disc::kCatalogueName, disc::catalogueText(windows), error);
}

bool writeTestFixtures(const std::string& dir, std::string& error) {
    namespace fs = std::filesystem;
    if (!makeFolders(dir, dir, error)) return false;
    fs::path d(dir);
    MoviePlan ten{Video::Animation, 160, 120, 10, 600, Sound::PcmU8, 11025, 1, -1, 0, true};
    MoviePlan big{Video::Animation, 320, 240, 12, 50, Sound::PcmS16be, 22050, 2, -1, 1, true};
    MoviePlan noVideo{Video::None, 0, 0, 0, 60, Sound::PcmS16be, 22050, 1, 2.0, 2, true};
    MoviePlan longer{Video::Animation, 160, 120, 30, 60, Sound::PcmU8, 11025, 1, -1, 3, true};
    if (!writeMovie((d / "TEN.MOV").string(), ten, error)) return false;
    if (!writeMovie((d / "BIG.MOV").string(), big, error)) return false;
    if (!writeMovie((d / "NOVIDEO.MOV").string(), noVideo, error)) return false;
    fs::path trunc = d / "TRUNC.MOV";
    if (!writeMovie(trunc.string(), longer, error)) return false;
    std::error_code ec;
    auto size = fs::file_size(trunc, ec);
    if (!ec) fs::resize_file(trunc, size / 2, ec);
    if (ec) {
        error = "cannot cut " + trunc.string() + ": " + ec.message();
        return false;
    }
    std::string text;
    for (int i = 0; i < 64; ++i) text += "This file is not a movie.\r\n";
    return writeText(d / "NOTMOVIE.MOV", text, error);
}

bool writeFuzzSeeds(const std::string& dir, std::string& error) {
    namespace fs = std::filesystem;
    if (!makeFolders(dir, dir, error)) return false;
    fs::path d(dir);
    const MoviePlan seeds[] = {
        {Video::Animation, 32, 24, 4, 150, Sound::PcmU8, 8000, 1, -1, 0, true},
        {Video::Cinepak, 32, 24, 3, 200, Sound::Ima4, 8000, 2, -1, 1, true},
        {Video::AppleVideo, 32, 24, 3, 200, Sound::PcmS16be, 8000, 1, 0.25, 2, false},
    };
    const char* names[] = {"animation.mov", "cinepak.mov", "applevideo.mov"};
    for (size_t i = 0; i < std::size(seeds); ++i)
        if (!writeMovie((d / names[i]).string(), seeds[i], error)) return false;
    return true;
}

}  // namespace qms::movies::demo
