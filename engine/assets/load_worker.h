// Background threads that read and decode asset files; results come out in the order the
// files were submitted, whichever thread finished first.
//   LoadWorker w(canonicalFolder(folder));
//   w.submit(std::move(jobs));
//   each tick: LoadResult r; while (w.poll(&r)) use(r);
// Destroying it drops the jobs not started yet and joins the thread after the current file.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/assets/file_loader.h"

namespace engine {

class LoadWorker {
 public:
  explicit LoadWorker(std::filesystem::path root, int threads = 2) : root_(std::move(root)), threadCount_(threads) {}
  ~LoadWorker();
  LoadWorker(const LoadWorker&) = delete;
  LoadWorker& operator=(const LoadWorker&) = delete;

  // The threads start with the first submit, so a library that never loads costs none.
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
  std::deque<std::pair<uint64_t, LoadJob>> jobs_;
  std::map<uint64_t, LoadResult> done_;  // by submission number
  uint64_t nextSubmitted_ = 0;           // number of the next submitted job
  uint64_t nextOut_ = 0;                 // number of the next result to hand out
  bool stop_ = false;
  int threadCount_;
  std::vector<std::thread> threads_;
};

}  // namespace engine
