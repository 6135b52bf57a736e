#pragma once
// The stages the page set-up runs that other parts of the program provide, each behind one
// installable interface whose default succeeds and does nothing:
//
//   IPageStages                 later stages of this module
//     FindBarlines              barlines and space-barlines of every staff (default: none)
//     WriteSystemsAndStaves     the page's systems and staves into the score
//     AssembleRowBarlines       every row's barlines into the score
//   IRecognitionNeighbours      services of other subsystems
//     StartTextRecognition, CollectTextAreas, EndTextRecognition   text of the page
//     EnableMidiSync, IsMidiSyncEnabled   keeping the score's MIDI sequence in step
//
// The symbol recognition and the page-recognition object have their seams in
// recognition/driver.

#include <cstdint>

namespace vuvoze {

struct CScoreStore;
struct ScoreHeader;
struct StavesTable;
struct BarlineTable;

class IPageStages {
 public:
  virtual ~IPageStages() = default;
  // Fills g_pBarlineTable and g_pSpaceBarlineTable for the staves of g_pStavesTable; non-zero
  // on success. Default: every staff's blocks hold no record (count 1).
  virtual int FindBarlines(ScoreHeader* header);
  // Writes the systems and staves of the table into row 0's page; non-zero on success.
  virtual int WriteSystemsAndStaves(CScoreStore* store, ScoreHeader* header, StavesTable* staves);
  // Writes the barlines of every row of staves into the score; non-zero on success.
  virtual int AssembleRowBarlines(ScoreHeader* header, StavesTable* staves, BarlineTable* barlines,
                                  int rowAssemblyFlag);
};

class IRecognitionNeighbours {
 public:
  virtual ~IRecognitionNeighbours() = default;
  // Recognises the text of the page (language 1 English, 2 French, 3 Dutch); non-zero when
  // text recognition started. Default: started, nothing recognised.
  virtual int StartTextRecognition(const uint8_t* dibHeader, int language, int flags);
  // Hands the page's word rectangles to the page-recognition object; non-zero.
  virtual int CollectTextAreas();
  // Ends the text recognition of the page (nothing when none runs).
  virtual void EndTextRecognition();
  // Switches the keeping of the score's MIDI sequence in step with edits; the previous state.
  virtual bool EnableMidiSync(bool on);
  virtual bool IsMidiSyncEnabled() const;

 private:
  bool m_bMidiSync = true;
};

IPageStages& PageStages();
IPageStages* SetPageStages(IPageStages* stages);  // nullptr: the default; returns the previous
IRecognitionNeighbours& RecognitionNeighbours();
IRecognitionNeighbours* SetRecognitionNeighbours(IRecognitionNeighbours* neighbours);

}  // namespace vuvoze
