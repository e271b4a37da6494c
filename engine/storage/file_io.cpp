/*
 * Wraps POSIX calls so that each failure comes back as text built from the error number, while Fd
 * closes descriptors on every return path. Replacing and moving aside try a hard link first and
 * fall back where links are unsupported, the former through readWholeFile and writeFileSynced.
 * Only syncDirectory syncs a folder, so a caller that needs a rename to last calls it afterwards.
 */
#include "engine/storage/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace engine::storage_io {
namespace {

// Files larger than this are not ours (the game keeps tens of keys); reading stops there.
constexpr off_t kMaxFileBytes = off_t{256} << 20;

std::string fail(const char* what, const std::string& path, int err) {
  return std::string(what) + " " + path + ": " + errnoText(err);
}

// Sole owner of a descriptor. It may hold the negative result of a failed open, which the
// destructor skips.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now so the caller can see a late write error.
  int close() {
    const int r = ::close(fd_);
    // Cleared even when close fails, so the destructor cannot close a number that has since been
    // reused.
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

}  // namespace

std::string errnoText(int err) { return std::strerror(err); }

bool exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling symlink still counts as an occupied name.
  return ::lstat(path.c_str(), &st) == 0;
}

std::string readWholeFile(const std::string& path, std::string& out, bool& missing) {
  out.clear();
  missing = false;
  // Non-blocking so a FIFO at the store path cannot hang the game.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    if (errno == ENOENT) {
      missing = true;
      return {};
    }
    return fail("cannot open", path, errno);
  }
  struct stat st;
  // Checks the opened descriptor, not the path, so the file examined is the one that gets read.
  if (::fstat(fd.get(), &st) != 0) return fail("cannot stat", path, errno);
  if (!S_ISREG(st.st_mode)) return "not a regular file: " + path;
  if (st.st_size > kMaxFileBytes) return "file too large: " + path;
  out.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd.get(), out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("cannot read", path, errno);
    if (n == 0) break;  // shrank while reading; the format check will notice
    got += static_cast<size_t>(n);
  }
  // Drops the zero-filled tail after a short read: 100 bytes expected and 60 read leaves 60.
  out.resize(got);
  return {};
}

// On failure a partial file may remain at the path; callers remove it.
std::string writeFileSynced(const std::string& path, std::string_view bytes) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (fd.get() < 0) return fail("cannot create", path, errno);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("cannot write", path, errno);
    // A zero-byte write sets no errno, so a full disk is reported and the loop cannot spin.
    if (n == 0) return fail("cannot write", path, ENOSPC);
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd.get()) != 0) return fail("cannot sync", path, errno);
  if (fd.close() != 0) return fail("cannot close", path, errno);
  return {};
}

std::string syncDirectory(const std::string& dir) {
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return fail("cannot open folder", dir, errno);
  // Some file systems cannot sync a directory; that is not a failed save.
  if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != EROFS)
    return fail("cannot sync folder", dir, errno);
  return {};
}

std::string makeDirectories(const std::string& dir, unsigned mode) {
  if (dir.empty()) return "empty folder name";
  size_t pos = 0;
  while (pos != std::string::npos) {
    // Searching from pos + 1 skips a leading slash: "/a/b" yields "/a", then "/a/b" when find
    // returns npos and ends the loop.
    pos = dir.find('/', pos + 1);
    const std::string part = dir.substr(0, pos);
    if (part.empty() || part == "/") continue;
    // EEXIST also covers a plain file at that name; the stat after the loop catches that for the
    // last part.
    if (::mkdir(part.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
      return fail("cannot create folder", part, errno);
  }
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return fail("cannot open folder", dir, errno);
  if (!S_ISDIR(st.st_mode)) return "not a folder: " + dir;
  return {};
}

std::string replaceWithCopyOf(const std::string& from, const std::string& to,
                              const std::string& scratch, bool& missing) {
  missing = false;
  ::unlink(scratch.c_str());
  // link cannot replace an existing name, so the link is made at scratch and rename then swaps it
  // over the target in one step.
  if (::link(from.c_str(), scratch.c_str()) != 0) {
    const int err = errno;
    if (err == ENOENT) {
      missing = true;
      return {};
    }
    if (err != EPERM && err != EXDEV && err != ENOTSUP && err != EMLINK && err != ENOSYS)
      return fail("cannot link", scratch, err);
    // No hard links here: fall back to a synced byte copy.
    std::string bytes;
    // The source may vanish after the link attempt; `missing` is then set and the empty string
    // returned.
    if (std::string e = readWholeFile(from, bytes, missing); !e.empty() || missing) return e;
    if (std::string e = writeFileSynced(scratch, bytes); !e.empty()) {
      ::unlink(scratch.c_str());
      return e;
    }
  }
  if (::rename(scratch.c_str(), to.c_str()) != 0) {
    // Saved first because the unlink below may overwrite errno.
    const int err = errno;
    ::unlink(scratch.c_str());
    return fail("cannot rename to", to, err);
  }
  return {};
}

std::string moveAsideNoReplace(const std::string& path, const std::string& stem, std::string& movedTo) {
  movedTo.clear();
  for (int i = 1; i <= 1000; ++i) {
    // Tries stem, stem-2, stem-3 and so on up to stem-1000.
    const std::string target = i == 1 ? stem : stem + "-" + std::to_string(i);
    // link() fails with EEXIST instead of replacing, which a plain rename would do.
    if (::link(path.c_str(), target.c_str()) == 0) {
      // The file has both names until this succeeds, so its contents are reachable throughout the
      // move.
      if (::unlink(path.c_str()) != 0) return fail("cannot remove", path, errno);
      movedTo = target;
      return {};
    }
    const int err = errno;
    if (err == EEXIST) continue;
    if (err != EPERM && err != EXDEV && err != ENOTSUP && err != EMLINK && err != ENOSYS)
      return fail("cannot keep aside", path, err);
    // Hard links unavailable (or `path` is a folder): check, then rename.
    if (exists(target)) continue;
    if (::rename(path.c_str(), target.c_str()) != 0) return fail("cannot keep aside", path, errno);
    movedTo = target;
    return {};
  }
  return "cannot keep aside " + path + ": too many kept-aside copies";
}

}  // namespace engine::storage_io
