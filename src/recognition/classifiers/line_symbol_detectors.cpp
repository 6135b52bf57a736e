/*
 * Keeps one shared set of line-symbol detectors behind a get and an install function, starting
 * from a base object that finds nothing.
 */
#include "recognition/classifiers/line_symbol_detectors.h"

#include "platform/core/service_slot.h"

namespace vuvoze {

namespace {
// Stands before the slot, which takes its address, so it is constructed first and destroyed last.
ILineSymbolDetectors g_InertLineSymbolDetectors;
ServiceSlot<ILineSymbolDetectors> g_LineSymbolDetectors("ILineSymbolDetectors", &g_InertLineSymbolDetectors);
}  // namespace

ILineSymbolDetectors& LineSymbolDetectors() { return g_LineSymbolDetectors.Get(); }
ILineSymbolDetectors* SetLineSymbolDetectors(ILineSymbolDetectors* detectors) {
  return g_LineSymbolDetectors.Install(detectors);
}

}  // namespace vuvoze
