/*
 * Runs a callback behind two handlers, so that even exceptions outside std::exception end in a log
 * line.
 */
#include "debug/Try.h"

#include <exception>

#include "engine/core/log.h"

void Try::doFunc(const std::string& tips, const std::function<void()>& fun) {
  try {
    if (fun) fun();
  } catch (const std::exception& e) {
    engine::logLine("尝试调用", tips, " (", e.what(), ")");
  } catch (...) {
    engine::logLine("尝试调用", tips);
  }
}
