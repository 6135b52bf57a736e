/*
 * Carries printf-style diagnostics from the image code to two replaceable hooks, one for levelled
 * messages and one for fatal reports. A report captures its variable arguments, hands them to the
 * installed hook as a va_list and ends the list afterwards; ordinary messages must first pass a
 * shared threshold. The default handlers format straight to standard error. Hooks and threshold
 * are process-wide, and each setter returns the previous value so that a caller can restore it.
 */
#include "images/image_messages.h"

#include <cstdio>

#include "platform/core/service_slot.h"

namespace vuvoze {
namespace {

// Where the messages and fatal reports go: the standard error stream until the program
// installs its own.
HookSlot<ImgMessageHook> g_messageHook("ImgMessageHook", DefaultMessageHandler);
int g_messageThreshold = 1;
HookSlot<ImgFatalHook> g_fatalHook("ImgFatalHook", DefaultFatalHandler);

const char* LevelMarker(int level) {
  switch (level) {
    case 1:
      return "**** ";
    case 2:
      return " *** ";
    case 3:
      return "  ** ";
    default:
      return "   * ";
  }
}

}  // namespace

void PrintMessage(const char* name, int level, const char* format, ...) {
  // Fetched once, so the null test and the call below use the same hook even if another is
  // installed in between.
  const ImgMessageHook hook = g_messageHook.Get();
  if (!hook || level > g_messageThreshold) return;
  va_list args;
  va_start(args, format);
  hook(name, level, format, args);
  va_end(args);
}

int FatalError(const char* name, const char* format, ...) {
  const ImgFatalHook hook = g_fatalHook.Get();
  if (!hook) return 0;
  va_list args;
  va_start(args, format);
  int result = hook(name, format, args);
  va_end(args);
  return result;
}

void DefaultMessageHandler(const char* name, int level, const char* format, va_list args) {
  std::fputs(LevelMarker(level), stderr);
  if (name) std::fprintf(stderr, "%s: ", name);
  std::vfprintf(stderr, format, args);
  std::fputs(".\n", stderr);
}

int DefaultFatalHandler(const char* name, const char* format, va_list args) {
  if (name) std::fprintf(stderr, "%s: ", name);
  std::vfprintf(stderr, format, args);
  std::fputs(".\n", stderr);
  // The same value FatalError gives without a hook.
  return 0;
}

ImgMessageHook SetMessageHook(ImgMessageHook hook) { return g_messageHook.Install(hook); }

int SetMessageThreshold(int level) {
  int previous = g_messageThreshold;
  g_messageThreshold = level;
  return previous;
}

ImgFatalHook SetFatalHook(ImgFatalHook hook) { return g_fatalHook.Install(hook); }

}  // namespace vuvoze
