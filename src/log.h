// log(...): joins the values' text forms, each followed by one blank, and writes the line to
// the console and to the native services bridge.
//   log("启动", GameStart::classInfo());   // "启动 GameStart "
#pragma once
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "game/ClassInfo.h"

namespace logdetail {
void put(std::ostringstream& out, std::string_view v);
void put(std::ostringstream& out, const std::string& v);
void put(std::ostringstream& out, const char* v);
void put(std::ostringstream& out, bool v);
void put(std::ostringstream& out, double v);
void put(std::ostringstream& out, float v);
void put(std::ostringstream& out, std::nullptr_t);
void put(std::ostringstream& out, const ClassInfo& c);
void put(std::ostringstream& out, const ClassInfo* c);
template <class T>
  requires std::is_integral_v<T>
void put(std::ostringstream& out, T v) {
  out << v;
}
template <class T>
void put(std::ostringstream& out, const std::optional<T>& v) {
  if (v) put(out, *v);
  else out << "null";
}
void emit(const std::string& line);
}  // namespace logdetail

// Where log lines go besides the console: the services facade sets this to the bridge's log.
void setLogBridge(std::function<void(const std::string&)> send);

template <class... Args>
void log(const Args&... values) {
  std::ostringstream out;
  ((logdetail::put(out, values), out << ' '), ...);
  logdetail::emit(out.str());
}
