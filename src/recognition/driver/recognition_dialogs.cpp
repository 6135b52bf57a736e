#include "recognition/driver/recognition_dialogs.h"

namespace vuvoze {

bool IRecognitionDialogs::RunBeginRecognition(CRecogPageList&) { return false; }
bool IRecognitionDialogs::RunRecognitionOptions() { return false; }
bool IRecognitionDialogs::CorrectResolution(const std::string&, int, uint32_t*, uint32_t*) { return false; }
bool IRecognitionDialogs::RunUnifyAfterRecognition(int16_t*) { return false; }

namespace {
IRecognitionDialogs g_CancelledRecognitionDialogs;
}  // namespace

ServiceSlot<IRecognitionDialogs> g_RecognitionDialogs("IRecognitionDialogs", &g_CancelledRecognitionDialogs);

}  // namespace vuvoze
