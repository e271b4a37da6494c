// One running game per store folder: an advisory lock (flock) on <folder>/store.lock, held
// for as long as the StoreLock lives and dropped by the system when the process ends, also
// on a crash or a kill. The holder's process id is written into the file for the message a
// second copy shows.
//   std::string why;
//   auto lock = engine::StoreLock::acquire(folder, &why);
//   if (!lock) { fprintf(stderr, "%s\n", why.c_str()); return 1; }
#pragma once
#include <memory>
#include <string>

namespace engine {

class StoreLock {
 public:
  static constexpr const char* kFileName = "store.lock";

  // Never waits. Null when another process holds the lock or the folder cannot be used
  // (missing folders are created with mode 0700); `why` then says which, in one line.
  // `heldElsewhere` (optional) is set when the lock belongs to another process.
  static std::unique_ptr<StoreLock> acquire(const std::string& folder, std::string* why,
                                            bool* heldElsewhere = nullptr);
  ~StoreLock();
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

  const std::string& path() const { return path_; }

 private:
  StoreLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
};

}  // namespace engine
