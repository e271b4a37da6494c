// The typed speech bubble: types its text one character every few frames with a looping
// typing sound, stays a while (or waits for a tap), then shows its queued messages in turn
// and fades out. It follows a speaker node.
//   auto box = std::make_shared<DialogBox>("你好", 240, 100);
//   box->setHost(DialogHost::of(level));     // the level's frame counter and per-frame list
//   box->followTopOf(hero, 0, -120);
//   box->setSpeed(3).setTime(2);
//   box->pushMessage("第二句", "第三句");
//   hero->parent()->addChild(box);
// Without a host's per-frame list the bubble drives itself from the stage's frames and
// counts its own frames. The typing sound is the other asset "message"; the first bubble
// loads "UISound/message.mp3" when it is not loaded yet, and types silently until it is.
// The bubble's own setWidth/setHeight/setScale/setScaleX/setScaleY apply only when called
// through a DialogBox: the node's setters are not virtual (a "scale" tween still scales it).
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/audio/channel.h"
#include "engine/display/clip.h"
#include "engine/display/text_field.h"
#include "game/FollowRef.h"

// What a bubble needs from the level that shows it; every member may be empty.
struct DialogHost {
  std::function<int()> frameCounter;                    // the level's frames run so far
  std::function<void(const NodePtr&)> addToFrame;       // the level's per-frame list
  std::function<void(const NodePtr&)> removeToFrame;
  std::function<bool()> takeFirstBubble;                // true once: the first bubble of a fresh level

  // A host over a level with gameTimeMath, addToFrame, removeToFrame, digOne and isReset().
  // It does nothing once the level is gone.
  template <class Level>
  static DialogHost of(Level* level);
};

class DialogBox : public FollowRef {
 public:
  explicit DialogBox(std::string message = {}, float width = 240, float height = 100, double seconds = 1,
                     std::string background = "s9_dialog_box");
  ~DialogBox() override;
  const char* className() const override { return "DialogBox"; }

  // Joins the host's per-frame list; the first bubble of a fresh level waits 120 frames hidden.
  void setHost(DialogHost host);

  DialogBox& setSpeed(int frames = 5);  // frames per typed character, at least 1
  DialogBox& setTime(double seconds);   // stay time once typing is done
  double getTime() const { return _timeOutMath; }
  template <class... Messages>
  void pushMessage(Messages&&... messages) {
    (_messages.emplace_back(std::forward<Messages>(messages)), ...);
  }
  const std::deque<std::string>& queued() const { return _messages; }
  const std::string& untyped() const { return _message; }
  // Waits for a tap on the stage instead of the stay time, with the "next" arrow.
  DialogBox& openTouch();
  // Fits the background to the typed text and places the arrow.
  void update();

  // The background takes the size; the text field takes width - 10 and height - 32.
  void setWidth(float w);
  void setHeight(float h);
  // Ignored: a bubble keeps its size.
  void setScale(float) {}
  void setScaleY(float) {}
  // Positive: normal; anything else mirrors the background and moves the text to its left.
  void setScaleX(float v);
  bool mirrored() const { return _mirror; }
  engine::DisplayObject* background() const { return _s9sprite.get(); }
  engine::DisplayObject* nextArrow() const { return _nextMc.get(); }  // "mc_next", after openTouch
  const std::shared_ptr<engine::SoundChannel>& typingSound() const { return _channel; }

  void onInit() override;
  void onRemove() override;
  void onFrame() override;

  std::shared_ptr<engine::TextField> txtField;
  std::function<void()> onOut;
  bool touchNext = false;
  int delay = 0;

 private:
  static void requestTypingSound();
  void startSound();
  void stopSound();
  void listenTaps();
  void onTap(engine::Event& e);
  void typeOne();
  void leaveFrameList();
  void placeParts();
  int frameCount() const;

  int _speed = 3;
  NodePtr _s9sprite;
  double _timeOut = 60;
  double _timeOutMath = 1;
  std::string _message;
  std::deque<std::string> _messages;
  NodePtr _nextMc;
  std::shared_ptr<engine::SoundChannel> _channel;
  DialogHost _host;
  bool _inFrameList = false;
  bool _mirror = false;
  bool _wantsTaps = false;
  bool _done = false;  // taken off the stage: a node is used once
  int _ownFrames = 0;
  std::weak_ptr<engine::DisplayObject> _tapStage;
  int _tapId = 0;
};

template <class Level>
DialogHost DialogHost::of(Level* level) {
  DialogHost h;
  if (!level) return h;
  std::weak_ptr<engine::DisplayObject> alive = level->weak_from_this();
  h.frameCounter = [alive, level] { return alive.lock() ? static_cast<int>(level->gameTimeMath) : 0; };
  h.addToFrame = [alive, level](const NodePtr& n) {
    if (alive.lock()) level->addToFrame(n);
  };
  h.removeToFrame = [alive, level](const NodePtr& n) {
    if (alive.lock()) level->removeToFrame(n);
  };
  h.takeFirstBubble = [alive, level] {
    if (!alive.lock() || !level->digOne || level->isReset()) return false;
    level->digOne = false;
    return true;
  };
  return h;
}
