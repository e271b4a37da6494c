/*
 * Runs loadAssetFile on background threads and hands results back in submission order. submit
 * numbers each job, run files the result in done_ under that number, and poll and waitPoll release
 * only the number in nextOut_. One mutex guards the queue, the results, the counters and the stop
 * flag; decoding runs outside it.
 */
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
  // The lock is released before joining, because a waking thread needs the mutex to see stop_.
  wake_.notify_all();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
}

void LoadWorker::submit(std::vector<LoadJob> jobs) {
  if (jobs.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& j : jobs) jobs_.emplace_back(nextSubmitted_++, std::move(j));
    if (threads_.empty())
      for (int i = 0; i < std::max(1, threadCount_); ++i) threads_.emplace_back([this] { run(); });
  }
  wake_.notify_all();
}

bool LoadWorker::poll(LoadResult* out) {
  std::lock_guard<std::mutex> lock(mutex_);
  // If job 1 finishes before job 0, this finds nothing until job 0 is in.
  auto it = done_.find(nextOut_);
  if (it == done_.end()) return false;
  *out = std::move(it->second);
  done_.erase(it);
  ++nextOut_;
  return true;
}

bool LoadWorker::waitPoll(LoadResult* out, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // A job finished out of order signals ready_ too, so the predicate checks for the next number.
  if (!ready_.wait_for(lock, timeout, [this] { return done_.count(nextOut_) > 0; })) return false;
  auto it = done_.find(nextOut_);
  *out = std::move(it->second);
  done_.erase(it);
  ++nextOut_;
  return true;
}

void LoadWorker::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    if (stop_) return;
    uint64_t number = jobs_.front().first;
    LoadJob job = std::move(jobs_.front().second);
    jobs_.pop_front();
    lock.unlock();
    LoadResult result;
    try {
      result = loadAssetFile(root_, job);
    } catch (const std::exception& e) {
      // Only allocation can throw here (a picture header may claim a huge size); the file fails.
      result = LoadResult{};
      // A failed job still needs a result under its number, or nextOut_ would never move past it.
      result.run = job.run;
      result.entry = job.entry;
      result.path = job.path;
      result.kind = job.kind;
      result.error = std::string("out of memory while decoding (") + e.what() + ")";
    }
    lock.lock();
    if (stop_) return;
    done_.emplace(number, std::move(result));
    ready_.notify_all();
  }
}

}  // namespace engine
