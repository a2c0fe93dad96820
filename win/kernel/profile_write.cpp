// SPDX-License-Identifier: GPL-3.0-or-later
// Writing profile files: under the lock, by atomic replacement. See
// profile_write.h.
#include "win/kernel/profile_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "win/kernel/error.h"
#include "win/kernel/kernel16.h"
#include "win/kernel/profile_files.h"
#include "win/kernel/profile_text.h"
#include "win/trace.h"

namespace qms::win::kernel {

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
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) ::unlinkat(dirfd(d), e->d_name, 0);
    }
    ::closedir(d);
}

Unexpected<WriteFailure> writeFailed(const std::string& what, int err) {
    return Unexpected(WriteFailure{err ? what + ": " + std::strerror(err) : what,
                                   err ? errorFromErrno(err) : uint32_t(ERROR_WRITE_FAULT)});
}

// Follows symbolic links at `path` to the file they name, which need not
// exist yet, so that the write goes there and the links stay.
WriteResult followLinks(std::string& path) {
    struct stat lst;
    for (int hops = 0; ::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode); ++hops) {
        std::error_code ec;
        std::filesystem::path target = std::filesystem::read_symlink(path, ec);
        if (ec || hops == 40) return writeFailed("cannot follow the symbolic link", ec ? ec.value() : ELOOP);
        path = (std::filesystem::path(path).parent_path() / target).lexically_normal().string();
    }
    return {};
}

// A file as it is before the edits.
struct FileBefore {
    std::string bytes;
    mode_t mode = 0600;
    bool seeded = false;  // made from another file's bytes: to be written even unchanged
};

// The file's bytes and mode as they are now. A new file (mode 0600) starts
// empty, or from the bytes of `startFrom` when that is given and readable.
Expected<FileBefore, WriteFailure> readForEdit(const std::string& path, const std::optional<std::string>& startFrom) {
    FileBefore before;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return writeFailed("cannot reach the file", errno);
        if (startFrom) {
            if (auto copy = readProfileBytes(*startFrom)) {
                before.bytes = std::move(*copy);
                before.seeded = true;
            }
        }
        return before;
    }
    if (!S_ISREG(st.st_mode))
        return Unexpected(
            WriteFailure{S_ISDIR(st.st_mode) ? "it is a folder" : "not a regular file", ERROR_DIRECTORY});
    auto bytes = readProfileBytes(path, &st);
    if (!bytes) return writeFailed("cannot read the file", bytes.error());
    before.bytes = std::move(*bytes);
    before.mode = st.st_mode & 07777;
    return before;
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
WriteResult replaceFile(const std::string& path, const std::string& dir, const std::string& tempPrefix,
                        const std::string& bytes, mode_t mode) {
    std::string temp = dir + "/" + tempPrefix + "XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return writeFailed("cannot create a temporary file beside it", errno);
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
        return writeFailed("cannot replace the file", err);
    }
    // Make the rename itself durable.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

}  // namespace

WriteResult editProfileFile(std::string path, const std::optional<std::string>& startFrom,
                            const std::vector<ProfileEdit>& edits) {
    if (auto followed = followLinks(path); !followed) return followed;
    std::filesystem::path p(path);
    const std::string dir = p.parent_path().string();
    const std::string name = p.filename().string();
    // Never without the lock: another writer could lose its change.
    WriteLock lock(dir + "/." + name + ".lock");
    if (!lock.held()) {
        std::string lockName = traceQuoted("." + name + ".lock");
        if (lock.error() != ELOOP) return writeFailed("cannot lock " + lockName, lock.error());
        return Unexpected(WriteFailure{"cannot lock: " + lockName + " is a symbolic link", ERROR_LOCK_VIOLATION});
    }
    const std::string tempPrefix = "." + name + ".tmp-";
    removeStaleTemporaries(dir, tempPrefix);

    // Re-read under the lock: another writer may have changed the file.
    auto before = readForEdit(path, startFrom);
    if (!before) return Unexpected(std::move(before).error());
    if (!applyEdits(before->bytes, edits) && !before->seeded) return {};
    if (auto replaced = replaceFile(path, dir, tempPrefix, before->bytes, before->mode); !replaced) return replaced;
    forgetProfileFile(path);
    return {};
}

}  // namespace qms::win::kernel
