/*
 * Answers extension calls from values set beforehand and keeps a record of what was asked. Each
 * call is noted first, then looked up by name and first argument, then by name alone.
 */
#include "sdk/ScriptedExtension.h"

namespace sdk {

bool ScriptedExtension::open(const std::string& extensionId) {
  // The id is noted even when the extension is not available.
  opened_.push_back(extensionId);
  return available_;
}

ExtValue ScriptedExtension::call(const std::string& name, const std::vector<ExtValue>& args) {
  calls_.push_back({name, args});
  // Only a text can pick the narrower answer; a call that starts with a Boolean or nothing goes by
  // its name. Without any answer the result is none.
  if (!args.empty() && args[0].isText()) {
    auto it = byFirstArg_.find({name, args[0].text()});
    if (it != byFirstArg_.end()) return it->second;
  }
  auto it = byName_.find(name);
  return it != byName_.end() ? it->second : ExtValue();
}

void ScriptedExtension::answer(const std::string& name, const std::string& firstArg, ExtValue value) {
  byFirstArg_[{name, firstArg}] = std::move(value);
}

void ScriptedExtension::answer(const std::string& name, ExtValue value) { byName_[name] = std::move(value); }

std::vector<ScriptedExtension::Call> ScriptedExtension::callsNamed(const std::string& name) const {
  std::vector<Call> out;
  for (const auto& c : calls_)
    if (c.name == name) out.push_back(c);
  return out;
}

size_t ScriptedExtension::count(const std::string& name) const {
  size_t n = 0;
  for (const auto& c : calls_) n += c.name == name;
  return n;
}

// Searches from the newest call back and returns a copy, which later calls cannot invalidate.
std::optional<ScriptedExtension::Call> ScriptedExtension::last(const std::string& name) const {
  for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
    if (it->name == name) return *it;
  return std::nullopt;
}

}  // namespace sdk
