#pragma once
// The score dialogs that the score document runs, and what each hands back.
//
// The document is an engine: it fills one of the data records below, asks the installed
// IScoreDialogs to run the dialog and, on true (OK), reads the record back. The program
// installs the Qt dialogs (dialogs/score_dialogs_qt.h) at start-up; until then every
// dialog is cancelled, so a command that needs one changes nothing. Tests install dialogs of
// their own that answer as scripted.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "convert/midi_to_score_options.h"
#include "store/score_blocks.h"
#include "store/score_tables.h"
#include "store/text_styles.h"
#include "structure/transpose_options.h"

namespace vuvoze {

class CEMFDoc;
class CScoreContext;
class DrumTrackList;

// What the New Document dialog collects for a new score (or for a new score-part in part
// mode), as the score document reads it after OK.
struct NewDocumentData {
  // Texts are the score's own bytes (Windows-1252).
  std::string m_strTitle;     // at most 47 characters
  std::string m_strComposer;  // at most 47 characters
  std::string m_strPartName;
  bool m_bShowTitle = true;
  bool m_bShowComposer = true;
  bool m_bShowPartName = true;
  bool m_bAutoClefs = true;          // Insert Clef Signs Automatically
  int m_nSystemType = 1;             // the preset ensemble 0-16; 14 is Custom
  int m_nStaves = 2;                 // staves per system, 1-32
  int m_nSystems = 4;                // systems, 1-32
  int m_nStaffSpacing = 175;         // 30-300
  int m_nSystemSpacing = 240;        // 50-500
  int m_nLineSpacing = 100;          // 30-300: the height of the first stave template
  bool m_bNewDocument = true;        // false: part mode
  PageFormat m_fmt{};                // the new score's page format
  int m_nIndent = 0;                 // Page Setup's First System Indent choice: 0 keep, n > 0 n - 1 inches
  StaffList m_layout{};              // the staff list derived from the preset or the custom values
  StaveTemplateTable m_templates{};  // the preset's stave templates (the fit test's heights)
  int m_nTempo = 120;                // quarter notes per minute
};

// What Page Setup edits and hands back.
struct PageSetupData {
  bool m_bKeepContent = true;  // the margins follow a change of paper so the content keeps its width
  bool m_bPrintBlack = false;
  PageFormat m_fmtInitial{};            // the format given; after OK the result
  int m_nScope = 0;                     // index of 16, 32, 64, 128, 256; -1 disables the choice
  int m_nIndent = 0;                    // First System Indent: 0 "Do not change", n > 0 n - 1 inches
  CScoreContext* m_pContext = nullptr;  // the score (Page Back, Page Forward); null: none
};

// The Tempo dialog's metronome mark.
struct TempoData {
  uint16_t m_nNoteValue = 4;  // the beat note's value code (4 quarter, 5 eighth, 260 dotted quarter, 3 half)
  int m_nBeats = 120;         // beats per minute, 30-200
  int m_nVisibility = 1;      // 1 shown, 0 hidden, -1 always shown (the box checked and disabled)
};

// The Score Header dialog: the heading texts, which of them the first page shows, and the
// fonts (stored 60-byte font descriptions) and colours of title and composer.
struct ScoreHeaderData {
  std::string m_strTitle;     // Windows-1252, at most 47 characters
  std::string m_strComposer;  // at most 47 characters
  std::string m_strPartName;  // at most 127 characters
  bool m_bShowTitle = false;
  bool m_bShowComposer = false;
  bool m_bShowPartName = true;
  std::array<uint8_t, kTextStyleFontBytes> m_lfTitle{};
  std::array<uint8_t, kTextStyleFontBytes> m_lfComposer{};
  uint32_t m_crTitle = 0;  // RGB, red in the low byte
  uint32_t m_crComposer = 0;
};

// The Go To dialog: a score part, page or measure by number. Index 0 score part, 1 page,
// 2 measure, in every array and in m_nKind.
constexpr int kGoToPart = 0, kGoToPage = 1, kGoToMeasure = 2;
struct GoToData {
  int m_aLower[3] = {1, 1, 1};
  int m_aUpper[3] = {1, 1, 1};
  int m_aCurrent[3] = {1, 1, 1};
  int m_nKind = kGoToPage;  // in: the kind shown first; out: the kind chosen
  // In: whether "Open target in new view" may be used; out: whether it is ticked.
  bool m_bNewView = true;
};

// The Unify Score dialog: which signatures are made the same over the score, on what basis,
// and whether empty measures get rests.
// Bracketing Options: a copy of the score-part's staves (their staff list holds the groups)
// edited, named through the score's instruments; whether the barline groups follow the
// brackets (then View > Break Barlines is switched on).
struct BracketingData {
  PartStaves m_Staves{};
  const InstrumentTable* m_pInstruments = nullptr;
  bool m_bBreakByBrackets = false;
};

// Arrange Systems: the choice (the id of its button), the spacing after every system and the
// systems a page.
constexpr int kArrangeFixedSpacing = 1193;
constexpr int kArrangeSystemsPerPage = 1194;
struct ArrangeSystemsData {
  int m_nChoice = kArrangeFixedSpacing;
  int m_nSpacing = 1;         // 1-10000
  int m_nSystemsPerPage = 1;  // 1-20
};

struct UnifyScoreData {
  bool m_bKeyAndTime = true;          // "Unify Key and Time"
  bool m_bClefs = false;              // "Unify Clefs"
  bool m_bKeyFromFirstSystem = false; // else: the topmost staff line of each system
  bool m_bClefsFromFirstMeasure = true;  // else: every measure is parsed
  bool m_bEmptyRests = false;         // "Insert Empty Rests"
};

// Edit > Transpose: what the command found before the sheet opens, and what its two pages
// hand back. Measure numbers here are display numbers.
struct TransposeSheetData {
  TransposeOptions m_Options;           // the Type page's options, in and out
  CScoreContext* m_pContext = nullptr;  // the score (the part list, the clef and key lookups)
  int m_nHighestMeasure = 1;            // of the score-part
  int m_nFirstSelected = 0;             // the selection's first and last measure; 0: none
  int m_nLastSelected = 0;
  bool m_bChordsSelected = false;
  int m_nCurrentPartStaff = -1;  // the part-staff of row 0's staff
  // The clef and key in force at the current measure; after OK the ones chosen.
  int m_nClef = 1;
  int m_nKey = 0;
  // The Limits page after OK.
  int m_nRange = 0;  // 0 entire score, 1 selected area, 2 measures
  int m_nFirstMeasure = 1;
  int m_nLastMeasure = 1;
  int m_nPartIndex = 0;   // 0 all parts, k: the k-th staff of the system's staff list
  int m_nVoiceIndex = 0;  // 0 all voices, 1-4
};

// The Instrument Templates dialog: the table edited (taken back on OK), the row first
// selected, whether it opens with a new template, and after OK the selected template.
struct InstrumentTemplatesData {
  InstrumentTable m_Table{};
  int m_nInitialRow = 0;
  bool m_bAddAtStart = false;
  bool m_bHasSelection = false;
  std::string m_strSelectedName;
  // The score's sequence's Instrument Settings, offered by the dialog; empty: not offered.
  std::function<void()> m_fnInstrumentSettings;
};

// Options > Auto Save: the rule of the automatic save and the auto-save file's name pattern
// (a leading "%s" stands for the user's private folder below the temporary folder).
struct AutoSaveOptionsData {
  int m_nMinutes = 15;  // 1-60
  int m_nActions = 75;  // 5-5,000
  int m_nRule = 2;      // 0 minutes, 1 actions, 2 whichever is first, 3 never
  std::string m_strFile = "%sAutoSave.VEZ";
};

class IScoreDialogs {
 public:
  virtual ~IScoreDialogs() = default;
  // Each runs its dialog on the record and returns true for OK. Inert: false (cancelled).
  virtual bool RunNewDocument(NewDocumentData& data);
  virtual bool RunPageSetup(PageSetupData& data);
  virtual bool RunTempo(TempoData& data);
  // The number of the score's first measure, -10,000 to 10,000.
  virtual bool RunStartingMeasure(int& start);
  virtual bool RunScoreHeader(ScoreHeaderData& data);
  virtual bool RunGoTo(GoToData& data);
  // MIDI To VEZ: the options of a score made from a sequence.
  virtual bool RunMidiToScore(MidiToScoreOptions& options);
  // Edit > Unify Signatures.
  virtual bool RunUnifyScore(UnifyScoreData& data);
  // Bracketing Options and Arrange Systems; true on OK (the data then hold the result).
  virtual bool RunBracketing(BracketingData& data);
  virtual bool RunArrangeSystems(ArrangeSystemsData& data);
  // Edit > Join Voices: the largest distance of offset voices to be joined, 1 to 20; shown
  // as given, the user's value on OK.
  virtual bool RunJoinVoices(int& distance);
  // Paste Part: where a pasted score-part goes; choice gets 0x1000 for below the current part
  // (0 above), plus 0x2000 when its voices overlap.
  virtual bool RunPastePart(int& choice);
  // Options > Automatic Drum Track: the score's drum track definitions (a copy; the caller
  // takes it on OK).
  virtual bool RunAutoDrumTrack(DrumTrackList& list);
  // Edit > Transpose: the Type and Limits pages.
  virtual bool RunTranspose(TransposeSheetData& data);
  // Options > Auto Save.
  virtual bool RunAutoSave(AutoSaveOptionsData& data);
  // Playback > Drum Set: the drum map of 25 bytes, edited in place on OK.
  virtual bool RunDrumSet(uint8_t* map);
  // The Stave Templates dialog on a copy of the score's staff shapes.
  virtual bool RunStaveTemplates(StaveTemplateTable& templates);
  // Edit > Instrument Templates.
  virtual bool RunInstrumentTemplates(InstrumentTemplatesData& data);
  // Re-link Parts on the document's score at row 0 (the dialog applies its changes itself);
  // true when it ended with OK.
  virtual bool RunRelinkParts(CEMFDoc& doc);
  // The System Manager on the document's score at row 0 (it applies its changes itself);
  // true when it ended with OK.
  virtual bool RunSystemManager(CEMFDoc& doc);
  // Options > Define Colors > Voices (216) or Hidden Symbols (20781): the colours in the
  // VEZView block vezView (176 bytes), changed only on OK.
  virtual bool RunVoiceColors(int dialogId, uint8_t* vezView);
  // A colour (COLORREF) chosen from start; none when cancelled.
  virtual std::optional<uint32_t> ChooseColor(uint32_t start);
};

// The installed dialogs (never null).
IScoreDialogs& ScoreDialogs();
// Installs dialogs (not owned); nullptr puts the inert ones back. Returns the previous ones.
IScoreDialogs* SetScoreDialogs(IScoreDialogs* dialogs);

}  // namespace vuvoze
