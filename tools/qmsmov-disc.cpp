// SPDX-License-Identifier: GPL-3.0-or-later
// qmsmov-disc OUT [--hours N-M] FILE...: makes a movie disc folder from the
// user's own movie files, for a drive letter in drives.ini. Every file is
// placed under a number (OUT/MOVIE/001.MOV ...) as a hard link, or a copy
// where a link cannot be made, and opened there with the movie layer's own
// open, the one the saver uses, so that what is taken here the saver plays.
// The catalogue OUT/QMMV.SD comes last, written whole or not at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "movies/disc_layout.h"
#include "movies/engine.h"

namespace {

namespace fs = std::filesystem;
namespace disc = qms::movies::disc;

constexpr const char* kUsage =
    "usage: qmsmov-disc OUT [--hours N-M] FILE [[--hours N-M] FILE]...\n"
    "       qmsmov-disc OUT --list LISTFILE\n"
    "\n"
    "Makes a movie disc for the QuellMoor movie saver in the folder OUT (new or\n"
    "empty): OUT/MOVIE/001.MOV onwards, one for each FILE in the order given, as\n"
    "hard links where possible and copies otherwise, and the catalogue OUT/QMMV.SD.\n"
    "Any movie file FFmpeg plays will do (QuickTime, MP4, MKV, WebM, AVI, ...).\n"
    "Each file is opened as the saver opens it; one that does not open, has no\n"
    "video or no duration (a photo) is left out and named on standard error.\n"
    "At most 999 files.\n"
    "\n"
    "  --hours N-M    the next FILE's hour window for the by-hour order: from N:00\n"
    "                 to M:59 of the local clock, 1 <= N <= M <= 23 (N alone: N-N)\n"
    "  --list FILE    takes the files from FILE, one a line: a path, or an hour\n"
    "                 window, blanks and a path (\"9-17 /movies/day.mp4\"); blank\n"
    "                 lines and lines starting with # are skipped; relative paths\n"
    "                 are from the list file's folder\n"
    "  -h, --help     shows this text\n"
    "\n"
    "It prints the drives.ini line that gives the disc a drive letter.\n"
    "Exit status: 0 every file is on the disc; 1 a file was refused (the disc\n"
    "holds the others; none is written when no file was left) or the disc could\n"
    "not be written (nothing is left behind); 2 a usage error (nothing written).\n";

// One movie as asked for, from the command line or a list file. Nothing about the file has been
// checked yet; main does that when it places it.
struct Entry {
    std::string path;
    // A window that came through parseHours has first at 1 or more, which is why main tests first
    // > 0 to tell whether there is a window to report.
    disc::Hours hours;
};

// Goes to standard error, so that standard output carries just the help text and the report of the
// finished disc.
void say(const std::string& message) { std::fprintf(stderr, "qmsmov-disc: %s\n", message.c_str()); }

// Returns the exit status so that main can end with it in one statement. Every call comes before
// main makes its first folder, which keeps the promise that a usage error writes nothing.
int usageError(const std::string& message) {
    say(message);
    std::fprintf(stderr, "Try 'qmsmov-disc --help'.\n");
    return 2;
}

// "N-M" or "N": a window the by-hour order can match. nullopt with the
// reason in `why`.
std::optional<disc::Hours> parseHours(std::string_view text, std::string& why) {
    // Takes one or two digits and nothing else, so no sign, blank or overflow can get through:
    // "07" gives 7, while "", "-1" and "123" fail.
    auto number = [](std::string_view s, int& out) {
        if (s.empty() || s.size() > 2) return false;
        out = 0;
        for (char c : s) {
            if (c < '0' || c > '9') return false;
            out = out * 10 + (c - '0');
        }
        return true;
    };
    // Without a dash, npos makes the first substr take the whole text, and the same text is read
    // again as the last hour: "9" becomes 9-9. With "9-" the second part is empty and with "1-2-3"
    // it is "2-3"; both are refused.
    size_t dash = text.find('-');
    disc::Hours h;
    if (!number(text.substr(0, dash), h.first) ||
        !number(dash == std::string_view::npos ? text : text.substr(dash + 1), h.last)) {
        why = "\"" + std::string(text) + "\" is not an hour window (N-M, for example 9-17)";
        return std::nullopt;
    }
    // Messages show the window as it was understood, so "24" is reported as 24-24. The tests run
    // from the general to the particular: "22-3" passes the range and zero tests and is refused
    // because 22 > 3.
    std::string shown = std::to_string(h.first) + "-" + std::to_string(h.last);
    if (h.first > 23 || h.last > 23)
        why = "hour window " + shown + ": the hours of the day are 0 to 23";
    else if (h.first == 0)
        why = "hour window " + shown + ": the by-hour order never matches hour 0; start at 1";
    else if (h.first > h.last)
        why = "hour window " + shown + " runs past midnight, which the by-hour order never matches";
    else
        return h;
    return std::nullopt;
}

// Appends the list file's entries. false with the reason in `why`.
bool readList(const std::string& listPath, std::vector<Entry>& entries, std::string& why) {
    std::ifstream in(listPath, std::ios::binary);
    if (!in) {
        why = "cannot read the list " + listPath + ": " + std::strerror(errno);
        return false;
    }
    // Empty when the list is named without a folder, as in "list.txt"; its relative paths are then
    // left as they stand, which makes them relative to the current folder.
    fs::path base = fs::path(listPath).parent_path();
    std::string line;
    // Counts blank lines and comments as well, so the number in a message is the one an editor
    // shows.
    for (int number = 1; std::getline(in, line); ++number) {
        auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
        // Trims both ends by moving indexes. Treating '\r' as blank lets lists with CRLF line ends
        // work; blanks inside a path are kept.
        size_t b = 0, e = line.size();
        while (b < e && blank(line[b])) ++b;
        while (e > b && blank(line[e - 1])) --e;
        std::string_view text = std::string_view(line).substr(b, e - b);
        if (text.empty() || text[0] == '#') continue;
        Entry entry;
        size_t word = 0;
        while (word < text.size() && !blank(text[word])) ++word;
        // True when a blank follows the first word and that word has only digits and dashes. For
        // "9-17 /movies/day.mp4" word is 4 and the first other character is the blank at 4. A line
        // that is just "2001" has no blank after it and stays a path.
        if (word < text.size() && text.find_first_not_of("0123456789-") >= word) {
            // A leading word of digits and dashes is the hour window.
            std::string hoursWhy;
            auto hours = parseHours(text.substr(0, word), hoursWhy);
            if (!hours) {
                // A path such as "2001 trip.mov" ends up here, since "2001" is too long for an
                // hour. Written as "./2001 trip.mov" it starts with a character outside the set
                // and is read as a path.
                why = listPath + " line " + std::to_string(number) + ": " + hoursWhy +
                      " (a path that starts so is written ./" + std::string(text) + ")";
                return false;
            }
            entry.hours = *hours;
            while (word < text.size() && blank(text[word])) ++word;
            // Something is left to be the path, because the line was trimmed at its end before the
            // word was looked for.
            text.remove_prefix(word);
        }
        fs::path file(text);
        entry.path = (file.is_absolute() || base.empty() ? file : base / file).string();
        entries.push_back(std::move(entry));
    }
    return true;
}

// Why the file cannot go on the disc before it is placed: nullopt when it
// is a readable regular file.
std::optional<std::string> unreadable(const fs::path& real) {
    // With an error code the test returns false instead of throwing, so a file that cannot be
    // examined is refused too. It comes before fopen because opening a folder for reading can
    // succeed.
    std::error_code ec;
    if (!fs::is_regular_file(real, ec)) return std::string("not a regular file");
    if (FILE* f = std::fopen(real.c_str(), "rb")) {
        std::fclose(f);
        return std::nullopt;
    }
    return std::string(std::strerror(errno));
}

// Copies `from` to the new file `to` (its mode kept); the reason, from the
// call that failed, when it cannot. A short write is the file system's own
// reason (a full disc says so), never a generic input/output error.
std::optional<std::string> copyFile(const fs::path& from, const fs::path& to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return std::string(std::strerror(errno));
    struct stat st {};
    if (fstat(in, &st) != 0) {
        int err = errno;
        close(in);
        return std::string(std::strerror(err));
    }
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        int err = errno;
        close(in);
        return std::string(std::strerror(err));
    }
    int err = 0;
    std::vector<char> buf(size_t(1) << 16);
    while (!err) {
        ssize_t n = read(in, buf.data(), buf.size());
        if (n == 0) break;
        if (n < 0) {
            if (errno != EINTR) err = errno;
            continue;
        }
        for (ssize_t done = 0; done < n && !err;) {
            ssize_t w = write(out, buf.data() + done, size_t(n - done));
            if (w > 0)
                done += w;
            else if (w < 0 && errno != EINTR)
                err = errno;
            else if (w == 0)
                err = ENOSPC;  // nothing more fits
        }
    }
    close(in);
    if (close(out) != 0 && !err) err = errno;
    if (err) return std::string(std::strerror(err));
    return std::nullopt;
}

// What this run made in OUT, taken away again unless the disc is finished:
// the folders made on the way to OUT too. Whichever step fails, leaving
// the step is enough to leave nothing behind.
class Made {
public:
    explicit Made(fs::path out) : out_(std::move(out)) {}
    Made(const Made&) = delete;
    Made& operator=(const Made&) = delete;
    ~Made() {
        if (!finished_) undo();
    }

    const fs::path& out() const { return out_; }
    fs::path movieFolder() const { return out_ / disc::kMovieFolder; }

    // Makes OUT and each missing folder above it; the reason when it cannot.
    std::optional<std::string> makeOut() {
        std::vector<fs::path> missing;
        std::error_code ec;
        for (fs::path p = out_; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
            missing.push_back(p);
            if (p == p.parent_path()) break;
        }
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            if (it->filename().empty() || it->filename() == "." || it->filename() == "..") continue;  // "a/b/"
            if (!fs::create_directory(*it, ec)) return ec ? ec.message() : "it exists";
            folders_.push_back(*it);
        }
        return std::nullopt;
    }

    // Makes OUT/MOVIE; the reason when it cannot.
    std::optional<std::string> makeMovieFolder() {
        std::error_code ec;
        madeMovieFolder_ = fs::create_directory(movieFolder(), ec);
        if (!madeMovieFolder_) return ec ? ec.message() : "it exists";
        return std::nullopt;
    }

    // `file` is this run's from now on, whether or not it came to be.
    void adopt(const fs::path& file) { files_.push_back(file); }

    // Takes away the file adopted last.
    void removeLast() {
        std::error_code ec;
        fs::remove(files_.back(), ec);
        files_.pop_back();
    }

    // The disc is whole: what was made stays.
    void finish() { finished_ = true; }

private:
    void undo() {
        std::error_code ec;
        for (const auto& f : files_) fs::remove(f, ec);
        if (madeMovieFolder_) fs::remove(movieFolder(), ec);
        for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) fs::remove(*it, ec);
    }

    fs::path out_;
    std::vector<fs::path> folders_;  // made, outermost first
    bool madeMovieFolder_ = false;
    std::vector<fs::path> files_;
    bool finished_ = false;
};

struct Request {
    std::string out;
    std::vector<Entry> entries;
};

// Reads the command line into `request`: the exit status when the run ends
// here (the help, or a usage error), nullopt when there is a disc to make.
std::optional<int> readArguments(int argc, char** argv, Request& request) {
    std::optional<disc::Hours> pending;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (options && a == "--") {
            options = false;
            continue;
        }
        if (options && (a == "-h" || a == "--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (options && (a == "--hours" || a == "--list")) {
            if (i + 1 == argc) return usageError(std::string(a) + " needs a value");
            std::string value = argv[++i];
            std::string why;
            if (request.out.empty()) return usageError("OUT comes first, before " + std::string(a));
            if (pending) return usageError("--hours goes just before a FILE");
            if (a == "--hours") {
                pending = parseHours(value, why);
                if (!pending) return usageError(why);
            } else if (!readList(value, request.entries, why)) {
                return usageError(why);
            }
            continue;
        }
        if (options && a.size() > 1 && a[0] == '-') return usageError("unknown option " + std::string(a));
        if (request.out.empty()) {
            request.out = a;
            if (request.out.empty()) return usageError("OUT is empty");
            continue;
        }
        request.entries.push_back({std::string(a), pending.value_or(disc::Hours{})});
        pending.reset();
    }
    if (pending) return usageError("--hours at the end has no FILE after it");
    if (request.out.empty()) return usageError("no OUT folder given");
    if (request.entries.empty()) return usageError("no movie FILE given");
    if (request.entries.size() > size_t(disc::kMaxMovies))
        return usageError(std::to_string(request.entries.size()) + " files given; a disc holds at most " +
                          std::to_string(disc::kMaxMovies));
    return std::nullopt;
}

// OUT is new or empty: the disc's names come from the numbers alone, and
// nothing that was there can be overwritten or mixed into the disc. The
// usage error when it is neither.
std::optional<int> refuseUsedOut(const std::string& out) {
    std::error_code ec;
    if (!fs::exists(out, ec)) return std::nullopt;
    if (!fs::is_directory(out, ec)) return usageError(out + " exists and is not a folder");
    if (!fs::is_empty(out, ec) || ec)
        return usageError(out +
                          " is not an empty folder; give a new or empty one "
                          "(to remake a disc, remove the old one first)");
    return std::nullopt;
}

// Makes OUT where it is missing, and OUT/MOVIE; false when it cannot, said.
bool makeFolders(Made& made) {
    std::error_code ec;
    if (!fs::exists(made.out(), ec)) {
        if (auto why = made.makeOut()) {
            say("cannot make " + made.out().string() + ": " + *why);
            return false;
        }
    }
    if (auto why = made.makeMovieFolder()) {
        say("cannot make " + made.movieFolder().string() + ": " + *why);
        return false;
    }
    return true;
}

// What went on the disc: the hour window of each movie placed, in disc
// order, and how many files were refused.
struct Placed {
    std::vector<disc::Hours> windows;
    int refused = 0;
};

// Places each entry's file under the next number and keeps it when the
// movie layer opens it there, naming each on standard output; a file that
// is not a movie is refused and named on standard error. false when a file
// cannot be placed at all (the disc cannot be finished), said.
bool placeMovies(const std::vector<Entry>& entries, Made& made, Placed& placed) {
    std::error_code ec;
    for (const Entry& entry : entries) {
        fs::path real = fs::canonical(entry.path, ec);
        std::optional<std::string> why = ec ? std::optional(ec.message()) : unreadable(real);
        if (why) {
            say("refused " + entry.path + ": " + *why);
            ++placed.refused;
            continue;
        }
        std::string name = disc::movieFileName(int(placed.windows.size()) + 1);
        fs::path file = made.movieFolder() / name;
        // The link is to the file itself, never to a symbolic link on the
        // way, which would point out of the disc.
        fs::create_hard_link(real, file, ec);
        bool linked = !ec;
        made.adopt(file);
        if (!linked) {
            if (auto failed = copyFile(real, file)) {
                say("cannot copy " + entry.path + " to " + file.string() + ": " + *failed);
                return false;
            }
        }
        std::string notMovie;
        auto checked = disc::checkMovie(file.string(), notMovie);
        if (!checked) {
            say("refused " + entry.path + ": " + notMovie);
            made.removeLast();
            ++placed.refused;
            continue;
        }
        const qms::movies::MovieInfo& info = *checked;
        std::string line = std::string(disc::kMovieFolder) + "/" + name + "  " + entry.path + "  (" +
                           (linked ? "hard link" : "copy") + "; " + info.videoCodec + " " +
                           std::to_string(info.width) + "x" + std::to_string(info.height);
        if (entry.hours.first > 0)
            line += "; hours " + std::to_string(entry.hours.first) + "-" + std::to_string(entry.hours.last);
        std::printf("%s)\n", line.c_str());
        placed.windows.push_back(entry.hours);
    }
    return true;
}

// The catalogue, and what the user does next: the drives.ini line that
// gives the disc a letter, and the order that uses the hour windows.
void tellDisc(const Made& made, const std::vector<disc::Hours>& windows) {
    std::error_code ec;
    fs::path folder = fs::canonical(made.out(), ec);
    if (ec) folder = fs::absolute(made.out());
    std::printf("%s: %zu movie%s\n", (made.out() / disc::kCatalogueName).c_str(), windows.size(),
                windows.size() == 1 ? "" : "s");
    std::string drivesLine = "E=cdrom," + folder.string();
    // drives.ini trims blanks around a value and cannot hold a line break.
    std::string s = folder.string();
    if (s.find_first_of("\r\n") != std::string::npos || s.back() == ' ' || s.back() == '\t')
        say("the folder's name cannot stand in drives.ini as it is; move the disc to a plainer name");
    // The configure dialog offers only the in-order and random orders.
    if (std::any_of(windows.begin(), windows.end(), [](const disc::Hours& w) { return w.first > 0; }))
        std::printf(
            "The hour windows count in the by-hour order only: "
            "表示順=2 in control.ini (see docs/disc.md).\n");
    std::printf("drives.ini line (under [Drives], any free letter):\n%s\n", drivesLine.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    Request request;
    if (auto status = readArguments(argc, argv, request)) return *status;
    if (auto status = refuseUsedOut(request.out)) return *status;

    Made made(request.out);
    if (!makeFolders(made)) return 1;
    Placed placed;
    if (!placeMovies(request.entries, made, placed)) return 1;
    if (placed.windows.empty()) {
        say("no file could be used; nothing written");
        return 1;
    }
    std::string error;
    if (!disc::writeFileReplacing(made.out() / disc::kCatalogueName, disc::catalogueText(placed.windows), error)) {
        say(error);
        return 1;
    }
    made.finish();

    tellDisc(made, placed.windows);
    if (placed.refused > 0) {
        say(std::to_string(placed.refused) + " of " + std::to_string(request.entries.size()) +
            " files refused; the disc holds the other " + std::to_string(placed.windows.size()));
        return 1;
    }
    return 0;
}
