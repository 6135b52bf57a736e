#pragma once
// The state of the score-to-MIDI conversion of one program run, passed to every part of it:
// the pairing of scores with their sequences, the switches of the conversion drivers, the
// glissando starts waiting for their ends, and what recognition reads back.
//
// One object exists for the program (the conversion service owns it); tests make their own.

#include <cstdint>
#include <set>

#include "convert/score_links.h"

namespace vuvoze {

class IScoreEditorBridge;

class CMidDoc;
class CMidiTrack;

// A score-part whose flags byte has this bit limits the voices of each staff to the low seven
// bits of the byte kept after it (1 to kMaxVoicesPerStaff); without it a staff has them all.
constexpr uint8_t kPartVoiceSettings = 0x08;
constexpr int kMaxVoicesPerStaff = 4;

// The start of a glissando, waiting for its end chord (one per staff slot and voice).
struct GlissandoStart {
  bool active = false;
  uint8_t key = 0;
  int32_t start = 0;        // fine units from the start chord's measure start
  int32_t length = 0;       // fine units
  int32_t measureTime = 0;  // the sequence time of that measure's start, in ticks
  uint16_t openingPos = 0;  // the measure event of the start chord's measure
  uint16_t closingPos = 0;
  int record = 0;  // the start stem's record offset
  int voice = 0;
  int velocity = 0;
  int slot = 0;  // the channel slot
  int instrument = 0;
  int part = 0;
  int staff = 0;
};

constexpr int kGlissandoSlots = 39;  // staff numbers 0-38

class CConversion {
 public:
  CScoreMidiLinks m_Links;
  // The score editor's services through which the conversion lays out the stems whose beams
  // it joined or changed (not owned); null: it runs without an editor and lays out nothing.
  IScoreEditorBridge* m_pEditor = nullptr;

  // ---- the drivers' switches ----
  bool m_bNested = false;               // an outer driver started a staff, page, part or chain
  bool m_bFinishPending = true;         // only the outermost driver finishes the update
  bool m_bVoiceSetupPerMeasure = true;  // channel slots set up around each measure
  int m_nVoicesPerStaff = 4;            // the limit of the score-part being converted

  // ---- recognition ----
  bool m_bVoiceOverflow = false;  // a stem had to share the last voice column allowed
  bool m_bBeamMarkMode = false;   // stems whose beams change are laid out again
  int m_nMarkedStems = 0;

  // ---- waiting glissandos ----
  GlissandoStart m_aGlissando[kGlissandoSlots][4];
  void ClearGlissandoStarts() {
    for (auto& slot : m_aGlissando)
      for (auto& g : slot) g.active = false;
  }

  // Tracks whose notes' velocities must be shaped again when the update finishes.
  std::set<const CMidiTrack*> m_ShapeTracks;
};

}  // namespace vuvoze
