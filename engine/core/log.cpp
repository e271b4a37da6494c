/*
 * Passes each log line to one process-wide sink, or to stderr while none is set. Replacing the
 * sink and writing share a lock.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {
namespace {
LogSink& sink() {
  static LogSink s;
  return s;
}
// Worker threads (file decoding) log too: one line at a time, sink changes included.
std::recursive_mutex& logMutex() {
  // Recursive, so a sink that logs or swaps the sink on its own thread does not deadlock.
  static std::recursive_mutex m;
  return m;
}
}  // namespace

LogSink setLogSink(LogSink s) {
  std::lock_guard<std::recursive_mutex> lock(logMutex());
  LogSink old = std::move(sink());
  sink() = std::move(s);
  return old;
}

void writeLog(std::string_view line) {
  std::lock_guard<std::recursive_mutex> lock(logMutex());
  if (sink()) {
    sink()(line);
    return;
  }
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(stderr);
}

LogCapture::LogCapture() {
  // The sink holds this object's address, so nested captures must be destroyed in reverse order.
  previous_ = setLogSink([this](std::string_view line) { lines_.emplace_back(line); });
}

LogCapture::~LogCapture() { setLogSink(std::move(previous_)); }

bool LogCapture::contains(std::string_view fragment) const {
  for (const auto& l : lines_)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace engine
