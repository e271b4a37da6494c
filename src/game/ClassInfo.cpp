/*
 * Keeps one ClassInfo per qualified name for lookup by name, filled while static objects are
 * initialised.
 */
#include "game/ClassInfo.h"

#include <map>

namespace {
// A function-local static exists from its first use, so registrations from other source files work
// in whatever order they run.
std::map<std::string, std::unique_ptr<ClassInfo>>& registry() {
  static std::map<std::string, std::unique_ptr<ClassInfo>> r;
  return r;
}
}  // namespace

const ClassInfo* ClassInfo::find(const std::string& qualifiedName) {
  auto it = registry().find(qualifiedName);
  return it == registry().end() ? nullptr : it->second.get();
}

const ClassInfo* ClassInfo::findByName(const std::string& name) {
  for (auto& [q, info] : registry())
    if (info->name == name) return info.get();
  return nullptr;
}

const ClassInfo& ClassInfo::add(ClassInfo info) {
  auto& slot = registry()[info.qualifiedName];
  // The first registration of a name wins.
  if (!slot) slot = std::make_unique<ClassInfo>(std::move(info));
  return *slot;
}

std::vector<const ClassInfo*> ClassInfo::all() {
  std::vector<const ClassInfo*> out;
  for (auto& [q, info] : registry()) out.push_back(info.get());
  return out;
}
