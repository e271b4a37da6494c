/*
 * Turns values into text for log() and sends each finished line out. The put() overloads choose
 * the text form by type, and emit() writes the line to the engine's log first and then to the
 * bridge, if one is set.
 */
#include "log.h"

#include <cmath>
#include <cstdio>

#include "engine/core/log.h"

namespace logdetail {

// Made on first use, so logging during the start-up of other static objects finds a valid, empty
// function.
std::function<void(const std::string&)>& bridge() {
  static std::function<void(const std::string&)> b;
  return b;
}

void put(std::ostringstream& out, std::string_view v) { out << v; }
void put(std::ostringstream& out, const std::string& v) { out << v; }
void put(std::ostringstream& out, const char* v) { out << (v ? v : "null"); }
void put(std::ostringstream& out, bool v) { out << (v ? "true" : "false"); }
void put(std::ostringstream& out, std::nullptr_t) { out << "null"; }
void put(std::ostringstream& out, const ClassInfo& c) { out << "[class " << c.name << "]"; }
void put(std::ostringstream& out, const ClassInfo* c) {
  if (c) put(out, *c);
  else out << "null";
}

void put(std::ostringstream& out, double v) {
  // Whole numbers print without a fraction, like the game's other number texts.
  if (std::isnan(v)) out << "NaN";
  else if (std::isinf(v)) out << (v > 0 ? "Infinity" : "-Infinity");
  else if (v == std::floor(v) && std::fabs(v) < 1e15) out << static_cast<long long>(v);
  else {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    out << buf;
  }
}
// Widening shows the float's own rounding: 0.1f prints as 0.100000001490116.
void put(std::ostringstream& out, float v) { put(out, static_cast<double>(v)); }

void emit(const std::string& line) {
  engine::writeLog(line);
  // The bridge may not exist yet (early start-up); its failures never reach the caller.
  try {
    if (bridge()) bridge()(line);
  } catch (...) {
  }
}

}  // namespace logdetail

void setLogBridge(std::function<void(const std::string&)> send) { logdetail::bridge() = std::move(send); }
