/*
 * Turns YAML text into a checked Recipe, or into one logged error message. loadRecipe reads a file
 * and passes its text to parseRecipe, which builds a node tree and hands it to a RecipeParser. The
 * parser walks the tree through a Reader, filling recipe_ as it goes; a bad setting ends the walk
 * with a ParseFailure that parseRecipe turns into the result's error. Instruments and patterns are
 * read before tracks, because tracks refer to them by name and store their indexes. The limits on
 * voices and total length are checked last, on the finished recipe.
 */
#include "tools/soundgen/recipe_parse.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/log.h"
#include "tools/soundgen/drums.h"
#include "tools/soundgen/mp3.h"
#include "tools/soundgen/render.h"
#include "tools/soundgen/voice_parse.h"

namespace soundgen {
namespace {

const Range kSeconds = Range::closed(0, kMaxSeconds);

std::vector<std::string_view> join(std::vector<std::string_view> a, std::initializer_list<std::string_view> b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string num(double v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

std::string names(const std::map<std::string, int>& m) {
  std::string out;
  for (const auto& [k, v] : m) out += (out.empty() ? "" : ", ") + k;
  return out.empty() ? "none" : out;
}

// The token starting at `at`, for pointing an error at it.
std::string_view tokenAt(std::string_view text, std::size_t at) {
  if (at >= text.size()) return {};
  std::size_t end = text.find_first_of(" \t\r\n,|+", at);
  // When the offset is on a separator, that one character becomes the token, so the result is not
  // empty: in "C4,,E4" offset 3 gives ",".
  if (end == at) end = at + 1;
  return text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
}

// Holds the state of one parse. Use an object for a single run(), which moves the recipe out at
// the end. The checks rely on rd_.fail not returning, as the lines after them use the value just
// tested.
class RecipeParser {
 public:
  RecipeParser(std::string_view text, std::string file) : rd_(text, file) { recipe_.file = std::move(file); }

  Recipe run(const YAML::Node& root) {
    if (!root.IsMap()) rd_.fail(root, "a recipe must be a map of settings");
    rd_.allowKeys(root,
                  {"title", "rate", "channels", "bitrate", "length", "peak", "normalise", "fade", "loop", "seed",
                   "layers", "tempo", "time", "instruments", "patterns", "tracks", "master"},
                  "recipe");
    Recipe& r = recipe_;
    r.rate = rd_.integer(root, "rate", 44100, 8000, 48000);
    if (!mp3RateSupported(r.rate)) rd_.fail(root["rate"], std::string("'rate' must be one of ") + mp3RateList());
    // Needed early because it picks the defaults: stereo at 128 with tracks, mono at 96 without.
    // The bitrate default follows the channel count actually chosen, so music set to mono gets 96.
    const bool music = static_cast<bool>(root["tracks"]);
    r.channels = rd_.integer(root, "channels", music ? 2 : 1, 1, 2);
    r.bitrate = rd_.integer(root, "bitrate", r.channels == 2 ? 128 : 96, 8, 320);
    // The check depends on the rate and channels read above, so it has to follow them. The default
    // is checked too; with no 'bitrate' node to point at, the error falls on the root.
    if (!mp3BitrateSupported(r.rate, r.channels, r.bitrate)) {
      const YAML::Node at = root["bitrate"] ? root["bitrate"] : root;
      const int least = mp3MinBitrate(r.rate, r.channels);
      if (r.bitrate < least)
        rd_.fail(at, "'bitrate' " + std::to_string(r.bitrate) + " is too low at " + std::to_string(r.rate) + " Hz " +
                         (r.channels == 1 ? "mono" : "stereo") + " to keep playback gapless; use at least " +
                         std::to_string(least));
      rd_.fail(at, "'bitrate' at " + std::to_string(r.rate) + " Hz must be one of " + mp3BitrateList(r.rate));
    }
    if (root["length"]) r.length = rd_.number(root, "length", 0.0, Range::above(0, kMaxSeconds));
    r.peakDb = rd_.number(root, "peak", r.peakDb, Range::closed(-60, 0));
    r.normalise = rd_.boolean(root, "normalise", true);
    r.fade = rd_.number(root, "fade", r.fade, Range::closed(0, 10));
    r.loop = rd_.boolean(root, "loop", false);
    // Read as an int, hence the limit of 2147483647; with 0 as the minimum the cast cannot wrap a
    // negative.
    r.seed = static_cast<std::uint64_t>(rd_.integer(root, "seed", 1, 0, 2147483647));
    if (const YAML::Node t = root["title"]) rd_.text(t, "title");

    readMusic(root);
    if (const YAML::Node layers = root["layers"]) {
      rd_.requireList(layers, "layers");
      for (const auto& l : layers) r.layers.push_back(readLayer(l));
    }
    if (r.layers.empty() && r.music.tracks.empty()) rd_.fail(root, "a recipe needs 'layers' or 'tracks'");
    if (const YAML::Node m = root["master"]) readMaster(m);

    // With tracks the song's length can serve as the loop length; layers alone give no point to
    // wrap at.
    if (r.loop && !r.length && r.music.tracks.empty()) rd_.fail(root, "a loop without tracks needs 'length'");
    // Count first: working out the length schedules every note.
    if (const std::size_t voices = voiceCount(r); voices > kMaxVoices)
      rd_.fail(root, "too many notes and layers (" + std::to_string(voices) + ", the limit is " +
                         std::to_string(kMaxVoices) + ")");
    const double planned = plannedSeconds(r);
    if (planned > kMaxSeconds)
      rd_.fail(root, "the sound would last " + num(planned) + " s; the limit is " +
                         std::to_string(static_cast<int>(kMaxSeconds)) + " s");
    if (planned <= 0.0) rd_.fail(root, "the sound has no length");
    // A member is not moved implicitly on return, so without std::move the whole recipe would be
    // copied.
    return std::move(recipe_);
  }

 private:
  Layer readLayer(const YAML::Node& n) {
    rd_.allowKeys(n, join(voiceKeys(), {"start", "length", "gain", "pan", "note", "repeat"}), "layer");
    Layer l;
    if (!n["osc"]) rd_.fail(n, "a layer needs 'osc'");
    readVoice(rd_, n, l.voice);
    l.start = rd_.number(n, "start", 0.0, kSeconds);
    if (n["length"]) l.length = rd_.number(n, "length", 0.0, Range::above(0, kMaxSeconds));
    l.gain = rd_.number(n, "gain", 1.0, Range::closed(0, 100));
    l.pan = rd_.number(n, "pan", 0.0, Range::closed(-1, 1));
    if (const YAML::Node note = n["note"]) l.noteFreq = rd_.frequency(note, "note", Range::above(0, 40000));
    if (const YAML::Node rep = n["repeat"]) {
      rd_.allowKeys(rep, {"count", "every", "gain", "pitch", "jitter"}, "repeat");
      Repeat& r = l.repeat;
      r.count = rd_.integer(rep, "count", 1, 1, 1000);
      r.every = rd_.number(rep, "every", 0.0, kSeconds);
      r.gain = rd_.number(rep, "gain", 1.0, Range::closed(0, 10));
      r.pitch = rd_.number(rep, "pitch", 0.0, Range::closed(-48, 48));
      if (const YAML::Node j = rep["jitter"]) {
        rd_.allowKeys(j, {"time", "pitch", "gain"}, "jitter");
        r.jitterTime = rd_.number(j, "time", 0.0, Range::closed(0, 10));
        r.jitterPitch = rd_.number(j, "pitch", 0.0, Range::closed(0, 48));
        r.jitterGain = rd_.number(j, "gain", 0.0, Range::closed(0, 1));
      }
    }
    return l;
  }

  void readMaster(const YAML::Node& n) {
    rd_.allowKeys(n, {"filter", "echo", "reverb"}, "master");
    if (const YAML::Node f = n["filter"]) recipe_.master.filters = readFilters(rd_, f);
    if (const YAML::Node e = n["echo"]) recipe_.master.echo = readEcho(rd_, e);
    if (const YAML::Node r = n["reverb"]) recipe_.master.reverb = readReverb(rd_, r);
  }

  void readMusic(const YAML::Node& root) {
    Music& m = recipe_.music;
    // One music key makes this a music recipe, so a lone 'tempo' is an error about the missing
    // sections. With none of them the music stays empty, and run() then insists on layers.
    const bool any = root["tempo"] || root["time"] || root["instruments"] || root["patterns"] || root["tracks"];
    if (!any) return;
    for (const char* key : {"instruments", "patterns", "tracks"})
      if (!root[key]) rd_.fail(root, std::string("music needs 'instruments', 'patterns' and 'tracks'; '") + key + "' is missing");
    m.tempo = rd_.number(root, "tempo", 120.0, Range::closed(20, 400));
    // The time signature must come before the patterns: readPattern uses barBeats() to turn 'bars'
    // into beats.
    if (const YAML::Node t = root["time"]) readTimeSignature(t);

    const YAML::Node insts = root["instruments"];
    rd_.requireMap(insts, "instruments");
    for (auto it = insts.begin(); it != insts.end(); ++it) {
      std::string name = rd_.text(it->first, "instrument name");
      if (instruments_.count(name)) rd_.fail(it->first, "instrument '" + name + "' is defined twice");
      // The index is taken before push_back, so it is the slot the instrument is about to fill:
      // the first gets 0, the second 1. Tracks keep this number instead of the name.
      instruments_[name] = static_cast<int>(m.instruments.size());
      m.instruments.push_back(readInstrument(name, it->second));
    }
    const YAML::Node pats = root["patterns"];
    rd_.requireMap(pats, "patterns");
    for (auto it = pats.begin(); it != pats.end(); ++it) {
      std::string name = rd_.text(it->first, "pattern name");
      if (patterns_.count(name)) rd_.fail(it->first, "pattern '" + name + "' is defined twice");
      patterns_[name] = static_cast<int>(m.patterns.size());
      m.patterns.push_back(readPattern(name, it->second));
    }
    const YAML::Node tracks = root["tracks"];
    rd_.requireList(tracks, "tracks");
    for (const auto& t : tracks) m.tracks.push_back(readTrack(t));
    if (m.tracks.empty()) rd_.fail(tracks, "'tracks' is empty");
  }

  void readTimeSignature(const YAML::Node& t) {
    std::string sig = rd_.text(t, "time");
    int num = 0, den = 0;
    char slash = 0, extra = 0;
    std::istringstream in(sig);
    // Reading extra must fail: it catches trailing text such as 4/4x, while trailing blanks pass
    // because >> skips them. The denominator has to be a power of two up to 16.
    if (!(in >> num >> slash >> den) || slash != '/' || (in >> extra) || num < 1 || num > 32 ||
        (den != 1 && den != 2 && den != 4 && den != 8 && den != 16))
      rd_.fail(t, "'time' must look like 4/4, 3/4 or 6/8, got '" + sig + "'");
    recipe_.music.beatsPerBar = num;
    recipe_.music.beatUnit = den;
  }

  // Starts from a drum preset or a default voice and lets readVoice apply the instrument's own
  // keys on top, so a drum can be adjusted. Without a drum, 'osc' is required.
  Instrument readInstrument(const std::string& name, const YAML::Node& n) {
    rd_.allowKeys(n, join(voiceKeys(), {"drum", "tune", "decay", "gain", "gate", "note", "oneshot"}), "instrument");
    Instrument inst;
    inst.name = name;
    if (const YAML::Node d = n["drum"]) {
      std::string kind = rd_.text(d, "drum");
      auto v = drumVoice(kind, rd_.number(n, "tune", 0.0, Range::closed(-48, 48)),
                         rd_.number(n, "decay", 1.0, Range::above(0, 10)));
      if (!v) rd_.fail(d, "unknown drum '" + kind + "' (" + drumNameList() + ")");
      inst.voice = *v;
      // Drums default to one-shot; an explicit 'oneshot' below can still turn that off.
      inst.oneShot = true;
    } else {
      if (n["tune"] || n["decay"]) rd_.fail(n["tune"] ? n["tune"] : n["decay"], "'tune' and 'decay' belong to a drum");
      if (!n["osc"]) rd_.fail(n, "instrument '" + name + "' needs 'osc' or 'drum'");
    }
    readVoice(rd_, n, inst.voice);
    // The default is the gain the voice already has, so a drum preset's level is not reset when
    // 'gain' is absent.
    inst.voice.gain = rd_.number(n, "gain", inst.voice.gain, Range::closed(0, 100));
    inst.gate = rd_.number(n, "gate", 1.0, Range::above(0, 16));
    inst.oneShot = rd_.boolean(n, "oneshot", inst.oneShot);
    if (const YAML::Node note = n["note"]) {
      std::string s = rd_.text(note, "note");
      auto num = noteNumber(s);
      if (!num) rd_.fail(note, "bad note name '" + s + "' (like C4, F#3, Bb5)");
      inst.note = *num;
    }
    return inst;
  }

  // A pattern is either a bare string, read as notes, or a map holding 'notes' or 'grid'. The text
  // goes to parseNotes or parseGrid, whose events and length are taken over; 'bars' can then
  // lengthen the pattern but not shorten it.
  Pattern readPattern(const std::string& name, const YAML::Node& n) {
    Pattern p;
    p.name = name;
    std::optional<double> bars;
    if (!n.IsScalar()) {
      rd_.allowKeys(n, {"notes", "grid", "step", "bars"}, "pattern");
      // Equal truth values mean both keys or neither, so this one test rejects both cases.
      if (static_cast<bool>(n["notes"]) == static_cast<bool>(n["grid"]))
        rd_.fail(n, "pattern '" + name + "' needs either 'notes' or 'grid'");
      if (n["step"] && !n["grid"]) rd_.fail(n["step"], "'step' belongs to a grid pattern");
      if (n["bars"]) bars = rd_.number(n, "bars", 1.0, Range::above(0, 1000));
    }
    // Copy-constructed, never assigned: assigning a YAML::Node writes into the document.
    const YAML::Node textNode = n.IsScalar() ? n : n["notes"] ? n["notes"] : n["grid"];
    const std::string text = rd_.text(textNode, n.IsScalar() || n["notes"] ? "notes" : "grid");
    const NotesResult parsed = n.IsScalar() || n["notes"] ? parseNotes(text)
                                                          : parseGrid(text, rd_.integer(n, "step", 16, 1, 96));
    if (!parsed.ok()) rd_.failInText(textNode, tokenAt(text, parsed.errorAt), "pattern '" + name + "': " + parsed.error);
    p.events = parsed.events;
    p.beats = parsed.beats;
    if (bars) {
      const double want = *bars * recipe_.music.barBeats();
      // The 1e-9 allows for rounding, as triplet lengths like 1/3 beat need not add up exactly. In
      // 4/4, two bars hold 8 beats: a 6-beat pattern grows to 8, a 9-beat one is refused.
      if (p.beats > want + 1e-9)
        rd_.fail(n["bars"], "pattern '" + name + "' is " + num(p.beats) + " beats long but " +
                                num(*bars) + " bars hold " + num(want));
      p.beats = want;  // shorter patterns end with a rest
    }
    if (p.beats <= 0.0) rd_.fail(n, "pattern '" + name + "' is empty");
    return p;
  }

  // Reads one word of a song: a pattern name with an optional repeat, so a*3 gives the index of a
  // and repeat 3. textNode is only used to place errors.
  SongStep readStep(const YAML::Node& textNode, std::string_view word) {
    SongStep s;
    std::string_view name = word;
    if (auto star = word.find('*'); star != std::string_view::npos) {
      name = word.substr(0, star);
      std::string count(word.substr(star + 1));
      char* end = nullptr;
      long v = std::strtol(count.c_str(), &end, 10);
      // *end catches text after the digits, as in a*2x, and the 1000 limit also covers numbers too
      // large for long, which strtol returns as its largest value. An empty count is tested
      // separately because strtol stops on the terminator there too.
      if (count.empty() || *end != '\0' || v < 1 || v > 1000)
        rd_.failInText(textNode, word, "bad repeat in '" + std::string(word) + "' (like a*2)");
      s.repeat = static_cast<int>(v);
    }
    auto it = patterns_.find(std::string(name));
    if (it == patterns_.end())
      rd_.failInText(textNode, word, "unknown pattern '" + std::string(name) + "' (defined: " + names(patterns_) + ")");
    s.pattern = it->second;
    return s;
  }

  // Resolves the instrument name to its index, then builds a flat list of song steps from either
  // form of 'song': one string of words, or a list whose items are words or maps. The track's
  // 'repeat' is written out into that list.
  Track readTrack(const YAML::Node& n) {
    rd_.allowKeys(n, {"name", "instrument", "gain", "pan", "transpose", "song", "repeat"}, "track");
    Track t;
    if (!n["instrument"]) rd_.fail(n, "a track needs 'instrument'");
    std::string inst = rd_.text(n["instrument"], "instrument");
    auto found = instruments_.find(inst);
    if (found == instruments_.end())
      rd_.fail(n["instrument"], "unknown instrument '" + inst + "' (defined: " + names(instruments_) + ")");
    t.instrument = found->second;
    t.name = n["name"] ? rd_.text(n["name"], "name") : inst;
    t.gain = rd_.number(n, "gain", 1.0, Range::closed(0, 100));
    t.pan = rd_.number(n, "pan", 0.0, Range::closed(-1, 1));
    t.transpose = rd_.integer(n, "transpose", 0, -48, 48);
    if (!n["song"]) rd_.fail(n, "a track needs 'song', the list of patterns it plays");
    const YAML::Node song = n["song"];
    if (song.IsScalar()) {
      // Splitting at whitespace lets a song run over several lines: "a a b*2" gives three steps.
      std::istringstream words(song.Scalar());
      std::string w;
      while (words >> w) t.song.push_back(readStep(song, w));
    } else {
      rd_.requireList(song, "song");
      for (const auto& e : song) {
        if (e.IsScalar()) {
          t.song.push_back(readStep(e, e.Scalar()));
          continue;
        }
        rd_.allowKeys(e, {"pattern", "repeat", "transpose"}, "song step");
        if (!e["pattern"]) rd_.fail(e, "a song step needs 'pattern'");
        SongStep s = readStep(e["pattern"], rd_.text(e["pattern"], "pattern"));
        s.repeat = rd_.integer(e, "repeat", 1, 1, 1000);
        s.transpose = rd_.integer(e, "transpose", 0, -48, 48);
        t.song.push_back(s);
      }
    }
    if (t.song.empty()) rd_.fail(song, "the song of track '" + t.name + "' is empty");
    const int repeat = rd_.integer(n, "repeat", 1, 1, 1000);
    // A separate copy is needed because a vector must not insert a range of its own elements. The
    // loop starts at 1 since the first pass is already there: two steps with repeat 3 end as six.
    const std::vector<SongStep> once = t.song;
    for (int i = 1; i < repeat; ++i) t.song.insert(t.song.end(), once.begin(), once.end());
    return t;
  }

  Reader rd_;
  Recipe recipe_;
  std::map<std::string, int> instruments_, patterns_;
};

RecipeResult failed(std::string message) {
  engine::logLine(message);
  return {std::nullopt, std::move(message)};
}

}  // namespace

RecipeResult parseRecipe(std::string_view text, std::string_view file) {
  const std::string name(file);
  // YAML::Exception derives from std::exception, so it must be caught before the general handler
  // or its position in the text would be lost.
  try {
    const YAML::Node root = YAML::Load(std::string(text));
    RecipeParser parser(text, name);
    return {parser.run(root), {}};
  } catch (const ParseFailure& f) {
    return failed(f.message);
  } catch (const YAML::Exception& e) {
    // Syntax errors carry their own position.
    Reader rd(text, name);
    return failed(rd.location(e.mark) + ": " + e.msg);
  } catch (const std::exception& e) {
    return failed(name + ": " + e.what());
  }
}

RecipeResult loadRecipe(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return failed(path + ": cannot open the recipe");
  std::ostringstream all;
  // An empty file yields empty text, which YAML loads as null, and run() then reports that a
  // recipe must be a map.
  all << in.rdbuf();
  if (in.bad()) return failed(path + ": cannot read the recipe");
  return parseRecipe(all.str(), path);
}

}  // namespace soundgen
