// LevelRef: numbered sound effects from the level's sound table, and its hint texts.
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "engine/audio/mixer.h"
#include "game/Game.h"
#include "game/LevelRef.h"
#include "log.h"

using namespace engine;

namespace {

// A whole number at the start of the text, as the tables write them ("07", " 3", "-1").
std::optional<long> leadingInteger(const char* text) {
  // Text after the digits is ignored, so "12abc" gives 12, while "abc", an empty text and a null
  // pointer give none.
  if (!text) return std::nullopt;
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  if (!std::isdigit(static_cast<unsigned char>(*text))) return std::nullopt;
  long v = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    v = v * 10 + (*text - '0');
    if (v > 1000000000L) break;  // far beyond any count a table needs
  }
  return negative ? -v : v;
}

// A finite number at the start of the text; none otherwise.
std::optional<double> leadingNumber(const char* text) {
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(text, &end);
  // When strtod reads nothing it leaves end at the start. It also accepts "inf" and "nan", which
  // the finite check turns away; "0.5s" gives 0.5.
  if (end == text || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

// Reads the number after the first slash, so "common/07" gives 7. A text without a slash is no
// shared reference and gives none.
std::optional<int> LevelRef::sharedSoundNumber(const std::string& reference) {
  size_t slash = reference.find('/');
  if (slash == std::string::npos) return std::nullopt;
  std::optional<long> n = leadingInteger(reference.c_str() + slash + 1);
  if (!n || *n < 1 || *n > 1000000) return std::nullopt;
  return static_cast<int>(*n);
}

// Plain names pass unchanged. Shared references count from 1 but their assets from 0, so
// "common/07" becomes "common_sound_6".
std::string LevelRef::soundAssetName(const std::string& sound) {
  if (sound.find('/') == std::string::npos) return sound;
  std::optional<int> n = sharedSoundNumber(sound);
  // An unusable reference names nothing that can be loaded, so it plays nothing.
  return n ? "common_sound_" + std::to_string(*n - 1) : "common_sound_invalid";
}

pugi::xml_node LevelRef::getSoundConfig(int num) const {
  if (!_soundConfig) return {};
  for (auto row : _soundConfig->document_element().children()) {
    if (row.type() != pugi::node_element) continue;
    // Ids are compared as numbers, so a row written "07" answers to 7. The first matching row
    // wins.
    std::optional<long> id = leadingInteger(row.attribute("id").value());
    if (id && *id == num) return row;
  }
  return {};
}

// Returns -1 when the level is not in play or the table has no such row. Otherwise the caller gets
// a fresh id for removeSoundFormID and getSoundChannel, even if the sound turns out not to be
// loaded.
int LevelRef::playEffect(int num, std::function<void()> callback) {
  if (_removed || !onStage() || !parent()) return -1;
  if (!_soundConfig) {
    log("警告：未配置sound.xml文件");
    return -1;
  }
  pugi::xml_node row = getSoundConfig(num);
  if (!row) {
    log("警告：sound.xml未配置id为" + std::to_string(num) + "的音效");
    return -1;
  }
  const int id = ++_soundID;
  const std::string name = soundAssetName(row.attribute("sound").value());
  const int loop = static_cast<int>(std::max(0L, leadingInteger(row.attribute("loop").value()).value_or(0)));
  // The table gives seconds and the mixer call gets whole milliseconds: "1.5" becomes 1500, while
  // a negative or unreadable start becomes 0.
  const int start = static_cast<int>(std::max(0.0, std::trunc(leadingNumber(row.attribute("start").value()).value_or(0) * 1000)));
  const double delay = leadingNumber(row.attribute("delay").value()).value_or(0);

  if (delay == 0) {
    auto ch = playEffectName(name, loop, start, std::move(callback), id);
    if (!ch) return id;
    _sounds[id] = ch;
    // Applied after playEffectName, which has already set the general effect settings on the
    // channel. An effect volume of 0 still wins, so a row cannot break the mute.
    if (pugi::xml_attribute v = row.attribute("volume")) {
      std::optional<double> volume = leadingNumber(v.value());
      if (!volume) log("警告：sound.xml中id为" + std::to_string(num) + "的音量无效", v.value());
      else ch->setVolume(Game::getEffectVolume() == 0 ? 0 : *volume);
    }
    return id;
  }
  // The row's volume is not applied to a delayed start: it plays at the effect volume.
  _sounds[id] = nullptr;
  // The null entry stored above marks a sound still waiting. removeSoundFormID erases it, and the
  // timer then finds no entry and plays nothing.
  setTimeout(delay, [this, id, name, loop, start, callback = std::move(callback)] {
    if (!alive() || !_sounds.count(id)) return;
    auto ch = playEffectName(name, loop, start, callback, id);
    if (ch) _sounds[id] = ch;
    else _sounds.erase(id);
  });
  return id;
}

std::shared_ptr<SoundChannel> LevelRef::playEffectName(const std::string& name, int loop, int start,
                                                       std::function<void()> callback, int soundId) {
  std::shared_ptr<Sound> sound = Game::assets ? Game::assets->others().getSound(name) : nullptr;
  if (!sound) {
    log("音效", name, "没有加载");
    return nullptr;
  }
  auto ch = Mixer::instance().play(sound, start, loop);
  // The end handler is stored on the channel itself, so holding the channel strongly there would
  // keep it alive in a cycle.
  std::weak_ptr<SoundChannel> weakCh = ch;
  ch->onEnd([weak = weakSelf(), weakCh, callback = std::move(callback), soundId] {
    auto channel = weakCh.lock();
    if (channel) Game::cannelMonitorSoundChannel(channel);
    auto self = weak.lock();
    // Monitoring has ended by this point whatever became of the level, but the callback and
    // _sounds are left alone once the level is gone or removed.
    if (!self || self->_removed) return;
    if (callback) callback();
    // Looked up only after the callback, which may itself have changed _sounds. Comparing the
    // channel keeps an entry that now holds something else.
    auto it = self->_sounds.find(soundId);
    if (it != self->_sounds.end() && it->second == channel) self->_sounds.erase(it);
  });
  Game::monitoringSoundChannel(ch);
  Game::applyEffectSoundConfig(ch);
  return ch;
}

// An unknown id does nothing. A waiting sound has no channel to stop, so erasing its entry is what
// cancels it.
void LevelRef::removeSoundFormID(int id) {
  auto it = _sounds.find(id);
  if (it == _sounds.end()) return;
  if (auto ch = it->second) {
    ch->stop();
    Game::cannelMonitorSoundChannel(ch);
  }
  _sounds.erase(it);
}

// Null means either an unknown id or a delayed sound that has not started yet.
std::shared_ptr<SoundChannel> LevelRef::getSoundChannel(int id) const {
  auto it = _sounds.find(id);
  return it == _sounds.end() ? nullptr : it->second;
}

// ---- hints ----------------------------------------------------------------------------------

namespace {
// Ids are compared as text here, unlike in the sound table, so "07" and "7" are different hints. A
// missing table or id gives an empty row.
pugi::xml_node tipRow(const XmlDoc& table, const std::optional<std::string>& id) {
  if (!table || !id) return {};
  for (auto row : table->document_element().children())
    if (row.type() == pugi::node_element && *id == row.attribute("id").value()) return row;
  return {};
}
}  // namespace

// Failures come back as the hint text itself, so callers get something to display instead of an
// error.
std::string LevelRef::tipsString() const {
  if (!_tipsConfig) return "亲，你没有配置tips.xml文件喔";
  if (pugi::xml_node row = tipRow(_tipsConfig, _tips)) return row.attribute("message").value();
  return "这是个无效的提示ID[" + _tips.value_or("null") + "]，我没办法给你提示。";
}

// Only the exact text "true" counts; a missing row or attribute means false.
bool LevelRef::tipsIsRight() const {
  pugi::xml_node row = tipRow(_tipsConfig, _tips);
  return row && std::string(row.attribute("right").value()) == "true";
}
