#pragma once
// The planted pair's inline half: a tool's code, constexpr (so inline) in a header.
namespace planted {
constexpr int AccidentalCode(int toolId) { return toolId == 3 ? 7 : 0; }
// Inline here and nowhere else: no twin.
inline int ToolCount() { return 4; }
}  // namespace planted
