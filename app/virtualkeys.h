#pragma once
// The Windows key codes the handlers take (KeyCode, KeyAscii), by name.

namespace VirtualKey {
inline constexpr int Return = 13;
inline constexpr int Space = 32;
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int R = 82;
} // namespace VirtualKey
