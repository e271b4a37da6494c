// One renderer under test: draws the scene for a number of frames and reports what it cost.
#pragma once
#include <string>
#include <vector>

#include "scene.h"

namespace bench {

struct RunResult {
  bool ok = false;
  double cpuMs = 0;   // main-thread CPU time per frame: update + submission + flush
  double wallMs = 0;  // wall time of the same section
  double frameMs = 0; // wall time of the whole frame: the section above plus the wait for the GPU
  int drawCalls = 0;  // per frame, where the renderer tells
  std::string name;
};

// Submission is timed from update to the flush that hands the frame to GL; the whole frame
// also takes in the wait for the GPU (a one-pixel read-back), which is where fill shows.
RunResult runEngine(std::vector<Sprite> sprites, int frames);
RunResult runSdl(std::vector<Sprite> sprites, int frames);

}  // namespace bench
