// Log sink for the engine: one line at a time, to stderr unless a sink is set.
//   engine::logLine("texture missing: ", name);   // parts joined without separators
#pragma once
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

using LogSink = std::function<void(std::string_view line)>;

// Replaces the sink; an empty sink restores the default (stderr). Returns the previous one.
LogSink setLogSink(LogSink sink);
void writeLog(std::string_view line);

template <class... Args>
void logLine(const Args&... parts) {
  std::ostringstream out;
  (out << ... << parts);
  writeLog(out.str());
}

// Collects log lines while alive; for tests.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::vector<std::string>& lines() const { return lines_; }
  bool contains(std::string_view fragment) const;
  void clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
  LogSink previous_;
};

}  // namespace engine
