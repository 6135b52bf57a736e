#pragma once
// The graphical controllers' display and kind (byte 104 of the view settings: low nibble the
// display - Invisible, Background, Filled View, Line View -, high nibble the kind - velocity,
// tempo). They are the program's: a choice made in one score window holds in every open score,
// as the tool state they suspend does.

#include <cstdint>
#include <vector>

namespace vuvoze {

class CEMFDoc;
struct CScoreViewEnvironment;

// The controller byte of the program's block and of every open score's block.
constexpr int kControllerByte = 104;

// Sets the controller byte of the program's block and of each score's own block.
void SetControllerByte(CScoreViewEnvironment& env, const std::vector<CEMFDoc*>& scores, uint8_t byte);

// The display becomes mode (0 to 15; the kind is kept), in the program's block and every
// score's. Filled and Line View (2, 3) suspend editing: the tool state is saved, the edit mode
// cleared and no tool stays selected, so that the mouse draws on the panes only; leaving them
// brings the saved tool state back. Passing between the two, or between the other displays,
// saves and restores nothing (a second save would keep the emptied state). The tool cursor is
// refreshed in every case.
void SetViewColorMode(CScoreViewEnvironment& env, const std::vector<CEMFDoc*>& scores, int mode);

// Every score's controllers read again from its score (a score whose panes had values to write
// back is marked modified); its views laid out again when updateViews.
void UpdateScoreDocuments(const std::vector<CEMFDoc*>& scores, bool updateViews);
// Every score's controllers made afresh for the settings (a new kind); no score is marked.
void ResetScoreControllers(const std::vector<CEMFDoc*>& scores, bool updateViews);

}  // namespace vuvoze
