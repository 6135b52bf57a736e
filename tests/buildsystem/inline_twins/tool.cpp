/*
 * Adds both inline results of tool_codes.h: there, tool 3 gives 7 + 4.
 */
#include "tool_codes.h"

int ToolAccidental(int toolId) { return planted::AccidentalCode(toolId) + planted::ToolCount(); }
