// Bookkeeping of one queue load: its entries, which one is loading, and the progress value.
// Entry k of n with m files reports (k + done / m) / n while loading and exactly (k + 1) / n
// when complete; the last entry ends on exactly 1.
//   LoadRun run(id, std::move(entries), onProgress);
//   run.fileDone(); if (!run.entryComplete()) run.report(run.value());
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/file_loader.h"

namespace engine {

struct QueueEntry {
  bool bundle = false;
  std::string name;  // bundle name; empty for other assets
  float fps = 60;
  std::vector<std::string> paths;
};

class LoadRun {
 public:
  LoadRun(uint64_t id, std::vector<QueueEntry> entries, std::function<void(double)> onProgress)
      : id_(id), entries_(std::move(entries)), onProgress_(std::move(onProgress)) {}

  uint64_t id() const { return id_; }
  size_t entryCount() const { return entries_.size(); }
  size_t current() const { return current_; }
  QueueEntry& currentEntry() { return entries_[current_]; }
  bool finished() const { return current_ >= entries_.size(); }
  bool entryComplete() const { return !finished() && filesDone_ >= entries_[current_].paths.size(); }

  void fileDone() { ++filesDone_; }
  void nextEntry() {
    ++current_;
    filesDone_ = 0;
    kept.clear();
  }
  // Progress now: the start of the current entry plus its share of files done.
  double value() const;

  // Calls the callback when v is above the last value reported (or nothing was reported yet).
  void report(double v);
  bool reportedAny() const { return last_ >= 0; }
  // Hands the callback out for the final report, after which the run is dropped.
  std::function<void(double)> takeCallback() { return std::move(onProgress_); }

  std::vector<LoadResult> kept;  // decoded files of the current bundle entry

 private:
  uint64_t id_;
  std::vector<QueueEntry> entries_;
  std::function<void(double)> onProgress_;
  size_t current_ = 0;
  size_t filesDone_ = 0;
  double last_ = -1;
};

}  // namespace engine
