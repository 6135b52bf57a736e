#pragma once
// The image library's diagnostics: messages at levels 1 (errors) to 4 (chatter) and fatal
// reports. They go to the standard error stream through process-wide hooks and are never
// shown to the user; failures the user sees are reported by the callers from result codes.
//
// No report ends the process: the default fatal handler writes its text and returns, and the
// operation that reported fails with its result code.

#include <cstdarg>

namespace vuvoze {

using ImgMessageHook = void (*)(const char* name, int level, const char* format, va_list args);
using ImgFatalHook = int (*)(const char* name, const char* format, va_list args);

// Passes the message to the hook when one is set and level <= the threshold (1 at start).
void PrintMessage(const char* name, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Passes the report to the fatal hook and returns what it returns; 0 without a hook.
int FatalError(const char* name, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writes "**** " (level 1), " *** " (2), "  ** " (3) or "   * " (others), then "name: " when
// there is a name, the text and ".\n" to the standard error stream.
void DefaultMessageHandler(const char* name, int level, const char* format, va_list args);
// Writes "name: " (when there is a name), the text and ".\n" to the standard error stream;
// returns 0.
int DefaultFatalHandler(const char* name, const char* format, va_list args);

// Installing hooks (null: no output). Each returns the previous value. Set at start-up or in
// tests only; the hooks are not guarded against concurrent change.
ImgMessageHook SetMessageHook(ImgMessageHook hook);
int SetMessageThreshold(int level);
ImgFatalHook SetFatalHook(ImgFatalHook hook);

}  // namespace vuvoze
