#include "recognition/driver/page_passes.h"

#include "platform/core/service_slot.h"
#include "recognition/classifiers/staff_symbols.h"

namespace vuvoze {

namespace {
IRecognitionPagePasses g_InertRecognitionPagePasses;
ServiceSlot<IRecognitionPagePasses> g_RecognitionPagePasses("IRecognitionPagePasses", &g_InertRecognitionPagePasses);
// The classifiers' interface is theirs; its slot lives here, with its only caller, until the
// classifiers have a library of their own to hold it.
IStaffSymbolClassifiers g_InertStaffSymbolClassifiers;
ServiceSlot<IStaffSymbolClassifiers> g_StaffSymbolClassifiers("IStaffSymbolClassifiers",
                                                              &g_InertStaffSymbolClassifiers);
}  // namespace

IRecognitionPagePasses& RecognitionPagePasses() { return g_RecognitionPagePasses.Get(); }
IRecognitionPagePasses* SetRecognitionPagePasses(IRecognitionPagePasses* passes) {
  return g_RecognitionPagePasses.Install(passes);
}

IStaffSymbolClassifiers& StaffSymbolClassifiers() { return g_StaffSymbolClassifiers.Get(); }
IStaffSymbolClassifiers* SetStaffSymbolClassifiers(IStaffSymbolClassifiers* classifiers) {
  return g_StaffSymbolClassifiers.Install(classifiers);
}

}  // namespace vuvoze
