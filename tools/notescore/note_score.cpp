/*
 * Turns the records of a score page and the truth of that page into the same flat list of notes,
 * then pairs the two lists and counts the agreement. ReadOpenedScoreContext keeps the document and
 * its services alive while its callback runs; inside it ReadScoreChords walks the staves and
 * collects chords with their MIDI keys worked out, and NotesOf flattens them. MatchNotes compares
 * the result with the notes of TruthNotes, and ScoreText and MismatchText put the outcome into
 * words. The conversion must have run before chords are read, because onsets come from the column
 * records it fills in.
 */
#include "notescore/note_score.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <tuple>

#include "convert/note_writer.h"
#include "convert/playback_tables.h"
#include "convert/record_walk.h"
#include "convert/score_midi_service.h"
#include "document/emf_doc.h"
#include "editor/store_services.h"
#include "scorecontext/tempo_buffer.h"
#include "store/chord_cursors.h"
#include "store/chord_insertion.h"
#include "store/measure_numbers.h"
#include "store/record_stream.h"
#include "store/record_tags.h"
#include "store/score_controller_bridge.h"
#include "store/staff_block.h"
#include "store/staff_signatures.h"
#include "store/store_blocks.h"
#include "store/store_rows.h"

namespace vuvoze::notescore {

namespace {

// The row the reader walks with.
constexpr int kWalkRow = 3;
// Record fields read.
constexpr int kClefCodeByte = 16;
constexpr int kKeySignSignByte = 20;
constexpr int kKeySignCountByte = 21;
constexpr int kColumnTimeByte = 18;  // 32-bit: ticks from the measure's start, set by the conversion
constexpr int kStemValueByte = 16;
constexpr int kStemDotsByte = 17;
constexpr int kStemArticulationByte = 21;
constexpr int kStemFermataByte = 25;
constexpr int kBeamGroupByte = 16;  // 16-bit
constexpr int kBeamSlopeByte = 19;
constexpr int kBeamContGroupByte = 8;  // 16-bit, in a group's later records
constexpr int kNotePositionByte = 9;
constexpr int kNotePlacementByte = 10;
constexpr int kNoteAccidentalByte = 12;
// A note's placement bits that show it on the staff above or below its chord's (a beam
// across two staves).
constexpr uint8_t kNoteOnStaffAbove = 0x20;
constexpr uint8_t kNoteOnStaffBelow = 0x10;
// A barline this close to the staff's left end (in staff spaces) opens the system, it does
// not close a measure.
constexpr int kStartBarSpaces = 2;
constexpr int kDefaultClef = 1;
constexpr int kTrebleOctaveBelowClef = 7;

// The full identity of a note: a right key at the right onset with another value or dot count
// fails here but still agrees under KeyWithoutValue.
auto Key(const ScoredNote& n) { return std::make_tuple(n.staff, n.measure, n.onset, n.key, n.value, n.dots); }
auto KeyWithoutValue(const ScoredNote& n) { return std::make_tuple(n.staff, n.measure, n.onset, n.key); }

// Pairs notes whose projections are equal; the unpaired of each side.
template <typename Project>
int Pair(const std::vector<ScoredNote>& truth, const std::vector<ScoredNote>& recognised, Project project,
         std::vector<ScoredNote>* missed, std::vector<ScoredNote>* extra) {
  using K = decltype(project(truth.front()));
  // A multimap keeps equal notes apart: with two equal truth notes and one such recognised note,
  // the first takes it and the second goes to missed, so matched is 1.
  std::multimap<K, size_t> pool;
  for (size_t i = 0; i < recognised.size(); ++i) pool.emplace(project(recognised[i]), i);
  std::vector<bool> used(recognised.size(), false);
  int matched = 0;
  for (const ScoredNote& t : truth) {
    const auto it = pool.find(project(t));
    if (it == pool.end()) {
      if (missed) missed->push_back(t);
      continue;
    }
    used[it->second] = true;
    // Taken out of the pool so that no recognised note is matched twice; its mark in used keeps it
    // out of the extras below.
    pool.erase(it);
    ++matched;
  }
  if (extra)
    for (size_t i = 0; i < recognised.size(); ++i)
      if (!used[i]) extra->push_back(recognised[i]);
  return matched;
}

}  // namespace

// The octave matters for the treble clef alone; the other kinds map to their code whatever it is.
int ClefCode(const pagegen::NoteStaffTruth& staff) {
  // The treble clef with an 8 below reads an octave under the treble clef.
  if (staff.clef == pagegen::ClefKind::kTreble && staff.octave < 0) return kTrebleOctaveBelowClef;
  switch (staff.clef) {
    case pagegen::ClefKind::kTreble:
      return 1;
    case pagegen::ClefKind::kBass:
      return 2;
    case pagegen::ClefKind::kMezzo:
      return 3;
    case pagegen::ClefKind::kAlto:
      return 4;
    case pagegen::ClefKind::kTenor:
      return 5;
  }
  // Reached by a clef value outside the cases above.
  return kDefaultClef;
}

std::vector<ScoredNote> TruthNotes(const std::vector<pagegen::ChordTruth>& chords) {
  std::vector<ScoredNote> out;
  for (const pagegen::ChordTruth& c : chords)
    for (const pagegen::HeadTruth& h : c.heads) out.push_back({c.staff, c.measure, c.onset, h.key, c.value, c.dots});
  return out;
}

NoteScore MatchNotes(const std::vector<ScoredNote>& truth, const std::vector<ScoredNote>& recognised) {
  NoteScore s;
  s.truth = int(truth.size());
  s.recognised = int(recognised.size());
  // With one side empty nothing can pair: the other side goes whole into missed or extra and both
  // match counts stay 0.
  if (truth.empty() || recognised.empty()) {
    s.missed = truth;
    s.extra = recognised;
    return s;
  }
  s.matched = Pair(
      truth, recognised, [](const ScoredNote& n) { return Key(n); }, &s.missed, &s.extra);
  // Pairs again from a full pool, so notes matched above count here too and this number is at
  // least matched. The lists are null because missed and extra describe the strict pairing.
  s.matchedIgnoringValue = Pair(
      truth, recognised, [](const ScoredNote& n) { return KeyWithoutValue(n); }, nullptr, nullptr);
  return s;
}

// Walks each system twice, first for the starting clefs and keys, then for the chords. The second
// walk depends on record order: a column sets the onset for the stems after it, a stem opens a
// chord, and the beam and note records that follow belong to the last chord in out.
std::vector<ScoredChord> ReadScoreChords(ScoreHeader* h, const ReadOptions& options) {
  std::vector<ScoredChord> out;
  LeaveToHeader(h, kWalkRow);
  if (!GoToPart(h, kWalkRow, options.part) || !GoToPage(h, kWalkRow, options.page)) return out;
  // Clef and key carry from a staff's system to its next system.
  std::map<int, std::pair<int, int>> carried;  // staff in system -> clef, key
  int pageStaff = 0;
  for (int s = 0; GoToSystem(h, kWalkRow, s); ++s) {
    // The clef and key each staff of the system starts with: a note shown on a neighbouring
    // staff reads in that staff's.
    std::map<int, std::pair<int, int>> starts;
    // Must be complete before any note of the system is read: a chord on staff 0 may show notes on
    // staff 1, which the second walk has not reached. It also still sees the values carried from
    // the system before.
    for (int i = 0; GoToStaff(h, kWalkRow, i); ++i) {
      auto [clef, key] = carried.count(i) ? carried[i] : std::pair<int, int>{kDefaultClef, 0};
      bool clefSeen = false, keySeen = false;
      // Stops at the first clef and first key signature; later changes within the staff are
      // followed by the second walk.
      for (SymbolRecord* r = FirstRecord(h, kWalkRow); r && !(clefSeen && keySeen); r = NextRecord(h, kWalkRow)) {
        const uint8_t* b = r->Bytes();
        // Fields past the record's length read as 0, so a short record is not read beyond its end.
        auto u8 = [&](int off) { return off < r->m_nLength ? b[off] : uint8_t(0); };
        if (r->m_dwTag == kTagClef && !clefSeen) {
          clef = u8(kClefCodeByte) & 0x7F;
          clefSeen = true;
        } else if (r->m_dwTag == kTagKeySig && !keySeen) {
          // The key is a signed count: three flats give -3, two sharps give 2.
          key = u8(kKeySignSignByte) == kKeySignFlats ? -u8(kKeySignCountByte) : u8(kKeySignCountByte);
          keySeen = true;
        }
      }
      const int staff = pageStaff + i;
      // Page staves beyond the end of the truth's list keep the clef of the score.
      if (options.truthClefs && staff < int(options.truthClefs->size()))
        clef = ClefCode((*options.truthClefs)[size_t(staff)]);
      starts[i] = {clef, key};
    }
    int staves = 0;
    for (int i = 0; GoToStaff(h, kWalkRow, i); ++i, ++staves) {
      const StaffBlock* sb = GetStoreCursor(h, kWalkRow)->m_pStaff;
      const int left = sb->m_rcStaff.left, top = sb->m_rcStaff.top;
      // A quarter of the staff height, rounded: a height of 66 gives (66 + 2) / 4 = 17. At least
      // 1, so that a flat rectangle still leaves a usable limit for opening barlines.
      const int space = std::max(1, (sb->m_rcStaff.bottom - sb->m_rcStaff.top + 2) / 4);
      auto [clef, key] = carried.count(i) ? carried[i] : std::pair<int, int>{kDefaultClef, 0};
      const int staff = pageStaff + i;
      const bool truthClef = options.truthClefs && staff < int(options.truthClefs->size());
      if (truthClef) clef = ClefCode((*options.truthClefs)[size_t(staff)]);
      AccidentalBuffer buffer = {};
      AccidentalBuffer shownBuffer[2] = {};  // of the notes shown on the staff above, below
      int measure = 0, onset = 0, columnLeft = 0, columnRight = 0;
      bool grace = false, inChord = false;
      uint32_t previousTag = 0;
      for (SymbolRecord* r = FirstRecord(h, kWalkRow); r; r = NextRecord(h, kWalkRow)) {
        const uint32_t tag = r->m_dwTag;
        // Saved before previousTag moves on, which happens ahead of the branches so that the
        // continue for rests and grace notes cannot skip it.
        const uint32_t before = previousTag;
        previousTag = tag;
        const uint8_t* b = r->Bytes();
        auto u8 = [&](int off) { return off < r->m_nLength ? b[off] : uint8_t(0); };
        if (tag == kTagBarline) {
          // Counted as the measure numbering counts them.
          const bool opensNone = RepeatStartAfterSignature(before, u8(kBarlineTypeOffset));
          // Bounds are relative to the staff's left end. With a space of 17 the limit is 34: a
          // barline whose right edge is at 34 opens the system, one at 35 starts the next measure.
          if (r->m_rcBounds.right > kStartBarSpaces * space && !opensNone) {
            ++measure;
            // Accidentals hold within their measure only, so the staff's own buffer and both
            // neighbour buffers are emptied with each counted barline.
            std::fill(std::begin(buffer), std::end(buffer), uint8_t(0));
            for (AccidentalBuffer& b : shownBuffer) std::fill(std::begin(b), std::end(b), uint8_t(0));
          }
        } else if (tag == kTagClef) {
          if (!truthClef) clef = u8(kClefCodeByte) & 0x7F;
        } else if (tag == kTagKeySig) {
          const int count = u8(kKeySignCountByte);
          key = u8(kKeySignSignByte) == kKeySignFlats ? -count : count;
        } else if (IsColumnTag(tag)) {
          grace = tag == kTagGraceColumn;
          // The 32-bit time needs a record of at least 22 bytes; a shorter column counts as onset
          // 0.
          onset = r->m_nLength >= kColumnTimeByte + 4 ? int32_t(RecU32(r, kColumnTimeByte)) : 0;
          columnLeft = left + r->m_rcBounds.left;
          columnRight = left + r->m_rcBounds.right;
        } else if (tag == kTagStem) {
          const int value = u8(kStemValueByte);
          // For a rest or a grace stem this stays false, so the beam and note records after it are
          // not added to the chord before.
          inChord = !grace && !(value & kValueRest);
          if (!inChord) continue;
          ScoredChord c;
          c.staff = staff;
          c.measure = measure;
          c.onset = onset;
          c.value = value;
          c.dots = u8(kStemDotsByte) & 0x0F;
          c.stemFlags = u8(kStemFlagsOffset);
          c.voice = u8(kStemVoiceOffset);
          c.articulation = u8(kStemArticulationByte);
          c.fermata = u8(kStemFermataByte);
          c.beamCode = u8(kStemBeamCodeOffset);
          c.stemLeft = left + r->m_rcBounds.left;
          c.stemTop = top + r->m_rcBounds.top;
          c.stemRight = left + r->m_rcBounds.right;
          c.stemBottom = top + r->m_rcBounds.bottom;
          c.columnLeft = columnLeft;
          c.columnRight = columnRight;
          // Pushed before its heads are known; the records that follow fill it in through
          // out.back(). A stem without notes stays as a chord with no heads and yields no notes.
          out.push_back(c);
        } else if (tag == kTagBeam && inChord && !out.empty() && r->m_nLength >= kBeamGroupByte + 2) {
          out.back().beamGroup = RecU16(r, kBeamGroupByte);
          out.back().beamSlope = u8(kBeamSlopeByte);
        } else if (tag == kTagBeamCont && inChord && !out.empty() && r->m_nLength >= kBeamContGroupByte + 2) {
          // A continuation record holds the group id at another offset than the head record, and
          // the slope is left at 0.
          out.back().beamGroup = RecU16(r, kBeamContGroupByte);
        } else if (tag == kTagNote && inChord && !out.empty()) {
          ScoredHead n;
          n.position = u8(kNotePositionByte);
          n.accidental = u8(kNoteAccidentalByte);
          n.placement = u8(kNotePlacementByte);
          // 1 is the staff below, -1 the staff above; with both bits set, below wins.
          const int shown = n.placement & kNoteOnStaffBelow ? 1 : n.placement & kNoteOnStaffAbove ? -1 : 0;
          if (shown != 0 && starts.count(i + shown)) {
            // Shown on the neighbouring staff: its clef and key, and the chord counts there.
            const auto [shownClef, shownKey] = starts[i + shown];
            // Uses a buffer of its own, because an accidental at the same position code on the
            // chord's own staff belongs to another pitch.
            n.key = ComputeNoteKey(n.position, shownClef, n.accidental, shownBuffer[shown > 0 ? 1 : 0], shownKey);
            out.back().staff = staff + shown;
          } else {
            n.key = ComputeNoteKey(n.position, clef, n.accidental, buffer, key);
          }
          out.back().heads.push_back(n);
        }
      }
      // Clef and key as they stand at the staff's end, after any change within it, are what the
      // same staff of the next system starts from.
      carried[i] = {clef, key};
    }
    LeaveStaff(h, kWalkRow);
    // Makes staff numbers run on over the page: with two staves to a system, the third system
    // begins at 4.
    pageStaff += staves;
  }
  LeaveToHeader(h, kWalkRow);
  return out;
}

std::vector<ScoredNote> NotesOf(const std::vector<ScoredChord>& chords) {
  std::vector<ScoredNote> out;
  for (const ScoredChord& c : chords)
    for (const ScoredHead& n : c.heads) out.push_back({c.staff, c.measure, c.onset, n.key, c.value, c.dots});
  return out;
}

std::vector<ScoredNote> ReadScoreNotes(ScoreHeader* h, const ReadOptions& options) {
  return NotesOf(ReadScoreChords(h, options));
}

bool ReadOpenedScore(const std::string& path, const std::function<void(ScoreHeader*)>& read, std::string* error) {
  return ReadOpenedScoreContext(
      path, [&](CStoreContext& context) { read(context.m_pHeader); }, error);
}

bool ReadOpenedScoreContext(const std::string& path, const std::function<void(CStoreContext&)>& read,
                            std::string* error) {
  // As the program's: the conversion lays out the beams it changes through the editor.
  CScoreMidiService midi(&EditorStoreServices());
  // Both services must be in place before the document opens, since opening it runs the
  // conversion.
  SetScoreMidi(&midi);
  SetScoreControllerBridge(&ScoreTempoRenumbering());
  bool ok = false;
  {
    // The inner block destroys the document before the services are withdrawn below. The header
    // and context die with it, so the callback must copy out whatever it wants to keep.
    CEMFDoc doc;
    if (!doc.OnOpenDocument(path) || !doc.GetScoreEditor()) {
      *error = path + " could not be read";
    } else {
      read(*doc.GetScoreEditor());
      ok = true;
    }
  }
  SetScoreControllerBridge(nullptr);
  SetScoreMidi(nullptr);
  return ok;
}

bool ReadScoreFileChords(const std::string& path, const ReadOptions& options, std::vector<ScoredChord>* chords,
                         std::string* error) {
  return ReadOpenedScore(
      path, [&](ScoreHeader* h) { *chords = ReadScoreChords(h, options); }, error);
}

bool ReadScoreFile(const std::string& path, const ReadOptions& options, std::vector<ScoredNote>* notes,
                   std::string* error) {
  std::vector<ScoredChord> chords;
  // On failure the caller's notes are left as they were.
  if (!ReadScoreFileChords(path, options, &chords, error)) return false;
  *notes = NotesOf(chords);
  return true;
}

// With 10 truth notes, 8 recognised and 6 matched, precision is 6 / 8 = 0.750, recall 6 / 10 =
// 0.600 and F1 0.667.
std::string ScoreText(const NoteScore& s) {
  char line[200];
  std::snprintf(line, sizeof line, "notes truth %d recognised %d matched %d precision %.3f recall %.3f f1 %.3f\n",
                s.truth, s.recognised, s.matched, s.precision(), s.recall(), s.f1());
  std::string out = line;
  // Worked out here because the methods of NoteScore use the strict count; an empty side gives 0
  // instead of a division by zero.
  const double p = s.recognised ? double(s.matchedIgnoringValue) / s.recognised : 0;
  const double r = s.truth ? double(s.matchedIgnoringValue) / s.truth : 0;
  std::snprintf(line, sizeof line, "ignoring values: matched %d precision %.3f recall %.3f f1 %.3f\n",
                s.matchedIgnoringValue, p, r, p + r > 0 ? 2 * p * r / (p + r) : 0);
  return out + line;
}

std::string MismatchText(const NoteScore& s) {
  std::ostringstream o;
  auto put = [&o](const char* what, const ScoredNote& n) {
    o << what << " staff " << n.staff << " measure " << n.measure << " onset " << n.onset << " key " << n.key
      << " value " << n.value << " dots " << n.dots << '\n';
  };
  // Missed notes come in truth order and extra ones in reading order, not sorted together by
  // place.
  for (const ScoredNote& n : s.missed) put("missed", n);
  for (const ScoredNote& n : s.extra) put("extra", n);
  return o.str();
}

}  // namespace vuvoze::notescore
