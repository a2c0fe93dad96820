// SPDX-License-Identifier: GPL-3.0-or-later
#include "movies/toolbox.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "host/ticks.h"
#include "movies/engine.h"
#include "movies/toolbox_watch.h"
#include "win/context.h"
#include "win/kernel/cp932.h"
#include "win/kernel/drive_file.h"
#include "win/kernel/drives.h"
#include "win/mmsystem/waveout.h"
#include "win/screen.h"
#include "win/user/schedule.h"
#include "win/user/visible_region.h"

namespace qms::movies {

using win::Trace;
using win::traceEscaped;
namespace cp932 = win::cp932;

namespace {

// The saver's sound output: one format for every movie.
constexpr int kSoundRate = 44100;
constexpr int kSoundChannels = 2;
// Sound is queued this far ahead of the clock, topped up at least this often.
constexpr uint32_t kSoundLeadMs = 250;
// Well below the 250 ms lead, so a wake-up that comes up to about 150 ms late still finds sound
// queued.
constexpr uint32_t kSoundPumpMs = 100;

struct FileEntry {
    std::string path;                                      // the Linux file, or where in a disc image
    std::shared_ptr<qms::win::kernel::DriveFile> inImage;  // the file in a disc image, if it is one
    std::unique_ptr<Player> player;                        // opened by OpenMovieFile, taken by NewMovieFromFile
};

struct MovieEntry {
    std::unique_ptr<Player> player;
    bool active = false;  // an inactive movie is not serviced
};

struct ControllerEntry {
    Movie movie = 0;
    RECT box{};  // client coordinates
    LONG flags = 0;
    HWND hwnd = 0;
    int16_t volume = 0x0100;
    uint64_t drawnSerial = 0;
    bool redraw = false;
    bool tracedDraw = false;
    host::Framebuffer scratch;  // the frame, when windows cover part of the box
    bool tracedDamage = false;
    // The decoder is behind: the next round is posted to yield, and other
    // messages offered do not draw in its stead.
    bool behind = false;
};

struct ToolboxState {
    explicit ToolboxState(win::Context& c) : context(c) {}
    ~ToolboxState() {
        if (sound == Sound::Open) context.host().audio().close();
    }

    win::Context& context;
    bool initialized = false;
    bool entered = false;
    UINT serviceMsg = 0;
    DecodeHook decodeHook;  // given to every movie made
    std::map<MovieFile, FileEntry> files;
    std::map<Movie, MovieEntry> movies;
    std::map<MovieController, ControllerEntry> controllers;
    MovieFile nextFile = 1;
    Movie nextMovie = 1;
    MovieController nextController = 1;
    // Failed is kept until QTTerminate, so a missing device is tried and reported once and not in
    // each service round.
    enum class Sound { Closed, Open, Failed } sound = Sound::Closed;
};

ToolboxState& state() { return win::ctx().state<ToolboxState>(); }
bool ready(const ToolboxState& s) { return s.initialized && s.entered; }
uint32_t now() { return win::ctx().host().ticks(); }

// Leaves before formatting when the movie channel is off. Text beyond the 1024-byte buffer is cut
// off.
[[gnu::format(printf, 1, 2)]] void trace(const char* fmt, ...) {
    const Trace& t = win::ctx().trace();
    if (!t.enabled("movie")) return;
    char line[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    t.write("movie", line);
}

// A text for one line of the trace or of standard error.
std::string printable(std::string_view s) { return traceEscaped(s); }

std::string show(LPCSTR path) { return path ? printable(cp932::toUtf8(path)) : std::string("(null)"); }

// A movie file that cannot be played: which and why, on the trace and on
// standard error (the saver's own box says only that it failed).
OSErr openError(OpenResult why) {
    switch (why) {
        case OpenResult::Ok: return noErr;
        case OpenResult::NotFound: return fnfErr;
        case OpenResult::OutOfMemory: return memFullErr;
        case OpenResult::NotAMovie:
        case OpenResult::NoVideo: return noMovieFound;
    }
    return noMovieFound;
}

void reportOpenFailure(const char* call, LPCSTR path, OSErr err, OpenResult why, const std::string* file) {
    std::string name = show(path), where = file ? printable(*file) : std::string();
    trace("%s \"%s\" = %ld (%s%s%s)", call, name.c_str(), static_cast<long>(err), describe(why), file ? ": " : "",
          where.c_str());
    std::fprintf(stderr, "qmsmov: cannot play the movie %s%s%s%s: %s\n", name.c_str(), file ? " (" : "",
                 where.c_str(), file ? ")" : "", describe(why));
}

MovieEntry* findMovie(ToolboxState& s, Movie m) {
    auto it = s.movies.find(m);
    return it == s.movies.end() ? nullptr : &it->second;
}

ControllerEntry* findController(ToolboxState& s, MovieController mc) {
    auto it = s.controllers.find(mc);
    return it == s.controllers.end() ? nullptr : &it->second;
}

// The movie's player when the movie exists; traces a call on a missing one.
Player* playerOf(ToolboxState& s, Movie m, const char* call) {
    if (MovieEntry* e = findMovie(s, m)) return e->player.get();
    if (ready(s)) trace("%s: no movie %lu", call, static_cast<unsigned long>(m));
    return nullptr;
}

// Hands out 1 to 0x7FFF in turn, going from 0x7FFF back to 1. Zero is never a valid reference, so
// it tells the caller that all are in use.
MovieFile newFileRef(ToolboxState& s) {
    // References are 16-bit; skip any still open when they wrap.
    for (int tries = 0; tries < 0x8000; ++tries) {
        MovieFile r = s.nextFile;
        s.nextFile = s.nextFile == 0x7FFF ? 1 : MovieFile(s.nextFile + 1);
        if (!s.files.count(r)) return r;
    }
    return 0;
}

// Drops what is queued but keeps the device open for the next movie.
void stopSound(ToolboxState& s) {
    if (s.sound == ToolboxState::Sound::Open) s.context.host().audio().clear();
}

// The controller's box on the screen.
Box screenBox(const ControllerEntry& c) {
    POINT origin{0, 0};
    ClientToScreen(c.hwnd, &origin);
    return Box{c.box.left + origin.x, c.box.top + origin.y, c.box.right + origin.x, c.box.bottom + origin.y};
}

// Where the picture goes in the box `b`. Scaled to fit: as large as the box
// allows in the movie's own shape, centred, the rest of the box left black
// (a movie of the box's shape fills it exactly). At its own size: at the
// box's top left, or centred in it.
Box pictureBox(const ControllerEntry& c, const Player& p, const Box& b) {
    const int64_t w = p.info().width, h = p.info().height;
    if (c.flags & mcScaleMovieToFit) {
        if (w <= 0 || h <= 0 || b.empty()) return b;
        int64_t fw = b.width(), fh = b.height();
        if (w * fh > h * fw)
            fh = std::max<int64_t>(1, (fw * h + w / 2) / w);
        else if (w * fh < h * fw)
            fw = std::max<int64_t>(1, (fh * w + h / 2) / h);
        const int x = b.left + int((b.width() - fw) / 2), y = b.top + int((b.height() - fh) / 2);
        return Box{x, y, x + int(fw), y + int(fh)};
    }
    int x = b.left, y = b.top;
    if (!(c.flags & mcTopLeftMovie)) {
        x += (b.width() - int(w)) / 2;
        y += (b.height() - int(h)) / 2;
    }
    return Box{x, y, x + int(w), y + int(h)};
}

const char* pathName(DrawPath p) {
    switch (p) {
        case DrawPath::Copy: return "copy";
        case DrawPath::Replicate: return "pixel repeat";
        case DrawPath::Scale: return "scaling";
        case DrawPath::Failed: return "nothing (out of memory)";
        case DrawPath::None: break;
    }
    return "nothing";
}

void pumpSound(ToolboxState& s, const ControllerEntry& c, Player& p) {
    if (!p.soundActive()) return;
    host::AudioOut& audio = s.context.host().audio();
    if (s.sound == ToolboxState::Sound::Closed) {
        if (audio.open(kSoundRate, kSoundChannels)) {
            s.sound = ToolboxState::Sound::Open;
            // The tick the device starts playing at: where its stream begins.
            win::ctx().trace().write("wave", "sound device open: " + std::to_string(kSoundRate) + " Hz, " +
                                                 std::to_string(kSoundChannels) + " channels");
        } else {
            s.sound = ToolboxState::Sound::Failed;
            win::ctx().trace().write("wave", "no sound device: movies play silently");
        }
    }
    if (s.sound == ToolboxState::Sound::Failed) {
        p.dropSound();
        return;
    }
    // The sound starts with the picture, never before its first frame.
    if (!p.hasFrame()) return;
    uint32_t wave = win::mmsystem::waveOutGain();
    Gain gain{c.volume, uint16_t(wave & 0xFFFF), uint16_t(wave >> 16)};
    std::vector<int16_t> samples;
    // Against what the device still holds: its own clock keeps the sound in
    // step with the picture however its rate differs from the tick count's.
    p.takeSoundFor(now(), audio.queuedSamples() / kSoundChannels, kSoundLeadMs, gain, samples);
    if (!samples.empty()) audio.queue(samples.data(), samples.size());
}

// Paints `area` of `fb` black outside `keep`.
void blackOutside(host::Framebuffer& fb, const Box& area, const Box& keep) {
    for (int y = area.top; y < area.bottom; ++y) {
        uint32_t* row = fb.row(y);
        if (y < keep.top || y >= keep.bottom) {
            std::fill(row + area.left, row + area.right, 0u);
            continue;
        }
        std::fill(row + area.left, row + std::clamp(keep.left, area.left, area.right), 0u);
        std::fill(row + std::clamp(keep.right, area.left, area.right), row + area.right, 0u);
    }
}

// Draws the current frame into `picture` and paints the rest of `area` (the
// picture and the bars around it) black, but only where no other window
// covers the controller's window (a password dialog over the saver stays
// whole).
DrawPath drawVisible(Player& p, host::Framebuffer& fb, host::Framebuffer& scratch, HWND hwnd, const Box& area,
                     const Box& picture) {
    const Box onScreen = area.intersect(Box{0, 0, fb.width, fb.height});
    if (onScreen.empty()) return DrawPath::None;
    std::vector<RECT> parts = win::user::visibleRegion(hwnd, true);
    for (RECT& r : parts)
        r = RECT{INT(std::max<int>(r.left, onScreen.left)), INT(std::max<int>(r.top, onScreen.top)),
                 INT(std::min<int>(r.right, onScreen.right)), INT(std::min<int>(r.bottom, onScreen.bottom))};
    parts.erase(std::remove_if(parts.begin(), parts.end(),
                               [](const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }),
                parts.end());
    bool whole = parts.size() == 1 && parts[0].left == onScreen.left && parts[0].top == onScreen.top &&
                 parts[0].right == onScreen.right && parts[0].bottom == onScreen.bottom;
    if (whole) {
        blackOutside(fb, onScreen, picture);
        return p.draw(fb, picture);
    }
    // Partly covered: the frame goes through a picture of the area's part on
    // the screen first.
    int w = onScreen.width(), h = onScreen.height();
    if (scratch.width != w || scratch.height != h) scratch = host::Framebuffer(w, h);
    const Box inScratch = picture.offset(-onScreen.left, -onScreen.top);
    blackOutside(scratch, Box{0, 0, w, h}, inScratch);
    DrawPath how = p.draw(scratch, inScratch);
    if (how == DrawPath::None || how == DrawPath::Failed) return how;
    for (const RECT& r : parts)
        for (int y = r.top; y < r.bottom; ++y)
            std::copy(scratch.row(y - onScreen.top) + (r.left - onScreen.left),
                      scratch.row(y - onScreen.top) + (r.right - onScreen.left), fb.row(y) + r.left);
    return how;
}

// The controller's number travels in lParam, where MCIsPlayerMessage reads it back to tell whose
// wake-up it is.
void schedule(ToolboxState& s, MovieController id, const ControllerEntry& c, uint32_t at) {
    if (s.serviceMsg) win::user::PostMessageAt(c.hwnd, s.serviceMsg, 0, LPARAM(id), at);
}

// One round of the controller's work: the frame due now, the sound due
// next, and the wake-up for the frame after.
void service(ToolboxState& s, MovieController id, ControllerEntry& c) {
    MovieEntry* m = findMovie(s, c.movie);
    if (!m || !m->active) return;
    Player& p = *m->player;
    uint32_t t = now();
    c.behind = false;
    try {
        p.advance(t);
        if (p.started() && p.hasFrame() && (p.frameSerial() != c.drawnSerial || c.redraw)) {
            const Box box = screenBox(c), picture = pictureBox(c, p, box);
            // The bars beside a picture of another shape than the box's are
            // black from the start; they are painted again with the first
            // frame and after anything was painted over the window.
            const bool bars = (c.flags & mcScaleMovieToFit) && picture != box && (c.drawnSerial == 0 || c.redraw);
            const Box area = bars ? box : picture;
            DrawPath how = drawVisible(p, s.context.host().framebuffer(), c.scratch, c.hwnd, area, picture);
            c.drawnSerial = p.frameSerial();
            win::invalidateScreenArea(area.left, area.top, area.right, area.bottom);
            if (!c.tracedDraw) {
                c.tracedDraw = true;
                trace("controller %lu draws movie %lu into (%d, %d, %d, %d) by %s", static_cast<unsigned long>(id),
                      static_cast<unsigned long>(c.movie), picture.left, picture.top, picture.right, picture.bottom,
                      pathName(how));
            }
        }
        pumpSound(s, c, p);
    } catch (const std::bad_alloc&) {
        // No memory for a picture or for sound: the movie ends here.
        c.scratch = host::Framebuffer();
        p.fail();
    }
    c.redraw = false;
    if (p.damaged() && !c.tracedDamage) {
        c.tracedDamage = true;
        if (p.failed())
            trace("movie %lu: out of memory, the movie ends here", static_cast<unsigned long>(c.movie));
        else
            trace("movie %lu: damaged data, the movie ends where its data ends", static_cast<unsigned long>(c.movie));
    }

    std::optional<uint32_t> due = p.nextFrameDue();
    std::optional<uint32_t> soundDue;
    if (p.playing() && !p.soundComplete()) soundDue = t + kSoundPumpMs;
    if (due && s.serviceMsg && host::tickReached(now(), *due)) {
        // Behind: the next round comes once input, paint, the timers and the
        // screen have had their turn, and once the decoder has the picture
        // (the sound still topped up in time meanwhile).
        c.behind = true;
        host::Host& h = s.context.host();
        if (p.wakeWhenPicture([&h] { h.wake(); }))
            win::user::PostMessageOnWake(c.hwnd, s.serviceMsg, 0, LPARAM(id), soundDue);
        else
            win::user::PostMessageWhenIdle(c.hwnd, s.serviceMsg, 0, LPARAM(id));
        return;
    }
    if (soundDue) due = due ? host::earlierTick(*due, *soundDue) : *soundDue;
    if (due) schedule(s, id, c, int32_t(*due - t) > 0 ? *due : t + 1);
}

void disposeController(ToolboxState& s, MovieController mc) {
    auto it = s.controllers.find(mc);
    if (it == s.controllers.end()) return;
    // Must come before the erase, since the window handle is read from the entry.
    if (s.serviceMsg) win::user::CancelScheduled(it->second.hwnd, s.serviceMsg);
    s.controllers.erase(it);
    stopSound(s);
}

// Controllers go first, so their wake-ups are cancelled and the queued sound is cleared before the
// players are destroyed.
void releaseAll(ToolboxState& s) {
    while (!s.controllers.empty()) disposeController(s, s.controllers.begin()->first);
    s.movies.clear();
    s.files.clear();
}

}  // namespace

void watchDecoding(DecodeHook hook) { state().decodeHook = std::move(hook); }

}  // namespace qms::movies

using namespace qms::movies;

// First of the two steps that ready() asks for; EnterMovies is the other. The host can make it
// fail with the "no-init" fault, which leaves the state untouched.
OSErr QTInitialize(void*) {
    auto& s = state();
    if (s.context.host().movieFault() == "no-init") {
        trace("QTInitialize = %ld (the movie toolbox cannot start)", static_cast<long>(qtiFailed));
        return qtiFailed;
    }
    s.initialized = true;
    trace("QTInitialize = 0");
    return noErr;
}

// Releases everything before closing the device, because disposing of a controller still clears
// its queue. Resetting the sound state to Closed also lets a device that failed earlier be tried
// again.
void QTTerminate() {
    auto& s = state();
    releaseAll(s);
    s.entered = false;
    if (s.sound == ToolboxState::Sound::Open) s.context.host().audio().close();
    s.sound = ToolboxState::Sound::Closed;
    if (s.initialized) trace("QTTerminate");
    s.initialized = false;
}

OSErr EnterMovies() {
    auto& s = state();
    if (!s.initialized || s.context.host().movieFault() == "no-enter") {
        trace("EnterMovies = %ld (the movie toolbox cannot be entered)",
              static_cast<long>(movieToolboxUninitialized));
        return movieToolboxUninitialized;
    }
    // Registered once and kept through ExitMovies, so a later entry uses the same message number.
    if (!s.serviceMsg) s.serviceMsg = RegisterWindowMessage("qms.movie.service");
    s.entered = true;
    trace("EnterMovies = 0");
    return noErr;
}

// Empties the tables but leaves the toolbox initialized and the sound device open, so EnterMovies
// can follow without another QTInitialize.
void ExitMovies() {
    auto& s = state();
    releaseAll(s);
    if (s.entered) trace("ExitMovies");
    s.entered = false;
}

OSErr OpenMovieFile(LPCSTR path, MovieFile* ref, INT) {
    auto& s = state();
    if (!ref) return paramErr;
    *ref = 0;
    if (!ready(s)) {
        trace("OpenMovieFile \"%s\" = %ld (the toolbox is not entered)", show(path).c_str(),
              static_cast<long>(movieToolboxUninitialized));
        return movieToolboxUninitialized;
    }
    std::optional<std::string> file = path ? qms::win::kernel::resolveDosPath(path) : std::nullopt;
    std::shared_ptr<qms::win::kernel::DriveFile> inImage;
    if (!file && path) {
        // Not in a folder: maybe in the drive's disc image.
        std::string unreadable;
        inImage = qms::win::kernel::openDriveFile(path, &unreadable);
        // A host file behind a made disc (a videos drive) opens by its path,
        // as it was checked; a file inside a disc image is streamed.
        if (inImage && inImage->hostPath()) {
            file = inImage->hostPath();
            inImage.reset();
        } else if (inImage) {
            file = inImage->where();
        } else if (!unreadable.empty())
            trace("%s", printable(unreadable).c_str());
    }
    if (!file) {
        reportOpenFailure("OpenMovieFile", path, fnfErr, OpenResult::NotFound, nullptr);
        return fnfErr;
    }
    OpenResult why = OpenResult::Ok;
    std::unique_ptr<Player> player = inImage ? Player::open(inImage, why) : Player::open(*file, why);
    if (!player) {
        OSErr err = openError(why);
        reportOpenFailure("OpenMovieFile", path, err, why, &*file);
        return err;
    }
    MovieFile r = newFileRef(s);
    if (!r) return noMovieFound;
    s.files[r] = FileEntry{*file, std::move(inImage), std::move(player)};
    *ref = r;
    trace("OpenMovieFile \"%s\" = 0, file %d (%s)", show(path).c_str(), int(r), printable(*file).c_str());
    return noErr;
}

// Movies already made from the file go on playing, since each owns its player. An unknown
// reference gives a different error depending on whether the toolbox is entered.
OSErr CloseMovieFile(MovieFile ref) {
    auto& s = state();
    if (!s.files.erase(ref)) return ready(s) ? invalidMovie : movieToolboxUninitialized;
    trace("CloseMovieFile %d", int(ref));
    return noErr;
}

OSErr NewMovieFromFile(Movie* movie, MovieFile ref, INT*, LPSTR, INT, BOOL* dataRefWasChanged) {
    auto& s = state();
    if (dataRefWasChanged) *dataRefWasChanged = FALSE;
    if (!movie) return paramErr;
    *movie = 0;
    if (!ready(s)) return movieToolboxUninitialized;
    auto it = s.files.find(ref);
    if (it == s.files.end()) {
        trace("NewMovieFromFile: no open file %d", int(ref));
        return invalidMovie;
    }
    FileEntry& f = it->second;
    std::unique_ptr<Player> player = std::move(f.player);
    if (!player) {
        // A second movie from the same file: open it afresh.
        OpenResult why = OpenResult::Ok;
        player = f.inImage ? Player::open(f.inImage, why) : Player::open(f.path, why);
        if (!player) {
            std::string name = "file " + std::to_string(int(ref));
            reportOpenFailure("NewMovieFromFile", name.c_str(), openError(why), why, &f.path);
            return openError(why);
        }
    }
    player->setSoundOutput(kSoundRate, kSoundChannels);
    player->setClock(now);
    player->setDecodeHook(s.decodeHook);
    const MovieInfo& info = player->info();
    Movie id = s.nextMovie++;
    // The shown shape, when it is not the coded one: a sample aspect other
    // than square, a turn.
    std::string shown;
    if (info.width != info.codedWidth || info.height != info.codedHeight || !info.orientation.upright()) {
        shown = ", shown " + std::to_string(info.width) + "x" + std::to_string(info.height);
        if (!info.orientation.upright()) shown += " " + info.orientation.describe();
    }
    trace(
        "NewMovieFromFile file %d = movie %lu: %dx%d %s%s%s%s, time scale %lu, duration %lu, "
        "volume 0x%04X",
        int(ref), static_cast<unsigned long>(id), info.codedWidth, info.codedHeight, info.videoCodec.c_str(),
        info.hasSound ? " with " : "", info.soundCodec.c_str(), shown.c_str(),
        static_cast<unsigned long>(info.timeScale), static_cast<unsigned long>(info.duration),
        unsigned(uint16_t(info.preferredVolume)));
    s.movies[id] = MovieEntry{std::move(player), false};
    *movie = id;
    return noErr;
}

// Controllers of the movie stay in the table with its old number, so later calls through them find
// no movie. Their wake-ups are cancelled first, and the queue is cleared if at least one
// controller used the movie.
void DisposeMovie(Movie movie) {
    auto& s = state();
    auto it = s.movies.find(movie);
    if (it == s.movies.end()) return;
    bool sounding = false;
    for (auto& [id, c] : s.controllers)
        if (c.movie == movie) {
            sounding = true;
            if (s.serviceMsg) qms::win::user::CancelScheduled(c.hwnd, s.serviceMsg);
        }
    s.movies.erase(it);
    if (sounding) stopSound(s);
    trace("DisposeMovie %lu", static_cast<unsigned long>(movie));
}

void GetMovieBox(Movie movie, RECT* box) {
    auto& s = state();
    if (!box) return;
    Player* p = playerOf(s, movie, "GetMovieBox");
    *box = RECT{0, 0, 0, 0};
    if (!p) return;
    box->right = INT(p->info().width);
    box->bottom = INT(p->info().height);
    trace("GetMovieBox movie %lu = (0, 0, %d, %d)", static_cast<unsigned long>(movie), box->right, box->bottom);
}

// Sets the flag alone. It posts no wake-up, and a round already posted for an inactive movie does
// nothing.
void SetMovieActive(Movie movie, BOOL active) {
    auto& s = state();
    if (MovieEntry* m = findMovie(s, movie)) m->active = active != FALSE;
}

INT GetMoviePreferredVolume(Movie movie) {
    auto& s = state();
    Player* p = playerOf(s, movie, "GetMoviePreferredVolume");
    return p ? p->info().preferredVolume : 0;
}

OSErr PrerollMovie(Movie movie, TimeValue, Fixed) {
    auto& s = state();
    Player* p = playerOf(s, movie, "PrerollMovie");
    if (!p) return invalidMovie;
    // The decoder may take the size the controller shows the movie at.
    for (const auto& [id, c] : s.controllers)
        if (c.movie == movie) {
            const Box picture = pictureBox(c, *p, screenBox(c));
            p->setShownSize(picture.width(), picture.height());
        }
    p->preroll();
    return noErr;
}

TimeValue GetMovieDuration(Movie movie) {
    auto& s = state();
    Player* p = playerOf(s, movie, "GetMovieDuration");
    return p ? p->info().duration : 0;
}

TimeScale GetMovieTimeScale(Movie movie) {
    auto& s = state();
    Player* p = playerOf(s, movie, "GetMovieTimeScale");
    return p ? TimeScale(p->info().timeScale) : 0;
}

// Records the box, flags, window and starting volume but posts no wake-up, so drawing waits for a
// play action or a paint message. Zero means failure, as controller numbers start at 1.
MovieController NewMovieController(Movie movie, const RECT* box, LONG flags, HWND hwnd) {
    auto& s = state();
    if (!ready(s)) return 0;
    MovieEntry* m = findMovie(s, movie);
    if (!m) {
        trace("NewMovieController: no movie %lu", static_cast<unsigned long>(movie));
        return 0;
    }
    ControllerEntry c;
    c.movie = movie;
    // Without a box, the movie gets its own size at the client area's top left corner.
    c.box = box ? *box : RECT{0, 0, INT(m->player->info().width), INT(m->player->info().height)};
    c.flags = flags;
    c.hwnd = hwnd;
    // A copy: mcActionSetVolume changes this controller's volume and leaves the movie's preferred
    // one alone.
    c.volume = m->player->info().preferredVolume;
    MovieController id = s.nextController++;
    s.controllers[id] = c;
    trace("NewMovieController movie %lu, box (%d, %d, %d, %d), flags %ld, window 0x%04X = %lu",
          static_cast<unsigned long>(movie), c.box.left, c.box.top, c.box.right, c.box.bottom,
          static_cast<long>(flags), unsigned(hwnd), static_cast<unsigned long>(id));
    return id;
}

void DisposeMovieController(MovieController mc) {
    auto& s = state();
    if (!s.controllers.count(mc)) return;
    disposeController(s, mc);
    trace("DisposeMovieController %lu", static_cast<unsigned long>(mc));
}

// The controller shows no bar and takes no user input, so being active or
// visible changes nothing on screen: both only check the controller.
ComponentResult MCActivate(MovieController mc, HWND, BOOL) {
    return findController(state(), mc) ? noErr : invalidController;
}

ComponentResult MCSetVisible(MovieController mc, BOOL) {
    return findController(state(), mc) ? noErr : invalidController;
}

ComponentResult MCDoAction(MovieController mc, INT action, void* param) {
    auto& s = state();
    ControllerEntry* c = findController(s, mc);
    if (!c) return invalidController;
    MovieEntry* m = findMovie(s, c->movie);
    switch (action) {
        case mcActionPlay: {
            auto rate = Fixed(reinterpret_cast<intptr_t>(param));
            if (!m) return invalidMovie;
            uint32_t t = now();
            if (rate == 0) {
                m->player->stop(t);
                trace("controller %lu stops", static_cast<unsigned long>(mc));
                return noErr;
            }
            // One speed only: any rate plays forwards at 1.0.
            m->player->start(t);
            trace("controller %lu plays movie %lu, rate 0x%08lX", static_cast<unsigned long>(mc),
                  static_cast<unsigned long>(c->movie), static_cast<unsigned long>(uint32_t(rate)));
            schedule(s, mc, *c, t);
            return noErr;
        }
        case mcActionSetVolume:
            if (!param) return paramErr;
            c->volume = *static_cast<const int16_t*>(param);
            trace("controller %lu volume 0x%04X", static_cast<unsigned long>(mc), unsigned(uint16_t(c->volume)));
            return noErr;
        case mcActionGetVolume:
            if (!param) return paramErr;
            *static_cast<int16_t*>(param) = c->volume;
            return noErr;
        default: return noErr;
    }
}

// Returns 0 when the controller or its movie is gone, and then leaves the scale unwritten.
TimeValue MCGetCurrentTime(MovieController mc, DWORD* scaleOrNull) {
    auto& s = state();
    ControllerEntry* c = findController(s, mc);
    MovieEntry* m = c ? findMovie(s, c->movie) : nullptr;
    if (!m) return 0;
    TimeValue t = m->player->currentTime(now());
    if (scaleOrNull) *scaleOrNull = m->player->info().timeScale;
    trace("MCGetCurrentTime controller %lu = %lu of %lu", static_cast<unsigned long>(mc),
          static_cast<unsigned long>(t), static_cast<unsigned long>(m->player->info().duration));
    return t;
}

BOOL MCIsPlayerMessage(MovieController mc, HWND hwnd, UINT msg, WPARAM, LPARAM lParam) {
    if (mc == 0 || !qms::win::hasCtx()) return FALSE;
    auto& s = state();
    if (!ready(s)) return FALSE;
    ControllerEntry* c = findController(s, mc);
    if (!c || c->hwnd != hwnd) return FALSE;
    if (s.serviceMsg && msg == s.serviceMsg) {
        if (MovieController(lParam) == mc) service(s, mc, *c);
        return TRUE;
    }
    if (msg == WM_PAINT || msg == WM_ERASEBKGND) {
        // The window is about to be painted over: draw the frame again after.
        c->redraw = true;
        if (c->behind)
            qms::win::user::PostMessageWhenIdle(c->hwnd, s.serviceMsg, 0, LPARAM(mc));
        else
            schedule(s, mc, *c, now());
        return FALSE;
    }
    MovieEntry* m = findMovie(s, c->movie);
    if (!c->behind && m && m->active && m->player->playing()) {
        std::optional<uint32_t> due = m->player->nextFrameDue();
        if (due && int32_t(now() - *due) >= 0) service(s, mc, *c);
    }
    return FALSE;
}
