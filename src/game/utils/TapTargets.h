// Whether the node under the pointer takes a tap, for the desktop's hand cursor: buttons,
// text boxes, level select cells, the direction keys and the motion controls, and in a level
// its named scene objects (the level's scripts tell their touch targets by instance name;
// unnamed parts answer by their parent's name, as the scripts read them). Backgrounds,
// curtains and dim layers do not.
#pragma once
#include "engine/display/display_object.h"

bool takesTap(const engine::DisplayObject* hit);
