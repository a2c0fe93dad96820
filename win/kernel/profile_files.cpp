// SPDX-License-Identifier: GPL-3.0-or-later
// Reading profile files whole, and the parsed files kept per context.
#include "win/kernel/profile_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_map>

#include "win/context.h"
#include "win/trace.h"

namespace qms::win::kernel {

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
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

struct ProfileCache {
    struct Cached {
        FileIdentity id;
        std::shared_ptr<const ProfileText> text;
    };
    std::unordered_map<std::string, Cached> files;
};

constexpr size_t kMaxCachedFiles = 16;

// Opens a regular file for reading without blocking on FIFOs or devices.
// Returns the descriptor (or -1, with errno; EFBIG when it is too large) and
// fills `st`.
int openRegular(const std::string& path, struct stat& st) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    int err = 0;
    if (fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    else if (size_t(st.st_size) > kMaxProfileBytes)
        err = EFBIG;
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

}  // namespace

Expected<std::string, int> readProfileBytes(const std::string& hostPath, struct stat* opened) {
    struct stat st {};
    int fd = openRegular(hostPath, st);
    if (opened) *opened = st;
    if (fd < 0) return Unexpected(errno);
    std::string bytes;
    bytes.reserve(size_t(st.st_size));
    bool ok = readAll(fd, bytes);
    int err = errno;
    ::close(fd);
    if (!ok) return Unexpected(err);
    return bytes;
}

std::shared_ptr<const ProfileText> loadProfileFile(const std::string& hostPath) {
    ProfileCache& state = ctx().state<ProfileCache>();
    struct stat st;
    auto it = state.files.find(hostPath);
    if (it != state.files.end()) {
        // Still the same file: no need to open it.
        if (::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && it->second.id == FileIdentity::of(st))
            return it->second.text;
    }
    auto bytes = readProfileBytes(hostPath, &st);
    if (!bytes) {
        state.files.erase(hostPath);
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
    if (state.files.size() >= kMaxCachedFiles && it == state.files.end()) state.files.clear();
    state.files[hostPath] = ProfileCache::Cached{id, text};
    return text;
}

void forgetProfileFile(const std::string& hostPath) { ctx().state<ProfileCache>().files.erase(hostPath); }

}  // namespace qms::win::kernel
