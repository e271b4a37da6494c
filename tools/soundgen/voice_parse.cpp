/*
 * Turns YAML nodes into voice parts, checking keys and ranges on the way so that bad values stop
 * here with a file position. Readers start from the defaults of the struct they fill and overwrite
 * what the node gives. Rejection works by exception: rd.fail throws, which is why values are used
 * right after a failed check without a return. readVoice drives the others and changes only the
 * sections present in its map.
 */
#include "tools/soundgen/voice_parse.h"

namespace soundgen {
namespace {

// The lower end is open: a frequency of 0 is refused, 40000 is accepted.
const Range kFreq = Range::above(0, 40000);
const Range kGain = Range::closed(0, 100);
const Range kSeconds = Range::closed(0, kMaxSeconds);

// Accepts a bare wave name as shorthand for a map; the remaining fields then keep their Osc
// defaults.
Osc readOsc(const Reader& rd, const YAML::Node& n) {
  Osc o;
  if (n.IsScalar()) {
    auto w = waveFromName(n.Scalar());
    if (!w) rd.fail(n, "unknown oscillator '" + n.Scalar() + "' (" + waveNameList() + ")");
    o.wave = *w;
    return o;
  }
  rd.allowKeys(n, {"wave", "freq", "ratio", "pitch", "detune", "pulse", "gain", "phase", "vibrato", "ring", "brightness"},
               "osc");
  if (const YAML::Node w = n["wave"]) {
    std::string name = rd.text(w, "wave");
    auto wave = waveFromName(name);
    if (!wave) rd.fail(w, "unknown oscillator '" + name + "' (" + waveNameList() + ")");
    o.wave = *wave;
  }
  // Set only when written, so an oscillator without freq keeps the Osc default for it. Note names
  // are accepted here as well as Hz.
  if (const YAML::Node f = n["freq"]) o.freq = rd.param(f, "freq", kFreq, Curve::Exp, true);
  o.ratio = rd.number(n, "ratio", 1.0, Range::above(0, 64));
  o.pitch = rd.param(n, "pitch", 0.0, Range::closed(-96, 96), Curve::Linear);
  o.detune = rd.number(n, "detune", 0.0, Range::closed(-2400, 2400));
  o.pulse = rd.param(n, "pulse", 0.5, Range::closed(0.01, 0.99), Curve::Linear);
  o.gain = rd.param(n, "gain", 1.0, kGain, Curve::Linear);
  o.phase = rd.number(n, "phase", 0.0, Range::closed(0, 1));
  // A vibrato map that gives only a rate gets depth 0, so it needs a depth to be heard.
  if (const YAML::Node v = n["vibrato"]) {
    rd.allowKeys(v, {"rate", "depth"}, "vibrato");
    o.vibrato.rate = rd.param(v, "rate", 5.0, Range::closed(0, 100), Curve::Linear);
    o.vibrato.depth = rd.param(v, "depth", 0.0, Range::closed(0, 2400), Curve::Linear);
  }
  // Read whatever the wave is; setting them for another wave is not an error.
  o.pluck.ring = rd.number(n, "ring", 1.0, Range::above(0, 60));
  o.pluck.brightness = rd.number(n, "brightness", 0.5, Range::closed(0, 1));
  return o;
}

// Takes three forms: a plain list of [time, value] points, a map with points and an optional
// curve, or a map of attack, decay, sustain and release. Mixing the last two is refused instead of
// letting one silently win.
Envelope readEnv(const Reader& rd, const YAML::Node& n) {
  const Range level = Range::closed(0, 10);
  if (n.IsSequence()) return Envelope::points(rd.param(n, "env", level, Curve::Linear));
  rd.allowKeys(n, {"attack", "decay", "sustain", "release", "points", "curve"}, "env");
  if (n["points"]) {
    if (n["attack"] || n["decay"] || n["sustain"] || n["release"])
      rd.fail(n, "an env has either points or attack/decay/sustain/release, not both");
    // The whole map is passed on, not just its points, so that rd.param can read the curve next to
    // them.
    return Envelope::points(rd.param(n, "env", level, Curve::Linear));
  }
  if (n["curve"]) rd.fail(n["curve"], "'curve' belongs to an env with points");
  Adsr a;
  a.attack = rd.number(n, "attack", a.attack, kSeconds);
  a.decay = rd.number(n, "decay", a.decay, kSeconds);
  // The default for sustain depends on decay: {decay: 0.3} alone falls to silence like a struck
  // sound, while an env without decay keeps the usual Adsr sustain.
  a.sustain = rd.number(n, "sustain", n["decay"] ? 0.0 : a.sustain, Range::closed(0, 1));
  a.release = rd.number(n, "release", a.release, kSeconds);
  return Envelope::adsr(a);
}

// The short form is positional, so [800, 5] sets freq and q and leaves gain at its default. In
// both forms only freq may be a sweep; q and gain are single numbers.
FormantBand readBand(const Reader& rd, const YAML::Node& n) {
  FormantBand b;
  if (n.IsSequence()) {
    if (n.size() < 1 || n.size() > 3) rd.fail(n, "a formant band is [freq, q, gain]");
    b.freq = rd.param(n[0], "freq", kFreq, Curve::Exp);
    if (n.size() > 1) b.q = rd.number(n[1], "q", Range::above(0, 100));
    if (n.size() > 2) b.gain = rd.number(n[2], "gain", kGain);
    return b;
  }
  rd.allowKeys(n, {"freq", "q", "gain"}, "formant band");
  if (!n["freq"]) rd.fail(n, "a formant band needs 'freq'");
  b.freq = rd.param(n["freq"], "freq", kFreq, Curve::Exp);
  b.q = rd.number(n, "q", b.q, Range::above(0, 100));
  b.gain = rd.number(n, "gain", b.gain, kGain);
  return b;
}

// The type is read first because it decides which other keys are required or refused.
Filter readFilter(const Reader& rd, const YAML::Node& n) {
  rd.allowKeys(n, {"type", "cutoff", "q", "poles", "bands"}, "filter");
  Filter f;
  if (!n["type"]) rd.fail(n, std::string("a filter needs 'type' (") + filterNameList() + ")");
  std::string name = rd.text(n["type"], "type");
  auto type = filterFromName(name);
  if (!type) rd.fail(n["type"], "unknown filter '" + name + "' (" + filterNameList() + ")");
  f.type = *type;
  if (f.type == FilterType::Formant) {
    if (!n["bands"]) rd.fail(n, "a formant filter needs 'bands'");
    rd.requireList(n["bands"], "bands");
    for (const auto& b : n["bands"]) f.bands.push_back(readBand(rd, b));
    // Checked after the loop because requireList accepts an empty list.
    if (f.bands.empty()) rd.fail(n["bands"], "a formant filter needs at least one band");
    return f;
  }
  if (n["bands"]) rd.fail(n["bands"], "'bands' belongs to a formant filter");
  if (!n["cutoff"]) rd.fail(n, "a " + name + " filter needs 'cutoff'");
  f.cutoff = rd.param(n["cutoff"], "cutoff", kFreq, Curve::Exp, true);
  f.q = rd.param(n, "q", 0.7071, Range::above(0, 100), Curve::Linear);
  f.poles = rd.integer(n, "poles", 2, 1, 2);
  // Poles can be 1 only if the key was written, as the default is 2, so the node used for the
  // error position exists.
  if (f.poles == 1 && f.type != FilterType::Lowpass && f.type != FilterType::Highpass)
    rd.fail(n["poles"], "one-pole filters are lowpass or highpass only");
  return f;
}

}  // namespace

// Keep this list in step with readVoice: a section missing here would be refused by callers that
// build their allowed keys from it, and one listed only here would be accepted and ignored.
std::vector<std::string_view> voiceKeys() {
  return {"osc", "env", "tremolo", "filter", "distort", "crush", "echo"};
}

// Accepts one filter map or a list. List order is kept, and it is the order in which the filters
// are applied.
std::vector<Filter> readFilters(const Reader& rd, const YAML::Node& n) {
  std::vector<Filter> out;
  if (n.IsSequence()) {
    for (const auto& f : n) out.push_back(readFilter(rd, f));
  } else {
    out.push_back(readFilter(rd, n));
  }
  return out;
}

// Feedback stops at 0.98 so that each repeat is quieter than the last, and a delay of 0 is
// refused.
Echo readEcho(const Reader& rd, const YAML::Node& n) {
  rd.allowKeys(n, {"delay", "feedback", "mix", "damp"}, "echo");
  Echo e;
  e.delay = rd.number(n, "delay", e.delay, Range::above(0, 10));
  e.feedback = rd.number(n, "feedback", e.feedback, Range::closed(0, 0.98));
  e.mix = rd.number(n, "mix", e.mix, Range::closed(0, 10));
  e.damp = rd.number(n, "damp", e.damp, Range::closed(0, 0.99));
  return e;
}

Reverb readReverb(const Reader& rd, const YAML::Node& n) {
  rd.allowKeys(n, {"room", "damp", "mix"}, "reverb");
  Reverb r;
  r.room = rd.number(n, "room", r.room, Range::closed(0, 1));
  r.damp = rd.number(n, "damp", r.damp, Range::closed(0, 1));
  r.mix = rd.number(n, "mix", r.mix, Range::closed(0, 10));
  return r;
}

// Lays the map over an existing voice: an absent section leaves that part of v as it was, so a
// caller can fill v beforehand. A key written with no value counts as present and fails, so it
// cannot be used to switch an effect off. The voice gain is not read here.
void readVoice(const Reader& rd, const YAML::Node& map, Voice& v) {
  if (const YAML::Node o = map["osc"]) {
    // A new osc section replaces the earlier oscillators instead of adding to them.
    v.oscs.clear();
    if (o.IsSequence()) {
      for (const auto& one : o) v.oscs.push_back(readOsc(rd, one));
      if (v.oscs.empty()) rd.fail(o, "'osc' needs at least one oscillator");
    } else {
      v.oscs.push_back(readOsc(rd, o));
    }
  }
  if (const YAML::Node e = map["env"]) v.env = readEnv(rd, e);
  if (const YAML::Node t = map["tremolo"]) {
    rd.allowKeys(t, {"rate", "depth"}, "tremolo");
    // These defaults apply once a tremolo section exists: an empty map gives 6 Hz at half depth,
    // although a voice without the section has none.
    v.tremolo.rate = rd.param(t, "rate", 6.0, Range::closed(0, 100), Curve::Linear);
    v.tremolo.depth = rd.param(t, "depth", 0.5, Range::closed(0, 1), Curve::Linear);
  }
  if (const YAML::Node f = map["filter"]) v.filters = readFilters(rd, f);
  if (const YAML::Node d = map["distort"]) {
    rd.allowKeys(d, {"type", "drive", "mix"}, "distort");
    // Starts from the defaults and not from the voice's present distortion, so a section giving
    // only drive also resets type and mix. Crush and echo behave the same way.
    Distortion s;
    if (const YAML::Node t = d["type"]) {
      std::string name = rd.text(t, "type");
      auto kind = distortFromName(name);
      if (!kind) rd.fail(t, "unknown distortion '" + name + "' (soft, hard, fold)");
      s.kind = *kind;
    }
    s.drive = rd.number(d, "drive", s.drive, Range::above(0, 1000));
    s.mix = rd.number(d, "mix", s.mix, Range::closed(0, 1));
    v.distort = s;
  }
  if (const YAML::Node c = map["crush"]) {
    rd.allowKeys(c, {"bits", "rate", "mix"}, "crush");
    Crush s;
    s.bits = rd.integer(c, "bits", s.bits, 1, 16);
    s.rate = rd.number(c, "rate", s.rate, Range::closed(0, 192000));
    s.mix = rd.number(c, "mix", s.mix, Range::closed(0, 1));
    v.crush = s;
  }
  if (const YAML::Node e = map["echo"]) v.echo = readEcho(rd, e);
}

}  // namespace soundgen
