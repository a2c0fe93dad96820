// SPDX-License-Identifier: GPL-3.0-or-later
// The movie engine: one open movie file, its video and sound decoded with
// FFmpeg and timed by the tick clock it is given.
//
// Time has two measures here. The clock is in milliseconds of the host's
// tick count; the movie's own position is in its time scale's units, read
// from the QuickTime movie header (or 600 a second for other files). The
// position runs at rate 1.0 with the clock and is clamped to exactly the
// duration; a damaged or cut-short stream ends the movie where its data
// ends, the position then jumping to the duration. Position 0 is the file's
// first timestamp: pictures and sound are timed from there, so a stream whose
// timestamps start late (MPEG-TS) starts at once, and sound that starts
// after the picture (an edit list's empty edit) waits in silence.
//
// Video and sound each have their own demuxer over the same file, so a file
// whose tracks are not interleaved plays without buffering the other track.
// Every decode loop is bounded: bad data ends a stream, it never hangs.
//
// Pictures are decoded ahead on a thread of the player's own into a small
// queue, bounded by its bytes as well as by its count. A picture that is
// scaled or turned on its way to the screen is converted there too, for the
// box it was last drawn in, so that the queue holds box-size pictures and
// drawing one is a copy. The caller's clock
// alone decides what is shown: advance(now) shows the last frame due by
// `now`, waiting for the decoder when that frame is not decoded yet for as
// long as the clock stands still (setClock), so a clock that only moves
// between calls, as the headless one does, gives the same frames however
// fast the thread is, and a running one is never held up by a decoder that
// is behind. What the thread may leave out is only what that clock has
// already passed: a frame
// whose successor is due by the latest time asked for is never shown, so it
// is not decoded when the codec can skip it (frames no other frame refers
// to) and is dropped when it has been decoded. A late process therefore
// catches up by skipping work, and the picture never freezes while it does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/framebuffer.h"
#include "movies/blit.h"
#include "movies/orientation.h"
#include "win/kernel/drive_file.h"

namespace qms::movies {

enum class OpenResult {
    Ok,
    NotFound,     // no such file, or it cannot be read
    NotAMovie,    // FFmpeg cannot open it as a movie
    NoVideo,      // a movie without a video track
    OutOfMemory,  // no memory (or no thread) to open it with
};
const char* describe(OpenResult r);

struct MovieInfo {
    uint32_t timeScale = 600;
    uint32_t duration = 0;  // in timeScale units
    int16_t preferredVolume = 0x0100;
    // The natural box is (0, 0, width, height): the shape the movie is shown
    // in, its coded size times the sample aspect, turned as `orientation` says.
    int width = 0;
    int height = 0;
    int codedWidth = 0;  // the decoded pictures' size
    int codedHeight = 0;
    Orientation orientation;
    bool hasSound = false;
    bool fromMovieHeader = false;  // timeScale/duration came from mvhd
    std::string videoCodec;
    std::string soundCodec;
    std::string container;  // FFmpeg's name of the file's format ("mov,mp4,m4a,3gp,3g2,mj2", "image2")
};

// Sound gain: the movie's volume (8.8 fixed point, 0x0100 = full, 0 or less
// is silent) times each channel's device word (0 silent, 0xFFFF full).
struct Gain {
    int16_t volume = 0x0100;
    uint16_t left = 0xFFFF;
    uint16_t right = 0xFFFF;
};

class StreamDecoder;
class FrameQueue;

// What the decoding thread's queue holds and has held.
struct QueueStats {
    size_t maxFrames = 0;   // the queue's bound, in frames
    size_t maxBytes = 0;    // and in bytes (a single frame may be larger)
    size_t peakFrames = 0;  // the most it held at once
    size_t peakBytes = 0;
    uint64_t decoded = 0;   // pictures the decoder gave
    uint64_t skipped = 0;   // packets handed to the decoder to skip if it can
    uint64_t dropped = 0;   // decoded pictures dropped unseen
    int decodeThreads = 0;  // frame threads the decoder runs on now (1: none)
};

// Called on the decoding thread before each packet of picture data goes to
// the decoder; `skipping` says that the decoder is asked to skip it.
using DecodeHook = std::function<void(bool skipping)>;

class Player {
public:
    static std::unique_ptr<Player> open(const std::string& path, OpenResult& result);
    // A movie in a drive's file that is no host file (one inside a disc
    // image), streamed to the demuxer through its read and seek calls.
    static std::unique_ptr<Player> open(std::shared_ptr<qms::win::kernel::DriveFile> file, OpenResult& result);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    const MovieInfo& info() const { return info_; }

    // Watches (or slows) the decoding thread; set before preroll().
    void setDecodeHook(DecodeHook hook);
    // The clock that the ticks given to the player come from. It is read
    // only while a call waits for the decoder, on the caller's thread: a
    // clock that runs on meanwhile tells the decoder what has become late,
    // and the call returns with what there is (advance() keeps the frame
    // shown; nextFrameDue() says "now"). A clock that stands still is
    // waited out. Without one every wait lasts until the decoder delivers.
    // Set before preroll().
    void setClock(std::function<uint32_t()> ticks);
    // The size the pictures are to be shown at (the shown shape), when it
    // is known before preroll(). An H.264 or HEVC movie shown at half its
    // size or less both ways is decoded without the loop filter on its
    // B-frames: after the shrinking the pictures are as close to the
    // original as the full decode's (47.99 against 47.98 dB PSNR, 4K into
    // 1080p), for 8 % less decoding. Later calls change nothing, so that the
    // pictures decoded never depend on when a box changed.
    void setShownSize(int width, int height);
    // Starts decoding ahead of playing.
    void preroll();
    // Starts (or resumes) playing at rate 1.0 at tick `now`; stop() holds the
    // position.
    void start(uint32_t now);
    void stop(uint32_t now);
    bool playing() const { return playing_; }
    bool started() const { return everStarted_; }

    // Position in movie units at tick `now` (decodes video up to it, so a
    // damaged stream is noticed).
    uint32_t currentTime(uint32_t now);
    bool finished(uint32_t now) { return currentTime(now) == info_.duration; }

    // Takes the frame due at `now`, waiting for the decoder when it is not
    // there yet. frameSerial() changes whenever the frame to show changes; 0
    // means none has been shown yet.
    void advance(uint32_t now);
    uint64_t frameSerial() const { return serial_; }
    bool hasFrame() const { return serial_ != 0; }
    // Tick at which the next frame is due; nullopt when no frame follows or
    // the movie is not playing.
    std::optional<uint32_t> nextFrameDue();
    // For a caller that found the decoder behind (nextFrameDue() said now):
    // calls `wake` once, on the decoding thread, when the next picture is
    // decoded or the stream ends, so that the caller can wait for that
    // instead of asking again. False, and nothing armed, when a picture (or
    // the end) is there already or the movie is not playing.
    bool wakeWhenPicture(std::function<void()> wake);
    // Converts the current frame into `box` of `fb` (the shown shape: turned
    // as the movie's orientation says), clipped to it; a frame that cannot be
    // converted for want of memory ends the movie. The pictures decoded from
    // then on are converted for a box of this size on the decoding thread.
    DrawPath draw(host::Framebuffer& fb, const Box& box);
    // True once the video or the sound hit bad data, or the movie failed.
    bool damaged() const;
    // Ends the movie at once, as damaged data ends it: for a frame, a
    // picture or sound that there is no memory for. draw() calls it itself.
    void fail();
    // True once the movie failed: fail(), or no thread to decode it on.
    bool failed() const;

    QueueStats queueStats() const;

    // Sound, resampled to interleaved 16-bit samples at `rate` and
    // `channels`. Must be set before the first takeSound().
    void setSoundOutput(int rate, int channels);
    // Appends the samples due up to `now` + `leadMs` (never past the
    // duration) to `out`, scaled by `gain`.
    void takeSound(uint32_t now, uint32_t leadMs, const Gain& gain, std::vector<int16_t>& out);
    // The same against a device that still holds `queuedFrames` frames
    // (samples per channel) not yet played: the device is kept `leadMs`
    // ahead, and the next sample given is the one due when the device comes
    // to play it. A device that plays slower than the clock has samples
    // left out, one that plays faster gets silence, whenever the two drift
    // more than kSoundSlackMs apart (smoothed over a few calls, as devices
    // take their samples in blocks).
    void takeSoundFor(uint32_t now, size_t queuedFrames, uint32_t leadMs, const Gain& gain,
                      std::vector<int16_t>& out);
    static constexpr uint32_t kSoundSlackMs = 8;
    // Beyond this the distance jumped (a device run dry, a stall): not a
    // trend of the device's clock.
    static constexpr uint32_t kSoundJumpMs = 60;
    // Sound frames handed out or left out so far: the position, in output
    // frames, of the next sample takeSound gives.
    uint64_t soundPosition() const { return soundOut_; }
    // Drops the sound (no device): the movie then ends by its video alone.
    void dropSound();
    bool soundActive() const;
    // True once every sample up to the end has been handed out.
    bool soundComplete() const;

private:
    Player();
    static std::unique_ptr<Player> openSource(const std::string& path,
                                              const std::shared_ptr<qms::win::kernel::DriveFile>& file,
                                              OpenResult& result);
    uint64_t elapsed(uint32_t now) const;
    // Until the first picture is shown, the movie's clock waits for it from
    // the first tick it was wanted at and found missing: a decoder slow to
    // start (a busy machine) then neither passes over the movie's first
    // frames nor holds up the caller. False while it is still missing.
    bool awaitFirstPicture(uint32_t now);
    uint64_t soundEndFrames() const;
    FrameQueue& frames() const;
    bool endedEarly(uint64_t elapsedMs) const;
    // Where the sound's first frame, at `pts`, starts against the picture:
    // later, and silence comes first; earlier, and what comes before the
    // movie's time 0 is left out.
    void placeSound(int64_t pts);
    bool decodeSound();
    void passSound(uint64_t target, const Gain* gain, std::vector<int16_t>* out);

    MovieInfo info_;
    std::unique_ptr<FrameQueue> queue_;  // the video: its decoder and thread
    std::unique_ptr<StreamDecoder> sound_;
    Blitter blitter_;
    TurnedBlitter turned_;
    DecodeHook hook_;
    std::function<uint32_t()> ticks_;
    int shownWidth_ = 0;  // as setShownSize() said; 0 when not known
    int shownHeight_ = 0;

    bool playing_ = false;
    bool failed_ = false;
    bool everStarted_ = false;
    uint32_t startTick_ = 0;
    uint64_t heldMs_ = 0;                  // position while stopped
    std::optional<uint32_t> firstWanted_;  // the tick the missing first picture was first wanted at

    av::Frame current_;                  // the picture shown: as decoded,
    std::unique_ptr<BoxPicture> boxed_;  // or converted for its box on the decoding thread
    uint64_t serial_ = 0;

    int outRate_ = 0;
    int outChannels_ = 0;
    av::Swr swr_;
    av::Frame soundFrame_;
    std::vector<int16_t> pending_;  // converted, not yet handed out
    size_t pendingPos_ = 0;         // first sample of pending_ not handed out
    uint64_t soundOut_ = 0;         // frames handed out so far
    uint64_t soundDecoded_ = 0;     // frames converted so far (the silence first included)
    uint64_t silence_ = 0;          // frames of silence still to give before the sound
    uint64_t soundSkip_ = 0;        // converted frames still to leave out
    bool soundPlaced_ = false;      // the first frame's time has been looked at
    double soundDistance_ = 0;      // smoothed: output frames the sound runs ahead
    double soundTrend_ = 0;         // smoothed: frames a millisecond it runs further ahead
    uint32_t soundMeasuredAt_ = 0;  // tick count of the last measure
    bool soundMeasured_ = false;
    bool soundDone_ = false;
};

}  // namespace qms::movies
