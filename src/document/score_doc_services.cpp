/*
 * Routes the document's shell calls through one replaceable slot, whose fallback object answers
 * with the do-nothing base methods below.
 */
#include "document/score_doc_services.h"
#include "platform/core/service_slot.h"

namespace vuvoze {
namespace {

// No method is pure virtual, so the interface itself can be instantiated.
IScoreDocShell g_InertShell;
ServiceSlot<IScoreDocShell> g_Shell("IScoreDocShell", &g_InertShell);

}  // namespace

uint32_t IScoreDocShell::GetAppFlags() { return 0; }
void IScoreDocShell::ClearAppFlags(uint32_t) {}
void IScoreDocShell::SetLastFolder(const std::string&) {}
std::string IScoreDocShell::TakeRecognitionFile() { return {}; }
std::string IScoreDocShell::TakeImportFile() { return {}; }
INewScoreBuilder* IScoreDocShell::GetScoreBuilder() { return nullptr; }
bool IScoreDocShell::RunNewScore(INewScoreBuilder&, uint32_t) { return false; }
// True, unlike RunNewScore's default: false would read as the user cancelling.
bool IScoreDocShell::CloseOtherScores(CEMFDoc&) { return true; }

IScoreDocShell& ScoreDocShell() { return g_Shell.Get(); }

IScoreDocShell* SetScoreDocShell(IScoreDocShell* shell) { return g_Shell.Install(shell); }

}  // namespace vuvoze
