/*
 * Gives extensions their common parts: reading and showing values, the notification queue, and the
 * choice of an implementation by kind. notify only queues, and deliverPending later hands the
 * queue to the listener.
 */
#include "sdk/Extension.h"

#include "engine/core/log.h"
#include "sdk/NoExtension.h"
#include "sdk/ScriptedExtension.h"
#include "sdk/SimExtension.h"

namespace sdk {

const std::string& ExtValue::text() const {
  // A reference is returned, so the empty case needs a string that outlives the call.
  static const std::string empty;
  return isText() ? std::get<std::string>(v_) : empty;
}

std::string ExtValue::describe() const {
  if (isNone()) return "none";
  if (isBool()) return boolean() ? "true" : "false";
  return "\"" + text() + "\"";
}

void Extension::notify(std::string code, std::string level) { pending_.emplace_back(std::move(code), std::move(level)); }

size_t Extension::deliverPending() {
  std::deque<std::pair<std::string, std::string>> batch;
  // The swap leaves pending_ empty, so a listener that calls notify adds to the next batch and not
  // to the deque being walked.
  batch.swap(pending_);
  // A copy, so a listener that subscribes someone else does not pull itself from under us.
  Listener to = listener_;
  if (!to) return 0;
  for (const auto& [code, level] : batch) to(code, level);
  return batch.size();
}

std::unique_ptr<Extension> makeExtension(const std::string& kind, const std::string& simFile) {
  if (kind == "none") return std::make_unique<NoExtension>();
  if (kind == "scripted") return std::make_unique<ScriptedExtension>();
  if (kind == "sim") return std::make_unique<SimExtension>(simFile.empty() ? SimExtension::defaultFile() : simFile);
  engine::logLine("services: unknown extension \"", kind, "\"; running without one");
  return std::make_unique<NoExtension>();
}

}  // namespace sdk
