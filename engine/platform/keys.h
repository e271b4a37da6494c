// Key codes delivered to the game (the codes its scripts test for).
#pragma once

namespace engine::keys {
inline constexpr int kLeft = 37;
inline constexpr int kUp = 38;
inline constexpr int kRight = 39;
inline constexpr int kDown = 40;
inline constexpr int kBack = 16777238;  // the device's back key; Escape on desktop
inline constexpr int kEnter = 13;
inline constexpr int kSpace = 32;
inline constexpr int kBackspace = 8;
// Letters arrive as their upper-case ASCII code ('A' = 65), digits as '0'..'9'.
}  // namespace engine::keys
