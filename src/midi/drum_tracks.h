#pragma once
// The automatic drum track definitions of a score: which drum style plays over which
// measures. The score file keeps them; whenever the score's sequence is rebuilt,
// GenerateDrumTrack lays the styles' patterns on channel 10, measure by measure.
//
// A definition is a CDrumData (drum_data.h) whose begin and end are its first and last score
// measure (0-based, end inclusive, kDrumTrackToEnd: to the end of the score) and whose name
// is its style; a definition without a name is silent (it only fills a range).
//
// After every edit of the dialog (Normalize) the definitions cover every measure from 0
// without gaps or overlaps, in order of begin; the last runs to the end; no two neighbours
// have the same style; gaps are silent definitions. The score file reader only appends what
// the file holds (Add); the dialog normalises when it opens.

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "midi/drum_data.h"

namespace vuvoze {

class CMidDoc;

constexpr int32_t kDrumTrackToEnd = 0x7FFFFFFF;

// A definition as the score file stores it.
struct DrumTrackDef {
  std::string m_strStyle;  // drum style name, bytes as stored
  int32_t m_nFirstMeasure = 0;
  int32_t m_nLastMeasure = kDrumTrackToEnd;
};

class DrumTrackList {
 public:
  // ---- as the score file reads and writes them ----
  // Appends a definition; the definition before it now ends at first - 1. Its style is read
  // when the track is generated.
  void Add(const std::string& style, int32_t first, int32_t last);
  void RemoveAll();
  int Count() const { return int(m_Items.size()); }
  std::vector<DrumTrackDef> Definitions() const;

  // ---- the definitions' own operations ----
  // -1 clears the selection; an index past the end selects the last.
  void Select(int index);
  int GetSelected() const { return m_nSelected; }
  CDrumData* GetSelectedItem();
  bool IsFirstSelected() const;
  bool IsLastSelected() const;
  // The first definition whose range holds measure (unsigned comparison); nullptr for none.
  CDrumData* FindDefinition(int32_t measure);
  // Reads the pattern of every named definition that has none yet, stopping at the first that
  // has events: true when one has.
  bool LoadPatterns();
  // Restores the invariant (removing the silent definitions first with removeSilent); true
  // when gaps had to be filled.
  bool Normalize(bool removeSilent);
  bool FillGaps();
  void DeleteSelected();
  void DeleteAll();
  bool SwapWithPrevious();
  bool SwapWithNext();
  // A new definition of the style (its pattern read) over begin..end; the last definition now
  // ends at begin - 1.
  void AddDefinition(const std::string& name, int32_t begin, int32_t end);
  // A new definition of the style from begin to the end of the score.
  void InsertDefinition(const std::string& name, int32_t begin);
  void AppendDefinition(const std::string& name);
  int PrevNamedBegin() const;
  int NextNamedLimit() const;
  // "%3i - %-3i\t%s" (1-based measures), "%3i - ...\t%s" for a definition to the end.
  static std::string FormatEntry(const CDrumData& def);

  std::list<CDrumData>& Items() { return m_Items; }
  const std::list<CDrumData>& Items() const { return m_Items; }

 private:
  void Sort();
  std::list<CDrumData>::iterator SelectedIt();

  std::list<CDrumData> m_Items;
  int32_t m_nSelected = -1;
};

// Adds the automatic drum track to a sequence: a new track on channel 10 named "Drums" with
// the definitions' patterns fitted into each measure of the measure map up to the measure of
// the sequence's last event. Nothing when no definition has a pattern; true when a track was
// added.
bool GenerateDrumTrack(CMidDoc& doc, DrumTrackList& drums);

// The measures a sequence offers for a new style: 1 + the measure holding the tick before
// the song's end; 0 for an empty song.
int CountSongMeasures(const CMidDoc& doc);

// A new style made of a sequence's drum notes: the note-ons that sound on MIDI channel 10
// (by the output channel of their track's voice) in count measures from measure first
// (0-based), of one track or, with track 127, of every track. Each note is placed in its
// measure by beat and thousandths of a beat, so that the style fits measures of any length;
// the style's beats are the first measure's numerator. The style is not saved.
CDrumData CollectDrumPattern(const CMidDoc& doc, const std::string& name, int style, int track, int first, int count);

}  // namespace vuvoze
