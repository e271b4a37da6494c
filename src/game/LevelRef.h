// Base of every level scene. A level passes its tag and its files, builds its scene in onInit
// and scripts it with the members below; loading, the HUD, music, pause, restart, numbered
// sounds, frame scripts, outcomes and the accelerometer are handled here.
//   class GameSceneGumiho : public LevelRef {
//     TOVU_CLASS(GameSceneGumiho)
//    public:
//     GameSceneGumiho() : LevelRef("GameSceneGumiho", {"GameSceneGumiho/sound.xml", "GameSceneGumiho/tips.xml",
//         "GameSceneGumiho/sound/chudi.mp3", "GameSceneGumiho/GameSceneGumiho.xml",
//         "GameSceneGumiho/GameSceneGumiho.png", "GameSceneGumiho/GameSceneGumiho.bytes"}) {}
//     void onInit() override { createGreenBg(); auto fox = createClip("fox"); addChild(fox); ... }
//   };
// docs/levels.md tells the whole story. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_library.h"
#include "engine/audio/channel.h"
#include "engine/display/clip.h"
#include "engine/display/image.h"
#include "engine/input/accelerometer.h"
#include "game/ToolsRef.h"

class DialogBox;
class NameTips;

// A node of a level's per-frame list (addToFrame) that wants a call in each frame pass;
// speech bubbles and name tags get theirs as FollowRef nodes.
class LevelFrameNode {
 public:
  virtual ~LevelFrameNode() = default;
  virtual void onFrame() = 0;
};

class LevelRef : public ToolsRef {
 public:
  static constexpr int SW = 500;  // default screenshot window
  static constexpr int SH = 350;
  // Pauses of any level since start; never reset.
  static double pauseTimes;

  // Paths are relative to the asset folder and begin with the tag and a slash.
  explicit LevelRef(std::string levelTag, std::vector<std::string> assets = {});
  ~LevelRef() override;
  const char* className() const override { return "LevelRef"; }

  // ---- lifecycle ----
  void setFps(int fps) { _fps = fps; }  // before the level is placed
  bool isPause() const { return _pause; }
  // The override when one is set, else the constructor tag.
  const std::string& levelTag() const { return _overrideLevelTag ? *_overrideLevelTag : _levetTag; }
  void setLevelTag(std::string tag) { _overrideLevelTag = std::move(tag); }
  const std::vector<std::string>& assetList() const { return _assests; }
  bool isReset() const { return _isReset; }
  bool isLocked() const { return _isLock; }
  // Keeps the bundle and loose files loaded when the level is taken off (a restart).
  void lockRes();
  // Called on the new instance of a restarted level before it is placed.
  virtual void onReset() { _isReset = true; }
  void gameInit();
  void pause();
  void resume();
  // Shows the saved gold again on the HUD, when it has one.
  virtual void refreshHud();

  // Hooks.
  virtual void state();
  virtual void onStop() {}
  virtual void onPlay() {}
  virtual void onFrame();  // an override calls this first
  virtual void onLeftRightShaking() {}
  virtual void onTopBottomShaking() {}
  virtual void onFreeFall() {}
  virtual bool next() { return false; }  // true: the level handled "next" itself
  virtual bool skip() { return false; }  // true: the level handled the skip button itself
  virtual void onTips(const std::string& id);

  void onStageAdded() override;
  void onRemove() override;
  void dispose() override;

  // Wraps a callback so that it runs only while this level is alive and on the stage: for
  // tweens on nodes outside the level, whose completions would otherwise outlive it.
  std::function<void()> guard(std::function<void()> fn);

  // ---- numbered sounds and hints ----
  // The sound id (2 or more), or -1 when nothing was started or scheduled.
  int playEffect(int num, std::function<void()> callback = {});
  std::shared_ptr<engine::SoundChannel> playEffectName(const std::string& name, int loop = 0, int start = 0,
                                                       std::function<void()> callback = {}, int soundId = -1);
  void removeSoundFormID(int id);
  std::shared_ptr<engine::SoundChannel> getSoundChannel(int id) const;
  pugi::xml_node getSoundConfig(int num) const;  // empty node when none
  void setTips(std::string id) { _tips = std::move(id); }
  const std::optional<std::string>& tips() const { return _tips; }
  std::string tipsString() const;
  bool tipsIsRight() const;
  // "common/07" -> 7; none when the text after the slash is not a positive whole number.
  static std::optional<int> sharedSoundNumber(const std::string& reference);
  // "common/7" -> "common_sound_6"; other names unchanged.
  static std::string soundAssetName(const std::string& sound);

  // ---- frame scripts, per-frame nodes, depth, highlights ----
  // Frame numbers count from 1.
  void addScript(const std::shared_ptr<engine::Clip>& clip, int frame, std::function<void()> callback);
  void addScript(engine::Clip* clip, int frame, std::function<void()> callback);
  void removeScript(const engine::Clip* clip, int frame = -1);
  bool hasScript(const engine::Clip* clip) const { return _scripts.count(clip) > 0; }
  void addToFrame(const NodePtr& node);
  void removeToFrame(const engine::DisplayObject* node);
  void removeToFrame(const NodePtr& node) { removeToFrame(node.get()); }
  void pushAutoChindIndex(const NodePtr& node);
  static int sort(const engine::DisplayObject* a, const engine::DisplayObject* b);
  void obvious(const std::vector<NodePtr>& nodes);
  void unobvious();
  int gameTimeMath = 0;  // frame passes so far
  double lightValue() const { return _lightMath; }

  // ---- outcomes and screenshots ----
  void gameOver(const std::string& message = "请填写GameOver失败文案");
  void gameWin(const std::string& message = "请填写GameWin胜利文案");
  void gameWinBase(const std::string& message);
  const std::string& gameState() const { return _gameState; }  // "", "gameOver", "gameWin", "ed"
  const std::string& gameMessage() const { return _gameMessage; }
  void blur();
  // A window of the level drawn into a texture; width/height -1 mean SW/SH. A delay span
  // other than 0 takes it later (random time below the span) and returns none now.
  engine::TexturePtr screenshots(engine::DisplayObject* node = nullptr, double x = 0, double y = 0, int width = -1,
                                 int height = -1, double delaySpan = 1);
  std::shared_ptr<engine::Image> createScreenhotsImage();
  // The stage-space window that screenshots would draw (origin clamped), size w x h.
  engine::Rect screenshotWindow(engine::DisplayObject* node, double x, double y, int width, int height) const;
  const engine::TexturePtr& keptScreenshot() const { return _screenshot; }
  std::vector<engine::TexturePtr> renders;

  // ---- building ----
  std::shared_ptr<engine::Clip> createClip(const std::string& name);
  std::shared_ptr<engine::Image> createImage(const std::string& name);
  std::shared_ptr<engine::Sprite> createSprite(const std::string& name);
  std::shared_ptr<engine::Button> createButton(const std::string& name);
  std::shared_ptr<engine::Image> createCommonImg(const std::string& name = "bgGreen");
  std::shared_ptr<engine::Clip> createCommonClip(const std::string& name = "boom");
  std::shared_ptr<engine::Clip> createDialog(const std::string& color = "blue", const std::string& text = "",
                                             double size = 22, bool mirrored = false, double scale = 1);
  std::shared_ptr<engine::Clip> createYanwu(engine::Sprite* container = nullptr, float x = 0, float y = 0,
                                            std::function<void()> onCover = {}, std::function<void()> onEnd = {});
  std::shared_ptr<engine::Image> hitManDie(engine::Sprite* container = nullptr, float x = 0, float y = 0,
                                           bool showPalm = false, std::function<void()> onFallEnd = {},
                                           float moveX = 0, float moveY = 0, bool leftHand = true,
                                           std::function<void()> onHitEnd = {}, float fallLength = 100,
                                           float palmScale = 1, const std::optional<std::string>& picture = {});
  void createYellowBg();
  void createGreenBg();

  // ---- typed bubbles and name tags ----
  // A typed bubble over the node's top-centre (plus the offsets), following it, added to the
  // node's parent; null when the node has no parent.
  std::shared_ptr<DialogBox> quickDialogBox(const NodePtr& node, const std::string& message, float x = 0,
                                            float y = 0, float width = 240, float height = 100, float scaleX = 1,
                                            double seconds = 1);
  // A name tag on the node's head (plus the offsets), kept next to it in depth.
  std::shared_ptr<NameTips> addNameToDisplay(const NodePtr& node, const std::string& name, float x = 0, float y = 0);
  void removeNameTips(const engine::DisplayObject* node);
  void updateNameTipsPoint(const engine::DisplayObject* node, float x, float y);
  std::shared_ptr<NameTips> getNameTips(const engine::DisplayObject* node) const;
  bool digOne = true;  // the first typed bubble of the level has not been shown yet

  // ---- device input ----
  using ShakingFn = std::function<void(double x, double y, double z)>;
  // The first call starts the accelerometer; an empty callback leaves only the hooks.
  void setOnShaking(ShakingFn fn);
  bool accelerometerOn() const { return _acc != 0; }
  // The one accelerometer of the running app, made on first use (create false: none then).
  static engine::Accelerometer* sharedAccelerometer(bool create = true);
  void openVirtualKey(std::function<void(const std::string&)> onBack);
  NodePtr getVirtualKey() const { return _gameKey; }
  NodePtr getMotionPad() const { return _motionPad; }

 protected:
  struct ScriptEntry {
    std::shared_ptr<engine::Clip> clip;
    std::vector<int> frame;  // frame indices, from 0
    std::vector<std::function<void()>> func;
    int ifFrame = -1;
  };
  struct PictureRequest {
    std::weak_ptr<engine::DisplayObject> node;
    bool hasNode = false;
    double x = 0, y = 0;
    int width = -1, height = -1;
  };

  // Lifecycle.
  bool _pause = false;
  std::string _levetTag;
  std::optional<std::string> _overrideLevelTag;
  std::vector<std::string> _assests;
  int _fps = 60;
  bool _isReset = false;
  engine::XmlDoc _soundConfig;
  engine::XmlDoc _tipsConfig;
  std::optional<std::vector<std::string>> _commonSound;
  bool _isLock = false;
  NodePtr curState;

  // Sounds and hints.
  std::map<int, std::shared_ptr<engine::SoundChannel>> _sounds;  // null: a delayed start waits
  int _soundID = 1;
  std::optional<std::string> _tips;

  // Frame pass.
  std::map<const engine::Clip*, ScriptEntry> _scripts;
  std::vector<NodePtr> _frameSprites;
  std::vector<NodePtr> _childIndexs;
  std::vector<NodePtr> _names;
  std::vector<NodePtr> _lights;
  double _lightMath = 0;
  bool _lightBack = false;

  // Outcomes.
  std::string _gameState;
  std::string _gameMessage;
  std::optional<PictureRequest> _pictures;
  engine::TexturePtr _screenshot;

  // Input.
  ShakingFn _shaking;
  engine::Accelerometer::SubscriberId _acc = 0;
  engine::Accelerometer* _accFrom = nullptr;  // the accelerometer _acc belongs to
  double _accX = 0, _accY = 0, _accZ = 0;
  NodePtr _gameKey;
  NodePtr _motionPad;  // the key note or on-screen controls, while the accelerometer listens

  void onAccReading(double x, double y, double z);
  // The node a name tag or bubble follows, or null.
  static NodePtr followedBy(const engine::DisplayObject* label);
  bool alive() const { return !_removed && onStage() && parent(); }

 private:
  void startLoading();
  void waitForLoader(std::function<void()> then);
  void onLoading(double ratio);
  void onSounding(double ratio);
  void initData();
  void gameOverBase(const std::string& message);
  void putUpOutcome(const std::string& message, const char* tag);
  void runFrameScripts();
  void runFrameNodes();
  void sortDepthGroup();
  void keepNameTagsNext();
  void pulseHighlight();
  void releaseFiles();
  void endAccelerometer();
  void endPauseSilence();
  void stopOwnTweens();
  std::shared_ptr<engine::Tween> ownTween(std::shared_ptr<engine::Tween> t);
  engine::TexturePtr drawWindow(const engine::Rect& window);
  std::vector<engine::DisplayObject*> hideLabels();
  std::string nameChange(const std::string& prefix, const std::string& name) const;
  void createBG(const std::string& name);
  std::weak_ptr<LevelRef> weakSelf();

  bool _removed = false;
  bool _started = false;
  int _frameListener = 0;
  int _waitListener = 0;
  std::vector<std::weak_ptr<engine::Tween>> _ownTweens;
};

using LevelRefPtr = std::shared_ptr<LevelRef>;
