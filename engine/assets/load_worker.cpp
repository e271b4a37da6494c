#include "engine/assets/load_worker.h"

#include <exception>
#include <string>

namespace engine {

LoadWorker::~LoadWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void LoadWorker::submit(std::vector<LoadJob> jobs) {
  if (jobs.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& j : jobs) jobs_.push_back(std::move(j));
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  wake_.notify_one();
}

bool LoadWorker::poll(LoadResult* out) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (done_.empty()) return false;
  *out = std::move(done_.front());
  done_.pop_front();
  return true;
}

bool LoadWorker::waitPoll(LoadResult* out, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!ready_.wait_for(lock, timeout, [this] { return !done_.empty(); })) return false;
  *out = std::move(done_.front());
  done_.pop_front();
  return true;
}

void LoadWorker::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    if (stop_) return;
    LoadJob job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    LoadResult result;
    try {
      result = loadAssetFile(root_, job);
    } catch (const std::exception& e) {
      // Only allocation can throw here (a picture header may claim a huge size); the file fails.
      result = LoadResult{};
      result.run = job.run;
      result.entry = job.entry;
      result.path = job.path;
      result.kind = job.kind;
      result.error = std::string("out of memory while decoding (") + e.what() + ")";
    }
    lock.lock();
    if (stop_) return;
    done_.push_back(std::move(result));
    ready_.notify_all();
  }
}

}  // namespace engine
