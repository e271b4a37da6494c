// One background thread that reads and decodes asset files in the order they were submitted.
//   LoadWorker w(canonicalFolder(folder));
//   w.submit(std::move(jobs));
//   each tick: LoadResult r; while (w.poll(&r)) use(r);
// Destroying it drops the jobs not started yet and joins the thread after the current file.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/assets/file_loader.h"

namespace engine {

class LoadWorker {
 public:
  explicit LoadWorker(std::filesystem::path root) : root_(std::move(root)) {}
  ~LoadWorker();
  LoadWorker(const LoadWorker&) = delete;
  LoadWorker& operator=(const LoadWorker&) = delete;

  // The thread starts with the first submit, so a library that never loads costs none.
  void submit(std::vector<LoadJob> jobs);
  // Takes the oldest finished result; false when none is ready. Never blocks on a decode.
  bool poll(LoadResult* out);
  // Like poll, but waits up to `timeout` for a result to be ready.
  bool waitPoll(LoadResult* out, std::chrono::milliseconds timeout);

 private:
  void run();

  std::filesystem::path root_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable ready_;
  std::deque<LoadJob> jobs_;
  std::deque<LoadResult> done_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace engine
