// Classes the game builds by reference or by qualified name ("game.level.GameSceneFixSky").
//   class GameStart : public ToolsRef { TOVU_CLASS(GameStart) ... };
//   TOVU_REGISTER(GameStart, "game.GameStart")            // in the .cpp
//   Game::startClass(&GameStart::classInfo());
//   const ClassInfo* c = ClassInfo::find("game.level.GameSceneFixSky");
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ToolsRef;

struct ClassInfo {
  std::string name;           // short class name, e.g. "GameStart"
  std::string qualifiedName;  // e.g. "game.GameStart"
  std::function<std::shared_ptr<ToolsRef>()> create;

  // Registered classes by qualified name; null when unknown.
  static const ClassInfo* find(const std::string& qualifiedName);
  static const ClassInfo* findByName(const std::string& name);
  static const ClassInfo& add(ClassInfo info);
  static std::vector<const ClassInfo*> all();
};

#define TOVU_CLASS(Name)                         \
 public:                                         \
  static const ClassInfo& classInfo();           \
  const char* className() const override { return #Name; } \
                                                 \
 private:

#define TOVU_REGISTER(Name, Qualified)                                                          \
  const ClassInfo& Name::classInfo() {                                                          \
    static const ClassInfo& info =                                                              \
        ClassInfo::add({#Name, Qualified, [] { return std::static_pointer_cast<ToolsRef>(std::make_shared<Name>()); }}); \
    return info;                                                                                \
  }                                                                                             \
  [[maybe_unused]] static const ClassInfo& Name##_registered = Name::classInfo();
