// Places a comic bubble (LevelRef::createDialog) so that the tip of its tail touches a point,
// usually a speaker's mouth: the tail points down right, or down left when the box is mirrored.
//   auto b = createDialog("blue", "你好");
//   scene->addChild(b);
//   pointDialogAt(*b, mouthOf(*wss, *scene));
#pragma once
#include "engine/core/math.h"
#include "engine/display/sprite.h"

// The tail's tip in the bubble's own coordinates; (0, 0) when it has no box.
engine::Point dialogTailTip(engine::Sprite& bubble);
// Moves the bubble (already in its parent) so that its tail's tip lands on `tip`, given in the
// bubble's parent's coordinates.
void pointDialogAt(engine::Sprite& bubble, engine::Point tip);
// Where a speaker's mouth is, near the top of its bounds in `space`, on the side the tail
// comes from: its left for a plain bubble (which sits up left), its right for a mirrored one.
engine::Point mouthOf(engine::DisplayObject& speaker, engine::DisplayObject& space, bool mirrored = false);
