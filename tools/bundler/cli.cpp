/*
 * Runs one bundler command: reads the arguments, loads the description, builds the bundle in
 * memory, then writes its files or draws a picture of it. The preview and strip modes go through
 * the same load and build, so they report the same description errors as a normal run. The exit
 * code is 2 for wrong usage, 1 when loading, building or output fails, and 0 for success or help.
 */
#include "tools/bundler/cli.h"

#include <charconv>

#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "tools/bundler/bundle_build.h"
#include "tools/bundler/preview.h"

namespace bundler {
namespace {

constexpr const char* kUsage =
    "usage: bundler [--loose DIR] [--depfile FILE] [--root DIR] [--expect NAME] DESCRIPTION.yaml OUTDIR\n"
    "       bundler [--root DIR] --preview DESCRIPTION.yaml OUT.png\n"
    "       bundler [--root DIR] --strip CLIP LABEL FRAMES DESCRIPTION.yaml OUT.png   (FRAMES: 0,5,10)";

int usage(const std::string& why) {
  engine::logLine("bundler: ", why);
  engine::logLine(kUsage);
  return 2;
}

// Each piece between commas must be consumed whole by from_chars, so "0,5,10" gives three numbers,
// while "", "1,,2", "1, 2" and numbers too large for int are refused. On failure, out may already
// hold the earlier numbers.
bool parseFrames(const std::string& text, std::vector<int>* out) {
  size_t pos = 0;
  // The <= lets an empty last piece be examined, which is how "1," gets refused.
  while (pos <= text.size()) {
    size_t comma = text.find(',', pos);
    if (comma == std::string::npos) comma = text.size();
    int v = 0;
    auto [end, ec] = std::from_chars(text.data() + pos, text.data() + comma, v);
    if (ec != std::errc() || end != text.data() + comma) return false;
    out->push_back(v);
    pos = comma + 1;
  }
  return !out->empty();
}

void report(const Diag& diag) {
  for (auto& e : diag.errors()) engine::logLine(e);
}

}  // namespace

int runCli(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return runCli(args);
}

int runCli(const std::vector<std::string>& args) {
  WriteOptions wo;
  LoadOptions lo;
  std::string expect, stripClip, stripLabel;
  std::vector<int> stripFrames;
  bool preview = false, strip = false;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the option's value and moves i past it, whatever it looks like;
    // false when there is none.
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) return false;
      *out = args[++i];
      return true;
    };
    if (a == "--loose") {
      if (!value(&wo.looseDir)) return usage("--loose needs a folder");
    } else if (a == "--depfile") {
      if (!value(&wo.depfile)) return usage("--depfile needs a file");
    } else if (a == "--root") {
      if (!value(&lo.root)) return usage("--root needs a folder");
    } else if (a == "--expect") {
      if (!value(&expect)) return usage("--expect needs a bundle name");
    } else if (a == "--preview") {
      preview = true;
    } else if (a == "--strip") {
      std::string frames;
      if (!value(&stripClip) || !value(&stripLabel) || !value(&frames)) return usage("--strip needs CLIP LABEL FRAMES");
      if (!parseFrames(frames, &stripFrames)) return usage("bad frame list '" + frames + "' (write 0,5,10)");
      strip = true;
    } else if (a == "--help" || a == "-h") {
      engine::logLine(kUsage);
      return 0;
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" is too short to count as an option and is kept as a positional argument.
      return usage("unknown option " + a);
    } else {
      rest.push_back(a);
    }
  }
  // Counted after the loop, so options may stand before, between or after the two paths.
  if (rest.size() != 2) return usage("expected a description and an output");
  if (preview && strip) return usage("--preview and --strip do not go together");

  Description d;
  Diag diag;
  BuiltBundle built;
  // The build runs only if loading succeeded, and both leave their messages in the same diag.
  if (!loadDescription(rest[0], lo, &d, &diag) || !buildBundle(d, &built, &diag)) {
    report(diag);
    return 1;
  }
  // Compared before anything is written, so a wrong name leaves the output folder untouched.
  if (!expect.empty() && expect != d.bundle) {
    engine::logLine(where(d.bundleLoc), ": the description makes bundle '", d.bundle, "' but the build expects '",
                    expect, "'");
    return 1;
  }
  if (preview || strip) {
    BuiltBundle baked;
    engine::PixelImage picture;
    std::string err;
    // Drawing uses the copy that reloadBaked fills, not built itself; the chain stops at the first
    // failure, whose text is in err.
    bool ok = reloadBaked(built, &baked, &err) &&
              (preview ? renderSheet(baked, &picture, &err)
                       : renderStrip(baked, stripClip, stripLabel, stripFrames, &picture, &err));
    if (!ok) {
      engine::logLine("bundler: ", err);
      return 1;
    }
    if (!engine::savePng(picture, rest[1])) return 1;
    return 0;
  }
  wo.outDir = rest[1];
  if (!writeBundle(built, wo, &diag)) {
    report(diag);
    return 1;
  }
  return 0;
}

}  // namespace bundler
