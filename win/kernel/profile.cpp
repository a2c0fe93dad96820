// SPDX-License-Identifier: GPL-3.0-or-later
// Profile files: the parser, the per-context cache, the atomic writer and the
// three KERNEL functions over them. See profile.h for the rules.
#include "win/kernel/profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <unordered_set>

#include "win/context.h"
#include "win/kernel/cp932.h"
#include "win/kernel/drive_file.h"
#include "win/kernel/drives.h"
#include "win/kernel/error.h"
#include "win/kernel/kernel16.h"

namespace qms::win::kernel {

namespace {

constexpr size_t kMaxProfileBytes = size_t(64) << 20;

std::string fold(std::string_view s) { return cp932::upperCopy(s); }

// The first "]" that is not the trail byte of a double-byte character.
size_t findCloseBracket(std::string_view s, size_t from) {
    for (size_t i = from; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (cp932::isLeadByte(c)) {
            ++i;
            continue;
        }
        if (c == ']') return i;
    }
    return std::string_view::npos;
}

// True when the last byte is the lead byte of a character without its trail
// byte: "[name]" would then read the "]" as that trail byte.
bool endsInLeadByte(std::string_view s) {
    bool trail = false;
    for (unsigned char c : s) trail = !trail && cp932::isLeadByte(c);
    return trail;
}

bool hasLineBreak(std::string_view s) {
    return s.find('\n') != std::string_view::npos || s.find('\r') != std::string_view::npos;
}

}  // namespace

bool hasUtf8Bom(std::string_view bytes) { return bytes.substr(0, 3) == "\xEF\xBB\xBF"; }

bool isProfileBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == 0x1A;
}

std::string_view trimProfileBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && isProfileBlank(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && isProfileBlank(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string_view stripProfileQuotes(std::string_view s) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

// ---- The parser ---------------------------------------------------------------

ProfileText::ProfileText(std::string bytes) : bytes_(std::move(bytes)) {
    const std::string_view all(bytes_);
    const size_t n = all.size();
    size_t pos = 0;
    while (pos < n) {
        Line l;
        l.begin = pos;
        size_t e = pos;
        while (e < n && all[e] != '\n' && all[e] != '\r') ++e;
        l.end = e;
        l.next = e;
        if (e < n) l.next = (all[e] == '\r' && e + 1 < n && all[e + 1] == '\n') ? e + 2 : e + 1;
        pos = l.next;

        std::string_view content = all.substr(l.begin, l.end - l.begin);
        std::string_view t = trimProfileBlanks(content);
        size_t tOff = l.begin + size_t(t.data() - content.data());
        const size_t index = lines_.size();
        if (t.empty()) {
            l.kind = Kind::Blank;
        } else if (t[0] == ';') {
            l.kind = Kind::Comment;
        } else {
            size_t close = t[0] == '[' ? findCloseBracket(t, 1) : std::string_view::npos;
            if (close != std::string_view::npos) {
                std::string_view name = trimProfileBlanks(t.substr(1, close - 1));
                l.kind = Kind::Section;
                l.nameBegin = size_t(name.data() - all.data());
                l.nameEnd = l.nameBegin + name.size();
                if (!sections_.empty()) sections_.back().endLine = index;
                Section s;
                s.header = index;
                sections_.push_back(std::move(s));
                firstSection_.emplace(fold(name), sections_.size() - 1);
            } else if (size_t eq = t.find('='); eq != std::string_view::npos) {
                std::string_view name = trimProfileBlanks(t.substr(0, eq));
                std::string_view value = trimProfileBlanks(t.substr(eq + 1));
                l.kind = Kind::Key;
                l.nameBegin = name.empty() ? tOff : size_t(name.data() - all.data());
                l.nameEnd = l.nameBegin + name.size();
                l.valueBegin = value.empty() ? tOff + eq + 1 : size_t(value.data() - all.data());
                l.valueEnd = l.valueBegin + value.size();
                if (!sections_.empty()) {
                    Section& s = sections_.back();
                    s.lastKey = index;
                    if (!name.empty()) s.keys.emplace(fold(name), index);
                }
            } else {
                l.kind = Kind::Other;
            }
        }
        lines_.push_back(l);
    }
    if (!sections_.empty()) sections_.back().endLine = lines_.size();
}

std::string_view ProfileText::name(const Line& l) const {
    return std::string_view(bytes_).substr(l.nameBegin, l.nameEnd - l.nameBegin);
}

std::string_view ProfileText::value(const Line& l) const {
    return std::string_view(bytes_).substr(l.valueBegin, l.valueEnd - l.valueBegin);
}

const ProfileText::Section* ProfileText::findSection(std::string_view section) const {
    section = trimProfileBlanks(section);
    if (section.empty()) return nullptr;
    auto it = firstSection_.find(fold(section));
    return it == firstSection_.end() ? nullptr : &sections_[it->second];
}

std::optional<size_t> ProfileText::findLine(std::string_view section, std::string_view key) const {
    const Section* s = findSection(section);
    key = trimProfileBlanks(key);
    if (!s || key.empty()) return std::nullopt;
    auto it = s->keys.find(fold(key));
    if (it == s->keys.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string_view> ProfileText::find(std::string_view section, std::string_view key) const {
    auto line = findLine(section, key);
    if (!line) return std::nullopt;
    return value(lines_[*line]);
}

std::vector<std::string_view> ProfileText::sectionNames() const {
    std::vector<std::string_view> names;
    for (size_t i = 0; i < sections_.size(); ++i) {
        std::string_view n = name(lines_[sections_[i].header]);
        if (n.empty()) continue;
        auto first = firstSection_.find(fold(n));
        if (first != firstSection_.end() && first->second == i) names.push_back(n);
    }
    return names;
}

std::optional<std::vector<std::string_view>> ProfileText::keyNames(std::string_view section) const {
    const Section* s = findSection(section);
    if (!s) return std::nullopt;
    std::vector<std::string_view> names;
    for (size_t i = s->header + 1; i < s->endLine; ++i) {
        const Line& l = lines_[i];
        if (l.kind != Kind::Key || l.nameEnd == l.nameBegin) continue;
        auto first = s->keys.find(fold(name(l)));
        if (first != s->keys.end() && first->second == i) names.push_back(name(l));
    }
    return names;
}

std::string_view ProfileText::lineBreakAfter(size_t lineIndex) const {
    const Line& l = lines_[lineIndex];
    return std::string_view(bytes_).substr(l.end, l.next - l.end);
}

std::string_view ProfileText::fileLineBreak() const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        std::string_view b = lineBreakAfter(i);
        if (!b.empty()) return b;
    }
    return "\r\n";
}

std::optional<std::string> ProfileText::withValue(std::string_view section, std::string_view key,
                                                  std::string_view value) const {
    section = trimProfileBlanks(section);
    key = trimProfileBlanks(key);
    const Section* s = findSection(section);
    std::string out;
    if (!s) {
        std::string_view br = fileLineBreak();
        out.reserve(bytes_.size() + section.size() + key.size() + value.size() + 8);
        out = bytes_;
        if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += br;
        out += '[';
        out += section;
        out += ']';
        out += br;
        out += key;
        out += '=';
        out += value;
        out += br;
        return out;
    }
    auto it = s->keys.find(fold(key));
    if (it != s->keys.end()) {
        const Line& l = lines_[it->second];
        if (this->value(l) == value) return std::nullopt;
        out.reserve(bytes_.size() + value.size() + 4);
        out.append(bytes_, 0, l.begin);
        out += name(l);
        out += '=';
        out += value;
        out.append(bytes_, l.end, std::string::npos);
        return out;
    }
    size_t after = s->lastKey != SIZE_MAX ? s->lastKey : s->header;
    const Line& l = lines_[after];
    std::string_view br = lineBreakAfter(after);
    out.reserve(bytes_.size() + key.size() + value.size() + 4);
    out.append(bytes_, 0, l.next);
    if (br.empty()) {
        br = fileLineBreak();
        out += br;
    }
    out += key;
    out += '=';
    out += value;
    out += br;
    out.append(bytes_, l.next, std::string::npos);
    return out;
}

std::optional<std::string> ProfileText::withoutKey(std::string_view section, std::string_view key) const {
    auto line = findLine(section, key);
    if (!line) return std::nullopt;
    const Line& l = lines_[*line];
    std::string out;
    out.reserve(bytes_.size());
    out.append(bytes_, 0, l.begin);
    out.append(bytes_, l.next, std::string::npos);
    return out;
}

std::optional<std::string> ProfileText::withoutSection(std::string_view section) const {
    const Section* s = findSection(section);
    if (!s) return std::nullopt;
    size_t from = lines_[s->header].begin;
    size_t to = s->endLine < lines_.size() ? lines_[s->endLine].begin : bytes_.size();
    std::string out;
    out.reserve(bytes_.size());
    out.append(bytes_, 0, from);
    out.append(bytes_, to, std::string::npos);
    return out;
}

const char* profileTextsRefused(std::string_view section, const char* key, const char* value) {
    std::string_view s = trimProfileBlanks(section);
    if (s.empty()) return "empty section name";
    if (hasLineBreak(s)) return "line break in the section name";
    if (findCloseBracket(s, 0) != std::string_view::npos) return "\"]\" in the section name";
    if (endsInLeadByte(s)) return "section name ends in half a double-byte character";
    if (key) {
        std::string_view k = trimProfileBlanks(key);
        if (k.empty()) return "empty key name";
        if (hasLineBreak(k)) return "line break in the key name";
        if (k.find('=') != std::string_view::npos) return "\"=\" in the key name";
        if (k[0] == '[' || k[0] == ';') return "key name starts with \"[\" or \";\"";
    }
    if (value && hasLineBreak(value)) return "line break in the value";
    return nullptr;
}

// ---- Files ---------------------------------------------------------------------

namespace {

struct FileIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};

    static FileIdentity of(const struct stat& st) {
        FileIdentity id;
        id.dev = st.st_dev;
        id.ino = st.st_ino;
        id.size = st.st_size;
        id.mtime = st.st_mtim;
        id.ctime = st.st_ctim;
        return id;
    }
    bool operator==(const FileIdentity& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// One change of a profile file.
struct ProfileEdit {
    enum Kind { SetValue, DeleteKey, DeleteSection } kind = SetValue;
    std::string section, key, value;
};

struct ProfileState {
    struct Cached {
        FileIdentity id;
        std::shared_ptr<const ProfileText> text;
    };
    std::unordered_map<std::string, Cached> cache;
    bool windirReady = false;
    // Writes held between BeginProfileWrites and EndProfileWrites.
    struct Held {
        std::string file;  // the name as the caller gave it
        std::vector<ProfileEdit> edits;
    };
    std::optional<Held> held;
    // System files already said on the trace to stand in for the user's.
    std::unordered_set<std::string> standInsSaid;
};

constexpr size_t kMaxCachedFiles = 16;

// Opens a regular file for reading without blocking on FIFOs or devices.
// Returns the descriptor (or -1, with errno; EFBIG when it is too large) and
// fills `st`.
int openRegular(const std::string& path, struct stat& st) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    int err = 0;
    if (fstat(fd, &st) != 0) err = errno;
    else if (!S_ISREG(st.st_mode)) err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    else if (size_t(st.st_size) > kMaxProfileBytes) err = EFBIG;
    if (err) {
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

bool readAll(int fd, std::string& out) {
    char buf[65536];
    for (;;) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) return true;
        out.append(buf, size_t(r));
        if (out.size() > kMaxProfileBytes) {
            errno = EFBIG;
            return false;
        }
    }
}

// Settings that others can write are settings that others can change, the
// password protection among them: said once per run for each.
void warnIfOthersCanWrite(const std::string& path, const char* what) {
    struct stat sb;
    if (::stat(path.c_str(), &sb) != 0 || !(sb.st_mode & (S_IWGRP | S_IWOTH))) return;
    std::string text = std::string(what) + " " + traceQuoted(path) +
                       " is writable by other users: they can change the settings and turn password protection "
                       "off (chmod go-w fixes it)";
    std::fprintf(stderr, "qmsmov: %s\n", text.c_str());
    ctx().trace().write("profile", text);
}

}  // namespace

bool ensureWindowsFolder(std::string* why) {
    ProfileState& st = ctx().state<ProfileState>();
    if (st.windirReady) return true;
    std::filesystem::path dir(ctx().windir());
    if (dir.empty()) {
        if (why) *why = "no Windows folder is set";
        return false;
    }
    if (!dir.has_filename()) dir = dir.parent_path();  // a trailing "/"
    std::error_code ec;
    int err = 0;
    if (!std::filesystem::exists(dir, ec)) {
        // The folders above are the user's; the folder itself holds the
        // scrambled password and is its owner's alone.
        // A folder above that cannot be made is the reason (a read-only
        // home), not the missing parent that mkdir would then report.
        if (dir.has_parent_path() && !std::filesystem::create_directories(dir.parent_path(), ec) && ec)
            err = ec.value();
        else if (::mkdir(dir.c_str(), 0700) == 0) ::chmod(dir.c_str(), 0700);
        else err = errno;
    }
    if (!std::filesystem::is_directory(dir, ec)) {
        if (why) *why = err ? std::strerror(err) : "it is not a folder";
        return false;
    }
    warnIfOthersCanWrite(dir.string(), "the Windows folder");
    if (auto ini = resolveInWindowsFolder("control.ini", false)) warnIfOthersCanWrite(*ini, "the settings file");
    st.windirReady = true;
    return true;
}

namespace {

// A name of a file right in the Windows folder ("control.ini"): no drive,
// no folder.
bool isWindowsFolderName(std::string_view file) {
    return !file.empty() && !hasDriveLetter(file) && splitDosPath(file).size() == 1 &&
           file.find_first_of("\\/") == std::string_view::npos;
}

bool pathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::optional<std::string> systemStandIn(std::string_view name) {
    if (!isWindowsFolderName(name)) return std::nullopt;
    for (const std::string& folder : ctx().systemFolders()) {
        std::string path = folder + "/" + cp932::toUtf8(name);
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        ProfileState& state = ctx().state<ProfileState>();
        if (state.standInsSaid.insert(path).second)
            ctx().trace().printf("profile", "%s is not in the Windows folder: the system's %s is read",
                                 traceQuoted(cp932::toUtf8(name)).c_str(), traceQuoted(path).c_str());
        return path;
    }
    return std::nullopt;
}

std::string windowsFileToRead(std::string_view name) {
    std::string own = ctx().windir() + "/" + std::string(name);
    if (pathExists(own)) return own;
    return systemStandIn(name).value_or(own);
}

std::optional<std::string> profileHostPath(std::string_view file, bool forWrite) {
    if (file.empty()) return std::nullopt;
    if (hasDriveLetter(file)) return forWrite ? resolveDosPathForCreate(file) : resolveDosPath(file);
    if (file[0] == '\\' || file[0] == '/') return std::nullopt;  // no current drive
    if (!ensureWindowsFolder()) return std::nullopt;
    auto own = resolveInWindowsFolder(file, true);
    if (forWrite || !own || pathExists(*own)) return own;
    return systemStandIn(file).value_or(*own);
}

std::optional<std::string> readProfileBytes(const std::string& hostPath, int& err, struct stat* opened) {
    struct stat st{};
    int fd = openRegular(hostPath, st);
    if (opened) *opened = st;
    if (fd < 0) {
        err = errno;
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(size_t(st.st_size));
    bool ok = readAll(fd, bytes);
    err = errno;
    ::close(fd);
    if (!ok) return std::nullopt;
    err = 0;
    return bytes;
}

std::shared_ptr<const ProfileText> loadProfileFile(const std::string& hostPath) {
    ProfileState& state = ctx().state<ProfileState>();
    struct stat st;
    auto it = state.cache.find(hostPath);
    if (it != state.cache.end()) {
        // Still the same file: no need to open it.
        if (::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && it->second.id == FileIdentity::of(st))
            return it->second.text;
    }
    int err = 0;
    auto bytes = readProfileBytes(hostPath, err, &st);
    if (!bytes) {
        state.cache.erase(hostPath);
        return nullptr;
    }
    FileIdentity id = FileIdentity::of(st);
    auto text = std::make_shared<const ProfileText>(std::move(*bytes));
    // Windows reads a byte-order mark as part of the first line, which then
    // is no section line: say so, since the file looks right in an editor.
    if (hasUtf8Bom(text->bytes())) {
        const ProfileText::Line& l = text->lines()[0];
        std::string_view first = trimProfileBlanks(std::string_view(text->bytes()).substr(3, l.end - 3));
        std::string hidden = first.substr(0, 1) == "[" ? ", the section " + traceQuoted(first) : "";
        ctx().trace().printf("profile", "%s starts with a UTF-8 byte-order mark, which hides its first line%s",
                             traceQuoted(hostPath).c_str(), hidden.c_str());
    }
    if (state.cache.size() >= kMaxCachedFiles && it == state.cache.end()) state.cache.clear();
    state.cache[hostPath] = ProfileState::Cached{id, text};
    return text;
}

namespace {

// An exclusive advisory lock on ".NAME.lock" beside the file, held while
// alive. A lock file that is not ours to write is still locked through a
// read-only descriptor; a symbolic link in its place is refused.
class WriteLock {
public:
    explicit WriteLock(const std::string& lockPath) {
        const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;  // never waits on a FIFO
        fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | flags, 0600);
        if (fd_ < 0 && errno == EACCES) {
            fd_ = ::open(lockPath.c_str(), O_RDONLY | flags);
            if (fd_ < 0 && errno == ENOENT) errno = EACCES;  // a folder that is not ours to write
        }
        if (fd_ < 0) {
            err_ = errno;
            return;
        }
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                err_ = errno;
                ::close(fd_);
                fd_ = -1;
                break;
            }
        }
    }
    ~WriteLock() {
        if (fd_ >= 0) ::close(fd_);  // releases the lock
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    bool held() const { return fd_ >= 0; }
    int error() const { return err_; }

private:
    int fd_ = -1;
    int err_ = 0;
};

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(w);
    }
    return true;
}

// Temporary files of writers that died: only removed while the lock is held,
// since a live writer holds the lock for as long as its temporary file exists.
void removeStaleTemporaries(const std::string& dir, const std::string& prefix) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0)
            ::unlinkat(dirfd(d), e->d_name, 0);
    }
    ::closedir(d);
}

// Sets `why` and `code` for a write that failed with `err` (0: no errno).
bool writeFailed(std::string& why, uint32_t& code, const std::string& what, int err) {
    why = err ? what + ": " + std::strerror(err) : what;
    code = err ? errorFromErrno(err) : ERROR_WRITE_FAULT;
    return false;
}

// Follows symbolic links at `path` to the file they name, which need not
// exist yet, so that the write goes there and the links stay.
bool followLinks(std::string& path, std::string& why, uint32_t& code) {
    struct stat lst;
    for (int hops = 0; ::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode); ++hops) {
        std::error_code ec;
        std::filesystem::path target = std::filesystem::read_symlink(path, ec);
        if (ec || hops == 40)
            return writeFailed(why, code, "cannot follow the symbolic link", ec ? ec.value() : ELOOP);
        path = (std::filesystem::path(path).parent_path() / target).lexically_normal().string();
    }
    return true;
}

// The file's bytes and mode as they are now. A new file (mode 0600) starts
// empty, or from the bytes of `startFrom` when that is given and readable
// (then `seeded`: the file is to be made even when the edits change nothing).
bool readForEdit(const std::string& path, const std::optional<std::string>& startFrom, std::string& bytes,
                 mode_t& mode, bool& seeded, std::string& why, uint32_t& code) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return writeFailed(why, code, "cannot reach the file", errno);
        int err = 0;
        std::optional<std::string> copy;
        if (startFrom) copy = readProfileBytes(*startFrom, err);
        seeded = copy.has_value();
        bytes = std::move(copy).value_or(std::string());
        return true;
    }
    if (!S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "it is a folder" : "not a regular file";
        code = ERROR_DIRECTORY;
        return false;
    }
    int fd = openRegular(path, st);
    if (fd < 0 || !readAll(fd, bytes)) {
        int err = errno;
        if (fd >= 0) ::close(fd);
        return writeFailed(why, code, "cannot read the file", err);
    }
    ::close(fd);
    mode = st.st_mode & 07777;
    return true;
}

// Applies the edits in order; false when the text already said all of them.
bool applyEdits(std::string& bytes, const std::vector<ProfileEdit>& edits) {
    bool changed = false;
    for (const ProfileEdit& e : edits) {
        ProfileText text(bytes);
        std::optional<std::string> edited;
        switch (e.kind) {
        case ProfileEdit::SetValue: edited = text.withValue(e.section, e.key, e.value); break;
        case ProfileEdit::DeleteKey: edited = text.withoutKey(e.section, e.key); break;
        case ProfileEdit::DeleteSection: edited = text.withoutSection(e.section); break;
        }
        if (!edited) continue;  // the file already says so
        bytes = std::move(*edited);
        changed = true;
    }
    return changed;
}

// Replaces the file at `path` with `bytes` at once: a temporary file beside
// it (`tempPrefix` in folder `dir`) with the mode, flushed, renamed over it.
bool replaceFile(const std::string& path, const std::string& dir, const std::string& tempPrefix,
                 const std::string& bytes, mode_t mode, std::string& why, uint32_t& code) {
    std::string temp = dir + "/" + tempPrefix + "XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return writeFailed(why, code, "cannot create a temporary file beside it", errno);
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    int err = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok) err = err ? err : errno;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return writeFailed(why, code, "cannot replace the file", err);
    }
    // Make the rename itself durable.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// Applies the edits, in order, to the file at `path` in one replacement; a
// new file starts from `startFrom` (the system's stand-in). Returns true
// when the file holds them afterwards (also when it needed no change); else
// `why` says why not, for the trace and standard error, and `code` as a
// Windows error code.
bool editProfileFile(std::string path, const std::optional<std::string>& startFrom,
                     const std::vector<ProfileEdit>& edits, std::string& why, uint32_t& code) {
    if (!followLinks(path, why, code)) return false;
    std::filesystem::path p(path);
    const std::string dir = p.parent_path().string();
    const std::string name = p.filename().string();
    // Never without the lock: another writer could lose its change.
    WriteLock lock(dir + "/." + name + ".lock");
    if (!lock.held()) {
        std::string lockName = traceQuoted("." + name + ".lock");
        if (lock.error() != ELOOP) return writeFailed(why, code, "cannot lock " + lockName, lock.error());
        why = "cannot lock: " + lockName + " is a symbolic link";
        code = ERROR_LOCK_VIOLATION;
        return false;
    }
    const std::string tempPrefix = "." + name + ".tmp-";
    removeStaleTemporaries(dir, tempPrefix);

    // Re-read under the lock: another writer may have changed the file.
    std::string bytes;
    mode_t mode = 0600;
    bool seeded = false;
    if (!readForEdit(path, startFrom, bytes, mode, seeded, why, code)) return false;
    if (!applyEdits(bytes, edits) && !seeded) return true;
    if (!replaceFile(path, dir, tempPrefix, bytes, mode, why, code)) return false;
    ctx().state<ProfileState>().cache.erase(path);
    return true;
}

// ---- Tracing -------------------------------------------------------------------

// The stored password's key, in code page 932: パスワード.
constexpr std::string_view kPasswordKey = "\x83\x70\x83\x58\x83\x8F\x81\x5B\x83\x68";

bool isSecret(LPCSTR key) {
    if (!key) return false;
    std::string_view k = trimProfileBlanks(key);
    return cp932::compareNoCase(k, kPasswordKey) == 0 || cp932::compareNoCase(k, "Password") == 0;
}

// A CP932 text as a quoted UTF-8 copy, control characters and quotes escaped.
std::string quoted(std::string_view cp932Text) { return traceQuoted(cp932::toUtf8(cp932Text)); }

std::string arg(LPCSTR s) { return s ? quoted(s) : "NULL"; }

std::string list(const char* buffer, int count) {
    // A list of zero-terminated names as "a", "b", ...
    std::string out = "{";
    int start = 0;
    for (int i = 0; i < count; ++i) {
        if (buffer[i] == 0) {
            if (out.size() > 1) out += ", ";
            out += quoted(std::string_view(buffer + start, size_t(i - start)));
            start = i + 1;
        }
    }
    out += "}";
    return out;
}

bool tracing() { return ctx().trace().enabled("profile"); }

// Copies `s` truncated to bufferSize - 1 bytes and a zero; returns the count.
int copyTruncated(std::string_view s, LPSTR buffer, int bufferSize) {
    size_t n = std::min(s.size(), size_t(bufferSize - 1));
    if (n) std::memcpy(buffer, s.data(), n);
    buffer[n] = 0;
    return int(n);
}

// Names as a double-zero-terminated list; when they do not fit, the list is
// cut, ended with two zeros, and the result is bufferSize - 2.
int copyList(const std::vector<std::string_view>& names, LPSTR buffer, int bufferSize) {
    std::string all;
    for (std::string_view n : names) {
        all += n;
        all += '\0';
    }
    if (all.size() + 1 <= size_t(bufferSize)) {
        std::memcpy(buffer, all.data(), all.size());
        buffer[all.size()] = 0;
        if (all.empty() && bufferSize >= 2) buffer[1] = 0;
        return int(all.size());
    }
    if (bufferSize < 2) {
        buffer[0] = 0;
        return 0;
    }
    size_t n = size_t(bufferSize - 2);
    std::memcpy(buffer, all.data(), n);
    buffer[n] = 0;
    buffer[n + 1] = 0;
    return int(n);
}

// Windows 3.1 reads an integer from the value's leading sign and digits and
// returns it as a 16-bit UINT: a value above 65535 gives 65535, -1 to -32768
// give their 16-bit two's complement (-5 gives 65531), anything below -32768
// gives 32768. A value without leading digits (also an empty one) is 0.
UINT parseProfileInt(std::string_view v) {
    size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
    long long n = 0;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') {
        if (n < 1000000) n = n * 10 + (v[i] - '0');  // saturates well beyond 65535
        ++i;
    }
    if (negative) n = -n;
    if (n > 65535) return 65535;
    if (n >= 0) return UINT(n);
    if (n < -32768) return UINT(32768);
    return UINT(uint16_t(int16_t(n)));
}

// A write that failed is said on standard error with the file's host path,
// so that the user learns which file and why whatever the program shows.
void reportWriteFailure(LPCSTR file, const std::optional<std::string>& hostPath, const std::string& why) {
    std::string name = hostPath ? traceQuoted(*hostPath) : quoted(file);
    std::fprintf(stderr, "qmsmov: cannot write %s: %s\n", name.c_str(), why.c_str());
}

std::shared_ptr<const ProfileText> loadForRead(LPCSTR file) {
    if (!file) return nullptr;
    auto path = profileHostPath(file, false);
    if (path) return loadProfileFile(*path);
    // A file inside a drive's disc image: read whole, as a host file is.
    auto f = hasDriveLetter(file) ? openDriveFile(file) : nullptr;
    if (!f || f->size() > kMaxProfileBytes) return nullptr;
    std::string bytes(size_t(f->size()), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t r = f->readAt(done, bytes.data() + done, bytes.size() - done);
        if (r <= 0) return nullptr;
        done += size_t(r);
    }
    return std::make_shared<const ProfileText>(std::move(bytes));
}

}  // namespace

}  // namespace qms::win::kernel

using namespace qms::win::kernel;
using qms::win::ctx;
namespace cp932 = qms::win::cp932;

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file) {
    UINT result = UINT(defaultValue);
    if (section && key) {
        auto text = loadForRead(file);
        if (text) {
            if (auto v = text->find(section, key)) result = parseProfileInt(stripProfileQuotes(*v));
        }
    }
    if (tracing()) {
        bool secret = isSecret(key);
        ctx().trace().printf("profile", "GetPrivateProfileInt(%s, %s, %s, %s) = %s", arg(section).c_str(),
                             arg(key).c_str(), secret ? "<hidden>" : std::to_string(defaultValue).c_str(),
                             arg(file).c_str(), secret ? "<hidden>" : std::to_string(result).c_str());
    }
    return result;
}

// Windows 3.1 semantics: a null section lists the section names, a null key
// the key names of the section (each zero-terminated, the list ended by a
// second zero); otherwise the value (quotes removed) or else the default
// (trailing blanks removed; null is the empty text) is copied, cut to
// bufferSize - 1 bytes. The result is the number of bytes copied without the
// terminating zero. No buffer or a size of 0 or less copies nothing.
INT GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                            INT bufferSize, LPCSTR file) {
    int result = 0;
    enum { Value, Names, Nothing } shown = Value;
    if (!buffer || bufferSize <= 0) {
        shown = Nothing;
    } else {
        auto text = loadForRead(file);
        if (!section) {
            shown = Names;
            result = copyList(text ? text->sectionNames() : std::vector<std::string_view>{}, buffer, bufferSize);
        } else if (!key) {
            shown = Names;
            std::optional<std::vector<std::string_view>> names;
            if (text) names = text->keyNames(section);
            result = copyList(names ? *names : std::vector<std::string_view>{}, buffer, bufferSize);
        } else {
            std::optional<std::string_view> v;
            if (text) v = text->find(section, key);
            if (v) {
                result = copyTruncated(stripProfileQuotes(*v), buffer, bufferSize);
            } else {
                std::string_view d = defaultValue ? std::string_view(defaultValue) : std::string_view();
                while (!d.empty() && (d.back() == ' ' || d.back() == '\t')) d.remove_suffix(1);
                result = copyTruncated(d, buffer, bufferSize);
            }
        }
    }
    if (tracing()) {
        bool secret = isSecret(key);
        std::string out;
        if (shown == Value) out = secret ? "<hidden>" : quoted(std::string_view(buffer, size_t(result)));
        else if (shown == Names) out = list(buffer, result);
        // The stored password shows neither its text nor its length.
        std::string count = secret && shown == Value ? std::string() : std::to_string(result);
        ctx().trace().printf("profile", "GetPrivateProfileString(%s, %s, %s, %d, %s) = %s%s%s", arg(section).c_str(),
                             arg(key).c_str(), secret && defaultValue ? "<hidden>" : arg(defaultValue).c_str(),
                             int(bufferSize), arg(file).c_str(), count.c_str(),
                             count.empty() || out.empty() ? "" : " ", out.c_str());
    }
    return INT(result);
}

// A null value deletes the key, a null key deletes the whole section (its
// header and every line up to the next section); deleting what is not there
// succeeds without touching the file. A null section writes nothing and
// fails. Texts that could not be read back as written (line breaks, "]" in a
// section name, "=" in a key name, empty names) are refused with FALSE.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    ProfileState& state = ctx().state<ProfileState>();
    std::string why;
    uint32_t code = ERROR_INVALID_DATA;
    bool ok = false, held = false;
    std::optional<std::string> path;
    if (!section) {
        why = "no section";
    } else if (const char* refused = profileTextsRefused(section, key, value)) {
        why = refused;
    } else if (!file) {
        why = "no file name";
    } else {
        ProfileEdit edit;
        edit.kind = !key ? ProfileEdit::DeleteSection : !value ? ProfileEdit::DeleteKey : ProfileEdit::SetValue;
        edit.section = section;
        edit.key = key ? key : "";
        edit.value = value ? value : "";
        if (state.held && cp932::compareNoCase(file, state.held->file) == 0) {
            state.held->edits.push_back(std::move(edit));
            ok = held = true;
        } else if (path = profileHostPath(file, true); !path) {
            why = "no such folder or drive";
            code = ERROR_PATH_NOT_FOUND;
        } else {
            ok = editProfileFile(*path, systemStandIn(file), {edit}, why, code);
        }
    }
    setLastError(ok ? 0 : code);
    if (!ok && file && code != ERROR_INVALID_DATA) reportWriteFailure(file, path, why);
    if (tracing()) {
        bool secret = isSecret(key);
        ctx().trace().printf("profile", "WritePrivateProfileString(%s, %s, %s, %s) = %d%s%s%s", arg(section).c_str(),
                             arg(key).c_str(), secret && value ? "<hidden>" : arg(value).c_str(), arg(file).c_str(),
                             ok ? 1 : 0, ok ? (held ? " (held)" : "") : " (", ok ? "" : why.c_str(), ok ? "" : ")");
    }
    return ok ? TRUE : FALSE;
}

// A second Begin before the End is refused; the writes then go on one by one.
BOOL BeginProfileWrites(LPCSTR file) {
    ProfileState& state = ctx().state<ProfileState>();
    bool ok = file && *file && !state.held;
    if (ok) state.held = ProfileState::Held{file, {}};
    ctx().trace().printf("profile", "BeginProfileWrites(%s) = %d", arg(file).c_str(), ok ? 1 : 0);
    return ok ? TRUE : FALSE;
}

BOOL EndProfileWrites(LPCSTR file) {
    ProfileState& state = ctx().state<ProfileState>();
    std::string why;
    uint32_t code = ERROR_INVALID_DATA;
    bool ok = false;
    size_t count = 0;
    std::optional<std::string> path;
    if (!file || !state.held || cp932::compareNoCase(file, state.held->file) != 0) {
        why = "no BeginProfileWrites for the file";
    } else {
        ProfileState::Held held = std::move(*state.held);
        state.held.reset();
        count = held.edits.size();
        if (held.edits.empty()) {
            ok = true;
        } else if (path = profileHostPath(file, true); !path) {
            why = "no such folder or drive";
            code = ERROR_PATH_NOT_FOUND;
        } else {
            ok = editProfileFile(*path, systemStandIn(file), held.edits, why, code);
        }
        if (!ok) reportWriteFailure(file, path, why);
    }
    setLastError(ok ? 0 : code);
    ctx().trace().printf("profile", "EndProfileWrites(%s) = %d, %zu held write%s%s%s%s", arg(file).c_str(), ok ? 1 : 0,
                         count, count == 1 ? "" : "s", ok ? "" : " (", ok ? "" : why.c_str(), ok ? "" : ")");
    return ok ? TRUE : FALSE;
}
