// SPDX-License-Identifier: GPL-3.0-or-later
// The player's sound: decoded, resampled to the output's rate and
// channels, placed against the picture and kept in step with the device.
#include <algorithm>
#include <cmath>

#include "movies/engine.h"
#include "movies/stream_decoder.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace qms::movies {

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
            int rc = swr_alloc_set_opts2(&s, &out, AV_SAMPLE_FMT_S16, outRate_, &in, AVSampleFormat(f.format),
                                         f.sample_rate, 0, nullptr);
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
        int n =
            swr_convert(swr_.get(), &outPlane, outMax, const_cast<const uint8_t**>(f.extended_data), f.nb_samples);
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
