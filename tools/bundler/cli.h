// The bundler's command line (main.cpp is just runCli):
//   bundler [--loose DIR] [--depfile FILE] [--root DIR] [--expect NAME] DESCRIPTION.yaml OUTDIR
//   bundler --preview DESCRIPTION.yaml OUT.png
//   bundler --strip CLIP LABEL FRAMES DESCRIPTION.yaml OUT.png     (FRAMES like 0,5,10)
// Messages go through engine::logLine; the result is the process exit code (0 on success).
#pragma once
#include <string>
#include <vector>

namespace bundler {

int runCli(int argc, char** argv);
int runCli(const std::vector<std::string>& args);  // args without the program name

}  // namespace bundler
