#include "engine/storage/store_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/storage/file_io.h"

namespace engine {

namespace {

// The holder's process id as written in the lock file; empty when unreadable.
std::string holderOf(int fd) {
  char buf[32] = {};
  ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return {};
  std::string s(buf, static_cast<size_t>(n));
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s.find_first_not_of("0123456789") == std::string::npos ? s : std::string();
}

}  // namespace

std::unique_ptr<StoreLock> StoreLock::acquire(const std::string& folder, std::string* why,
                                              bool* heldElsewhere) {
  if (heldElsewhere) *heldElsewhere = false;
  auto fail = [&](std::string reason) {
    if (why) *why = std::move(reason);
    return nullptr;
  };
  std::string dir = folder.empty() ? std::string(".") : folder;
  if (std::string err = storage_io::makeDirectories(dir, 0700); !err.empty())
    return fail("saved-state folder unusable: " + err);
  std::string path = dir + "/" + kFileName;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail("cannot open " + path + ": " + storage_io::errnoText(errno));
  int rc;
  do rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    std::string holder = err == EWOULDBLOCK ? holderOf(fd) : std::string();
    ::close(fd);
    if (err != EWOULDBLOCK) return fail("cannot lock " + path + ": " + storage_io::errnoText(err));
    if (heldElsewhere) *heldElsewhere = true;
    return fail("another copy of the game" + (holder.empty() ? std::string() : " (process " + holder + ")") +
                " is using the saved state in " + dir);
  }
  // Only the holder writes the file. A failed write only leaves its number out of the
  // message a second copy shows; the lock holds all the same.
  std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
  return std::unique_ptr<StoreLock>(new StoreLock(fd, std::move(path)));
}

StoreLock::~StoreLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace engine
