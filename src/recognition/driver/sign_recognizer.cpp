/*
 * Routes symbol recognition through a replaceable slot whose default object forwards to the
 * driver's function.
 */
#include "recognition/driver/sign_recognizer.h"

#include "platform/core/service_slot.h"
#include "recognition/driver/recognize_signs.h"

namespace vuvoze {

namespace {
ISignRecognizer g_defaultSigns;
ServiceSlot<ISignRecognizer> g_Signs("ISignRecognizer", &g_defaultSigns);
}  // namespace

int ISignRecognizer::RecognizeSigns(CPageRecognizer& page, ScoreHeader* header, RecognitionJob* job) {
  // Without the namespace qualifier the name would find this member, which would call itself
  // endlessly.
  return vuvoze::RecognizeSigns(page, header, job);
}

ISignRecognizer& SignRecognizer() { return g_Signs.Get(); }
ISignRecognizer* SetSignRecognizer(ISignRecognizer* recognizer) { return g_Signs.Install(recognizer); }

}  // namespace vuvoze
