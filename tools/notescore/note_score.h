#pragma once
// Note accuracy of a recognised score against the truth of its page: every note is named by
// its page staff, its measure within the system, its onset in the measure, the MIDI key it
// sounds (from its staff position, the clef, the key signature and the accidentals in force)
// and its value with dots. A recognised note is right when a truth note agrees in all of
// them; precision, recall and F1 follow.
//
// The recognised notes are read from the score as the program plays it: the score's
// conversion to MIDI times every chord in its measure (its voices aligned), and pitches
// follow the clef and key records of each staff. Until clefs are recognised, the clefs of the
// truth may stand in for the score's (ReadOptions::truthClefs).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pagegen/note_page.h"

namespace vuvoze {
struct CScoreStore;
class CStoreContext;
struct ScoreHeader;
}  // namespace vuvoze

namespace vuvoze::notescore {

struct ScoredNote {
  int staff = 0;    // page staff: the staves of the systems before, then the staff in its system
  int measure = 0;  // within the system, from 0
  int onset = 0;    // ticks from the measure's start, 384 to a whole note
  int key = 0;      // MIDI key
  int value = 0;    // value code (2 whole ... 7 32nd)
  int dots = 0;
  bool operator==(const ScoredNote&) const = default;
};

struct NoteScore {
  int truth = 0;
  int recognised = 0;
  int matched = 0;                 // all fields agree
  int matchedIgnoringValue = 0;    // staff, measure, onset and key agree
  std::vector<ScoredNote> missed;  // truth notes not matched
  std::vector<ScoredNote> extra;   // recognised notes matching no truth note
  double precision() const { return recognised ? double(matched) / recognised : 0; }
  double recall() const { return truth ? double(matched) / truth : 0; }
  double f1() const {
    const double p = precision(), r = recall();
    return p + r > 0 ? 2 * p * r / (p + r) : 0;
  }
};

// The notes of a page's truth, one per head.
std::vector<ScoredNote> TruthNotes(const std::vector<pagegen::ChordTruth>& chords);

// Pairs every truth note with at most one equal recognised note.
NoteScore MatchNotes(const std::vector<ScoredNote>& truth, const std::vector<ScoredNote>& recognised);

struct ReadOptions {
  int part = 0;
  int page = 0;
  // When given, page staff i reads its notes in the clef truthClefs[i] throughout, whatever
  // clef records the score has.
  const std::vector<pagegen::NoteStaffTruth>* truthClefs = nullptr;
};

// A chord of the score (a stem with its notes) as recognition wrote it, with the fields of its
// records; rectangles in page coordinates.
struct ScoredHead {
  int position = 0;        // staff position code
  uint8_t accidental = 0;  // the note's accidental byte
  uint8_t placement = 0;   // its side and staff byte
  int key = 0;             // the MIDI key it sounds
};
struct ScoredChord {
  int staff = 0;  // the page staff its notes are shown on (a chord of a beam across staves may
                  // stand in the staff above or below)
  int measure = 0, onset = 0;
  int value = 0, dots = 0;
  uint8_t stemFlags = 0;  // 0x08 up, 0x04 down, 0x02 beamed; high nibble the note count
  uint8_t voice = 0;
  uint8_t articulation = 0;  // the stem's marks: soft accent, accent, tenuto, staccato
  uint8_t fermata = 0;       // the stem's fermata and bowing byte
  uint8_t beamCode = 0;      // beam lines toward the previous stem (high nibble) and the next
  int beamGroup = -1;        // the group id of its beam record (head or continuation); -1
  uint8_t beamSlope = 0;     // the slope byte of a group's head record (0 on the others)
  int stemLeft = 0, stemTop = 0, stemRight = 0, stemBottom = 0;
  int columnLeft = 0, columnRight = 0;
  std::vector<ScoredHead> heads;  // in record order (highest first)
};

// The chords of one page of a score whose conversion has run (chord columns carry their
// time in the measure). Rests and grace notes are not chords here.
std::vector<ScoredChord> ReadScoreChords(ScoreHeader* header, const ReadOptions& options);
// Their notes, one per head.
std::vector<ScoredNote> NotesOf(const std::vector<ScoredChord>& chords);
std::vector<ScoredNote> ReadScoreNotes(ScoreHeader* header, const ReadOptions& options);

// Opens a VEZ score as the program opens it (its conversion to MIDI runs) and reads its
// notes; false with the reason when the file cannot be read.
bool ReadScoreFile(const std::string& path, const ReadOptions& options, std::vector<ScoredNote>* notes,
                   std::string* error);
bool ReadScoreFileChords(const std::string& path, const ReadOptions& options, std::vector<ScoredChord>* chords,
                         std::string* error);

// The store's clef code of a staff's clef in the truth (1 treble, 2 bass, 3 mezzo-soprano,
// 4 alto, 5 tenor, 7 treble with an 8 below).
int ClefCode(const pagegen::NoteStaffTruth& staff);

// "notes truth T recognised R matched M precision P recall R f1 F" and the same ignoring
// values, on two lines.
std::string ScoreText(const NoteScore& score);
// One line per missed and extra note.
std::string MismatchText(const NoteScore& score);

// Opens a score file as the program opens it (with the editor's services and the score's MIDI
// conversion) and hands its editor header to `read`; false, with *error set, when it cannot be
// read.
bool ReadOpenedScore(const std::string& path, const std::function<void(ScoreHeader*)>& read, std::string* error);
// The same, handing `read` the score's context (for the texts and lyrics of its string pools).
bool ReadOpenedScoreContext(const std::string& path, const std::function<void(CStoreContext&)>& read,
                            std::string* error);

}  // namespace vuvoze::notescore
