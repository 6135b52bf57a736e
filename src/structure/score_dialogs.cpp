// The inert score dialogs: every one is cancelled.

#include "structure/score_dialogs.h"

#include "platform/core/service_slot.h"

namespace vuvoze {
namespace {

// A plain base object can serve as the fallback because no method of IScoreDialogs is pure
// virtual. Standing before g_Dialogs, it is constructed before the slot that takes its address.
IScoreDialogs g_InertDialogs;
ServiceSlot<IScoreDialogs> g_Dialogs("IScoreDialogs", &g_InertDialogs);

}  // namespace

// The parameters are left untouched, so the caller's record stays as it was filled. A derived
// class that leaves a method out inherits this answer, as CQtScoreDialogs does for RunBracketing.
bool IScoreDialogs::RunNewDocument(NewDocumentData&) { return false; }
bool IScoreDialogs::RunPageSetup(PageSetupData&) { return false; }
bool IScoreDialogs::RunTempo(TempoData&) { return false; }
bool IScoreDialogs::RunStartingMeasure(int&) { return false; }
bool IScoreDialogs::RunScoreHeader(ScoreHeaderData&) { return false; }
bool IScoreDialogs::RunGoTo(GoToData&) { return false; }
bool IScoreDialogs::RunMidiToScore(MidiToScoreOptions&) { return false; }
bool IScoreDialogs::RunUnifyScore(UnifyScoreData&) { return false; }
bool IScoreDialogs::RunBracketing(BracketingData&) { return false; }
bool IScoreDialogs::RunArrangeSystems(ArrangeSystemsData&) { return false; }
bool IScoreDialogs::RunTranspose(TransposeSheetData&) { return false; }
bool IScoreDialogs::RunAutoSave(AutoSaveOptionsData&) { return false; }
bool IScoreDialogs::RunJoinVoices(int&) { return false; }
bool IScoreDialogs::RunPastePart(int&) { return false; }
bool IScoreDialogs::RunAutoDrumTrack(DrumTrackList&) { return false; }
bool IScoreDialogs::RunDrumSet(uint8_t*) { return false; }
bool IScoreDialogs::RunStaveTemplates(StaveTemplateTable&) { return false; }
bool IScoreDialogs::RunInstrumentTemplates(InstrumentTemplatesData&) { return false; }
bool IScoreDialogs::RunRelinkParts(CEMFDoc&) { return false; }
bool IScoreDialogs::RunSystemManager(CEMFDoc&) { return false; }
bool IScoreDialogs::RunVoiceColors(int, uint8_t*) { return false; }
// An empty optional keeps cancelling apart from a choice: 0 is black, and the start colour may be
// chosen again.
std::optional<uint32_t> IScoreDialogs::ChooseColor(uint32_t) { return std::nullopt; }

IScoreDialogs& ScoreDialogs() { return g_Dialogs.Get(); }
// Whoever installs dialogs must keep them alive until others take their place.
IScoreDialogs* SetScoreDialogs(IScoreDialogs* dialogs) { return g_Dialogs.Install(dialogs); }

}  // namespace vuvoze
