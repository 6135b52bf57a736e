#include "images/image_messages.h"

#include <cstdio>

namespace vuvoze {
namespace {

ImgMessageHook g_messageHook = DefaultMessageHandler;
int g_messageThreshold = 1;
ImgFatalHook g_fatalHook = DefaultFatalHandler;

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
  if (!g_messageHook || level > g_messageThreshold) return;
  va_list args;
  va_start(args, format);
  g_messageHook(name, level, format, args);
  va_end(args);
}

int FatalError(const char* name, const char* format, ...) {
  if (!g_fatalHook) return 0;
  va_list args;
  va_start(args, format);
  int result = g_fatalHook(name, format, args);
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
  return 0;
}

ImgMessageHook SetMessageHook(ImgMessageHook hook) {
  ImgMessageHook previous = g_messageHook;
  g_messageHook = hook;
  return previous;
}

int SetMessageThreshold(int level) {
  int previous = g_messageThreshold;
  g_messageThreshold = level;
  return previous;
}

ImgFatalHook SetFatalHook(ImgFatalHook hook) {
  ImgFatalHook previous = g_fatalHook;
  g_fatalHook = hook;
  return previous;
}

}  // namespace vuvoze
