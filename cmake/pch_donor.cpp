// Compiles nothing: the target that owns this file builds a precompiled header that the
// program's targets reuse (see VuvozeBuildSpeed.cmake).
