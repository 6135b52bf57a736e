/*
 * Keeps one shared inserter behind a get and an install function, and defines the base class's
 * insertions, which write nothing and report 0.
 */
#include "recognition/classifiers/line_symbol_inserter.h"

#include "platform/core/service_slot.h"

namespace vuvoze {

namespace {
ILineSymbolInserter g_InertLineSymbolInserter;
ServiceSlot<ILineSymbolInserter> g_LineSymbolInserter("ILineSymbolInserter", &g_InertLineSymbolInserter);
}  // namespace

// The arguments are left untouched, so a null header or context does no harm here.
int ILineSymbolInserter::InsertHairpin(ScoreHeader*, int, int, const Rect&, CStoreContext*) { return 0; }
// *request.kind keeps the caller's value on this refusal; only the returned 0 tells that nothing
// was written.
int ILineSymbolInserter::InsertTieOrSlur(ScoreHeader*, const TieSlurRequest&) { return 0; }
int ILineSymbolInserter::InsertTuplet(ScoreHeader*, int, int, const Rect&, CStoreContext*) { return 0; }
int ILineSymbolInserter::InsertEnding(ScoreHeader*, int, int, const Point&, CStoreContext*) { return 0; }
int ILineSymbolInserter::InsertSystemStartEnding(ScoreHeader*, int, CStoreContext*) { return 0; }

ILineSymbolInserter& LineSymbolInserter() { return g_LineSymbolInserter.Get(); }
ILineSymbolInserter* SetLineSymbolInserter(ILineSymbolInserter* inserter) {
  return g_LineSymbolInserter.Install(inserter);
}

}  // namespace vuvoze
