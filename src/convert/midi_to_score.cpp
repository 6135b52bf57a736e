// A score made from a MIDI sequence: options, page skeleton, staff writing and finishing.

#include "convert/midi_to_score.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "convert/measure_reader.h"
#include "convert/midi_lyrics.h"
#include "convert/sequence_bridge.h"
#include "convert/voice_settings.h"
#include "editor/column_sketch.h"
#include "editor/score_drawer.h"
#include "editor/tie_insertion.h"
#include "midi/data_events.h"
#include "midi/measure_map.h"
#include "midi/mid_doc.h"
#include "midi/midi_text.h"
#include "midi/midi_event.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "platform/core/count_text.h"
#include "platform/core/progress.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "scorecontext/lyric_text.h"
#include "scorecontext/score_context.h"
#include "scorecontext/tempo_buffer.h"
#include "scoremidi/score_midi_api.h"
#include "store/barlines.h"
#include "store/chord_insertion.h"
#include "store/measure_numbers.h"
#include "store/record_stream.h"
#include "store/record_walk.h"
#include "store/score_editor_bridge.h"
#include "store/signatures.h"
#include "store/staff_block.h"
#include "store/stem_groups.h"
#include "store/store.h"
#include "store/store_blocks.h"
#include "store/store_rows.h"
#include "store/store_structure.h"
#include "store/system_spacing.h"

namespace vuvoze {

namespace {

constexpr char kPartName[] = "Part";
constexpr size_t kTitleChars = 47;
constexpr int kTreble = 1;
constexpr int kBass = 2;
constexpr uint8_t kKeySharps = 16;  // key signature sign of sharps
constexpr uint8_t kKeyFlats = 1;
constexpr uint8_t kAccSharp = 128;
constexpr uint8_t kAccFlat = 32;
constexpr uint8_t kAccNatural = 8;
// A tie starting at a note bends away from its stem: below an up stem, above a down one.
constexpr uint8_t kTieStartsAbove = kTieStarts;
constexpr uint8_t kTieStartsBelow = kTieStarts | 0x40;
constexpr uint8_t kTieEndBits = 0x0F;   // the low nibble: a tie that ends at the note
constexpr int kTreblePitchMiddle = 71;  // above it a lone note's stem points down
constexpr int kBassPitchMiddle = 50;
constexpr int kTrebleBottomStep = 37;  // diatonic number of E4, the treble staff's bottom line
constexpr int kBassBottomStep = 25;    // G2
constexpr int kDiatonicOfPitchClass[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
constexpr bool kBlackKey[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
constexpr int kSharpOrder[7] = {3, 0, 4, 1, 5, 2, 6};  // F C G D A E B as diatonic letters
constexpr int kFlatOrder[7] = {6, 2, 5, 1, 4, 0, 3};   // B E A D G C F
constexpr int kTripletNotes = 3;
constexpr int kTripletTime = 2;
constexpr double kMicrosecondsAMinute = 60000000.0;
constexpr int kLyricStyle = 1;  // the text style of lyrics
// Room kept between a chord column and the accidentals (or heads) of the next, in quarters of
// a line space.
constexpr int kColumnClearanceQuarterSpaces = 1;

// The record at an offset of the staff the edit row stands on; null when none is there.
SymbolRecord* EditRecordAt(ScoreHeader* h, int offset) { return RecordAt(RowStaffBlock(h, kEditRow), offset); }

int DenominatorOf(const CMeasureRecord& m) { return 1 << (m.m_bMeter & kMeterDenominatorMask); }

bool EnterStaffAt(ScoreHeader* h, int page, int system, int staff) {
  return LeaveToHeader(h, kEditRow) && GoToPart(h, kEditRow, 0) && GoToPage(h, kEditRow, page) &&
         GoToSystem(h, kEditRow, system) && GoToStaff(h, kEditRow, staff);
}

// ---- the working record of one conversion ----

struct StaffSource {
  int track = 0;
  int channel = -1;  // -1 every channel
  ConvTrack notes;
  bool hasNotes = false;
};

struct Conversion {
  CScoreContext& score;
  ScoreHeader* h;
  CMidDoc& doc;
  MidiSourceFacts facts;
  MidiToScoreOptions options;
  ConvSettings settings;
  ConvLayout layout;
  std::vector<ConvMeasure> measures;
  std::vector<std::vector<int>> keys;  // [staff][measure]: the key its track is in (sharps positive)
  std::vector<StaffSource> staves;
  std::vector<int> contentX;  // per measure, staff-relative x where its music may start
  std::vector<int> endX;      // per measure, staff-relative x of its closing barline
  // Per measure, how much wider than its room on the page every distance between its columns
  // is written (1 or more): the staff names' indent its system gets once the score is made
  // closes its music up by that much, and the heads and accidentals keep their size.
  std::vector<double> refit;
  int pointToStem = 0;       // how far left of the point it is given a chord's stem is written
  int syllablesInFile = 0;   // verses of the syllables of the file's words
  int syllablesLeftOut = 0;  // and of those that no note of the score sings
};

// The page and system of a measure.
void PlaceOfMeasure(const Conversion& c, int m, int* page, int* system, int* index) {
  const int mps = c.layout.measuresPerSystem;
  const int sys = m / mps;
  *page = sys / c.layout.systemsPerPage;
  *system = sys % c.layout.systemsPerPage;
  *index = m % mps;
}

// ---- the skeleton ----

void ConversionPageFormat(PageFormat* f) {
  *f = PageFormat{1,
                  4,
                  1,
                  3,
                  kConvPageScale,
                  4,
                  kConvPageWidth,
                  kConvPageHeight,
                  kConvPageMargin,
                  kConvPageMargin,
                  kConvPageMargin,
                  kConvPageMargin};
}

bool BuildSkeleton(Conversion& c) {
  ScoreHeader* h = c.h;
  const ConvLayout& L = c.layout;
  const int S = int(c.staves.size());
  ConversionPageFormat(&h->m_PageFormat);
  h->m_StaveTemplates.m_nCount = 0;
  if (h->m_StaveTemplates.Add(5, L.staffHeight, 0) != 0) return false;
  LeaveToHeader(h, kEditRow);
  if (!InsertPart(c.score.m_pStore, h, 0, kPartName, kPartName)) return false;
  StaffList* list = GetOwnStaffList(h, kEditRow);
  if (!list) return false;
  list->m_nSystemsPerPage = int16_t(L.systemsPerPage);
  for (int j = 0; j < S; ++j) {
    const int i = list->Append(j, false);
    if (i < 0) return false;
    StaffListEntry& e = list->m_aEntry[i];
    e.m_nPartStaff = uint8_t(j);
    e.m_nTemplate = 0;
    e.m_nSpacing = int16_t(L.staffHeight + L.staffGap);
    for (uint8_t& instrument : e.m_aInstrument) instrument = 0;
  }
  for (int page = 0; page < L.pageCount; ++page) {
    if (!InsertPage(c.score.m_pStore, h, page == 0 ? 0 : 1)) return false;
    const bool first = page == 0;
    const int systems = page + 1 == L.pageCount ? L.systemsOnLastPage : L.systemsPerPage;
    int top = first ? kConvFirstPageTop : kConvLaterPageTop;
    for (int s = 0; s < systems; ++s) {
      const int bottom = top + S * L.staffHeight + (S - 1) * L.staffGap;
      if (!InsertSystem(c.score.m_pStore, h, s == 0 ? 0 : 1, Rect16(kConvSystemLeft, top, kConvSystemRight, bottom)))
        return false;
      int y = top;
      for (int j = 0; j < S; ++j) {
        if (!InsertStaffBlock(h, j == 0 ? 0 : 1, Rect16(kConvSystemLeft, y, kConvSystemRight, y + L.staffHeight)))
          return false;
        y += L.staffHeight + L.staffGap;
      }
      LeaveStaff(h, kEditRow);
      top = bottom + L.systemGap;
    }
    // The next page goes after this one: the row stands on it, not above it.
    LeaveToHeader(h, kEditRow);
    if (!GoToPart(h, kEditRow, 0) || !GoToPage(h, kEditRow, page)) return false;
  }
  LeaveToHeader(h, kEditRow);
  GoToPart(h, kEditRow, 0);
  return true;
}

// ---- signatures and barlines ----

Rect16 RecordRect(ScoreHeader* h, int offset) {
  SymbolRecord* r = EditRecordAt(h, offset);
  return r ? r->m_rcBounds : Rect16();
}

// The time signature measure m is written with: a pickup measure (and the last measure that
// completes it) gets the full one.
std::pair<int, int> WrittenMeter(const Conversion& c, int m) {
  const int M = int(c.measures.size());
  int num = c.measures[size_t(m)].numerator;
  const int den = c.measures[size_t(m)].denominator;
  if (M >= 3 && (m == 0 || m == M - 1)) {
    const ConvMeasure &a = c.measures[0], &b = c.measures[1], &z = c.measures[size_t(M - 1)];
    if (a.denominator == b.denominator && z.denominator == b.denominator && a.numerator + z.numerator == b.numerator)
      num = b.numerator;
  }
  return {num, den};
}

// Rough widths of signatures not yet written, in note steps, each with the note step after it:
// they only say how much of a system's room its later measures will want; each measure is
// sized with its own signatures written.
constexpr int kKeyAccidentalNoteSteps = 2;  // one sharp or flat of a key signature
constexpr int kTimeSignatureNoteSteps = 5;

// The least room measure m's music needs between its content start and end x (below).
int LeastContentWidth(Conversion& c, int m);

// The clefs, keys, time signatures and barlines of every system; fills contentX and endX.
// Each measure is as wide as the even grid of its system gives it, unless its music needs more.
void WriteFrames(Conversion& c) {
  ScoreHeader* h = c.h;
  const ConvLayout& L = c.layout;
  const int M = int(c.measures.size());
  const int S = int(c.staves.size());
  std::vector<int> content(size_t(M), 0);
  for (int m = 0; m < M; ++m) content[size_t(m)] = LeastContentWidth(c, m);
  // The room a measure inside a system takes before and after its music: a note step after
  // the barline and two before the music, two after it; and a signature where one changes.
  std::vector<int> expectedOverhead(size_t(M), 5 * L.noteStep);
  {
    std::vector<int> keys(size_t(S), 0);
    std::pair<int, int> meter{0, 0};
    for (int m = 0; m < M; ++m) {
      int accidentals = 0;
      for (int j = 0; j < S; ++j) {
        const int key = c.keys[size_t(j)][size_t(m)];
        if (key != keys[size_t(j)]) accidentals = std::max(accidentals, std::max(std::abs(key), 1));
        keys[size_t(j)] = key;
      }
      expectedOverhead[size_t(m)] += accidentals * kKeyAccidentalNoteSteps * L.noteStep;
      if (WrittenMeter(c, m) != meter) expectedOverhead[size_t(m)] += kTimeSignatureNoteSteps * L.noteStep;
      meter = WrittenMeter(c, m);
    }
  }
  int lastNum = 0, lastDen = 0;
  std::vector<int> lastKeys(size_t(S), 0);
  int measureStart = 0;  // staff x of the barline (or staff start) the measure opens with
  for (int m = 0; m < M; ++m) {
    int page, system, index;
    PlaceOfMeasure(c, m, &page, &system, &index);
    if (!EnterStaffAt(h, page, system, 0)) return;
    const Rect16 block = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
    const int ox = block.left;
    const int midY = (block.top + block.bottom) / 2;
    // The last system's measures share its width.
    const int inSystem = std::min(L.measuresPerSystem, M - (m - index));
    if (index == 0) measureStart = L.BarlineX(0, inSystem) - ox;
    const int systemEnd = std::min(L.BarlineX(inSystem, inSystem), int(block.right) - 1) - ox;
    int x = measureStart + L.noteStep;  // staff-relative
    if (index == 0) {
      // Every staff of the system opens with its own clef.
      for (int j = 0; j < S; ++j) {
        if (!EnterStaffAt(h, page, system, j)) continue;
        const int clef = c.staves[size_t(j)].notes.clef == kBass ? kClefBass : kClefTreble;
        const Rect16 b = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
        const int at = InsertClef(c.score, {b.left + L.noteStep, (b.top + b.bottom) / 2}, clef);
        if (at < 0) continue;
        // The clef takes its glyph's width, so that what follows it stands clear of it.
        c.score.Editor().LayoutClef(c.score, at, L.noteStep, kEditRow);
        x = std::max<int>(x, RecordRect(h, at).right + L.noteStep);
      }
      EnterStaffAt(h, page, system, 0);
      x = std::max(x, 5 * L.noteStep);
    }
    // The keys at the measure start, each staff its own track's, when one changed (and at the
    // start of every system that is not in C).
    bool keyChanged = false, anyKey = false;
    for (int j = 0; j < S; ++j) {
      const int key = c.keys[size_t(j)][size_t(m)];
      keyChanged = keyChanged || key != lastKeys[size_t(j)];
      anyKey = anyKey || key != 0;
    }
    if (keyChanged || (index == 0 && anyKey)) {
      int16_t widths[kMaxStaves] = {}, offsets[kMaxStaves] = {};
      uint8_t signs[kMaxStaffListEntries] = {}, counts[kMaxStaffListEntries] = {};
      for (int j = 0; j < S && j < kMaxStaffListEntries; ++j) {
        const int key = c.keys[size_t(j)][size_t(m)];
        widths[j] = int16_t(block.Height());
        signs[j] = key < 0 ? kKeyFlats : kKeySharps;
        counts[j] = uint8_t(std::min(std::abs(key), 7));
        lastKeys[size_t(j)] = key;
      }
      const int at = InsertKeySignatures(c.score, {ox + x, midY}, widths, offsets, signs, counts);
      if (at >= 0) x = std::max<int>(x, RecordRect(h, at).right + L.noteStep);
      EnterStaffAt(h, page, system, 0);
    }
    // The time signature when it changed.
    const auto [num, den] = WrittenMeter(c, m);
    if (num != lastNum || den != lastDen) {
      const int at = InsertTimeSignature(c.score, {ox + x, midY}, num, den, 0);
      if (at >= 0) x = std::max<int>(x, RecordRect(h, at).right + L.noteStep);
      EnterStaffAt(h, page, system, 0);
      lastNum = num;
      lastDen = den;
    }
    c.contentX[size_t(m)] = x + 2 * L.noteStep;
    // This measure's width out of what is left of the system, the later ones' expected.
    const int later = inSystem - index;
    std::vector<MeasureRoom> rooms(static_cast<size_t>(later));
    for (int k = 0; k < later; ++k)
      rooms[size_t(k)] = {L.BarlineX(index + k + 1, inSystem) - L.BarlineX(index + k, inSystem),
                          expectedOverhead[size_t(m + k)], content[size_t(m + k)]};
    rooms[0].overhead = c.contentX[size_t(m)] - measureStart + 2 * L.noteStep;
    const int measureEnd =
        index + 1 == inSystem
            ? systemEnd
            : std::min(systemEnd, measureStart + ShareSystemWidth(systemEnd - measureStart, rooms)[0]);
    c.endX[size_t(m)] = measureEnd - 2 * L.noteStep;
    // The closing barline (the last one of the score is a final barline).
    const int type = m + 1 == M ? kBarlineEnding : kBarlineSingle;
    InsertBarline(h, {ox + measureEnd, midY}, type);
    measureStart = measureEnd;
  }
}

// ---- notes ----

// The accidentals in force in a measure, by diatonic number.
struct AccidentalTable {
  uint8_t state[128] = {};
  void Reset(int key) {
    std::memset(state, 0, sizeof state);
    for (int k = 0; k < std::min(std::abs(key), 7); ++k) {
      const int letter = key > 0 ? kSharpOrder[k] : kFlatOrder[k];
      for (int octave = 0; octave < 10; ++octave) {
        const int d = octave * 7 + letter;
        if (d < 128) state[d] = key > 0 ? kAccSharp : kAccFlat;
      }
    }
  }
};

// Where a key is written: its position code under the clef and the accidental to print.
int NotePosition(int key, int clef, int spellingKey, AccidentalTable& acc, uint8_t* accidental) {
  const int octave = key / 12, pc = key % 12;
  int d = octave * 7 + kDiatonicOfPitchClass[pc];
  *accidental = 0;
  if (!kBlackKey[pc]) {
    if (acc.state[d] == kAccSharp || acc.state[d] == kAccFlat) {
      acc.state[d] = kAccNatural;
      *accidental = kAccNatural;
    }
  } else if (spellingKey < 0) {
    d += 1;  // written as the natural above, flattened
    if (acc.state[d] != kAccFlat) {
      acc.state[d] = kAccFlat;
      *accidental = kAccFlat;
    }
  } else if (acc.state[d] != kAccSharp) {
    acc.state[d] = kAccSharp;
    *accidental = kAccSharp;
  }
  return kPositionBottomLine + d - (clef == kBass ? kBassBottomStep : kTrebleBottomStep);
}

int YOfPosition(const Rect16& block, int position) {
  return int(block.bottom - (block.bottom - block.top) * 0.125 * (position - kPositionBottomLine) + 0.5);
}

// Stems of beamed groups in a one-voice measure follow the group's average key.
void TurnBeamedStems(std::vector<ConvItem>& items, int clef) {
  const int middle = clef == kBass ? kBassPitchMiddle : kTreblePitchMiddle;
  size_t i = 0;
  while (i < items.size()) {
    if (!(items[i].stemFlags & kConvBeamed) || !items[i].IsNote() || items[i].code < 0) {
      ++i;
      continue;
    }
    size_t j = i;
    int64_t sum = 0;
    int n = 0;
    while (j < items.size() && items[j].IsNote() && (items[j].stemFlags & kConvBeamed)) {
      sum += items[j].key;
      ++n;
      const bool last = items[j].beamsRight == 0 && items[j].code > 0;
      ++j;
      if (last) {
        while (j < items.size() && items[j].code < 0) {
          sum += items[j].key;
          ++n;
          ++j;
        }
        break;
      }
    }
    if (n > 0 && (sum + (n + 1) / 2) / n > middle)
      for (size_t k = i; k < j; ++k) items[k].stemFlags = (items[k].stemFlags & ~kConvStemUp) | kConvStemDown;
    i = j;
  }
}

// Moves the chord column at *column right, so that its left edge (accidentals included)
// reaches staff x `left`; it keeps its place before the next column and the measure's
// barline, which the score's timing and the order of its records rely on. The distance moved.
int MoveColumnRightTo(Conversion& c, int* column, int left) {
  StaffBlock* block = RowStaffBlock(c.h, kEditRow);
  SymbolRecord* moved = block && *column >= 0 ? RecordAt(block, *column) : nullptr;
  if (!moved || moved->m_dwTag != kTagChordColumn || moved->m_rcBounds.left >= left) return 0;
  int dx = left - moved->m_rcBounds.left;
  const uint8_t* end = block->RecordArea() + block->m_nUsed;
  for (int at = *column + std::max(1, GetTopRecordLength(moved, end)); RecordAt(block, at);) {
    const SymbolRecord* r = RecordAt(block, at);
    if (r->m_dwTag == kTagChordColumn || r->m_dwTag == kTagBarline) {
      dx = std::min(dx, r->m_rcBounds.left - moved->m_rcBounds.left - 1);
      break;
    }
    at += std::max(1, GetTopRecordLength(r, end));
  }
  if (dx <= 0) return 0;
  CVrteCursor(&c.score, kEditRow, *column).OffsetColumn(dx);
  if (const int laid = c.score.Editor().LayoutChord(c.score, *column, kLayoutModeAuto, kEditRow, 0); laid >= 0)
    *column = laid;
  return dx;
}

// The voice whose next item of the measure starts first (the lower voice of a tie); -1 when
// every voice is done.
int EarliestVoice(const ConvTrack& notes, int m, const std::vector<size_t>& cursor) {
  int best = -1;
  for (int v = 0; v < notes.voiceCount; ++v) {
    const auto& items = notes.voices[size_t(v)][size_t(m)];
    if (cursor[size_t(v)] >= items.size()) continue;
    if (best < 0 || items[cursor[size_t(v)]].start < notes.voices[size_t(best)][size_t(m)][cursor[size_t(best)]].start)
      best = v;
  }
  return best;
}

// Where each start of a measure gets its column: the x its time gives it, moved right as far
// as the column before it and the accidentals of its own notes need, so that no accidental is
// written over the heads before it. Each column is placed before it is written: moving one
// once the columns after it stand would leave its beams and ties behind or pass them.
struct PlannedColumn {
  int32_t start = 0;
  int timeX = 0;      // staff x of its start (a rest's a note step further right)
  ColumnSketch room;  // what its notes take around that x
  int x = 0;          // staff x it is written at
  int latest = 0;     // the furthest right it may go and still leave the columns after it room
};

// How far right of a column's stem the next one's goes, each taking the room sketched around
// its stem: when a system's music closes up by `refit`, each stem keeps its place relative to
// the staff and its heads and accidentals their size, so the whole distance is widened by it.
int SpacingAfter(const ColumnSketch& before, const ColumnSketch& next, int clearance, double refit) {
  return int(std::ceil((before.right - next.left + clearance) * refit));
}

// The columns of one staff's measure m in the order they are written; x0 and x1 bound the x
// of its starts, `clearance` is the room kept between a column and the next one's accidentals.
std::vector<PlannedColumn> PlanMeasureColumns(Conversion& c, const ConvTrack& notes, int m, int clef, int spellingKey,
                                              int x0, int x1, int clearance) {
  const ConvMeasure& ms = c.measures[size_t(m)];
  const int32_t length = std::max<int32_t>(1, ms.end - ms.start);
  AccidentalTable acc;
  acc.Reset(spellingKey);
  std::vector<PlannedColumn> plan;
  std::vector<std::vector<SketchedNote>> heads;
  std::vector<int> values, dots;
  std::vector<size_t> cursor(size_t(notes.voiceCount), 0);
  for (int v = EarliestVoice(notes, m, cursor); v >= 0; v = EarliestVoice(notes, m, cursor)) {
    const ConvItem& it = notes.voices[size_t(v)][size_t(m)][cursor[size_t(v)]++];
    if (plan.empty() || plan.back().start != it.start) {
      PlannedColumn next;
      next.start = it.start;
      next.timeX = x0 + int(int64_t(x1 - x0) * (it.start - ms.start) / length) + (it.IsNote() ? 0 : c.layout.noteStep);
      plan.push_back(next);
      heads.emplace_back();
      values.push_back(0);
      dots.push_back(0);
    }
    if (!it.IsNote()) continue;
    uint8_t accidental = 0;
    const int position = NotePosition(it.key, clef, spellingKey, acc, &accidental);
    heads.back().push_back({position, accidental});
    if (values.back() == 0) values.back() = std::abs(it.code);
    dots.back() = std::max(dots.back(), it.dots);
  }
  if (plan.empty()) return plan;
  // A column without notes (rests) is taken as wide as a black head.
  constexpr int kBlackHeadValue = 4;  // the value code of a quarter note
  const ColumnSketch restRoom = SketchChordColumn(c.score, kEditRow, kBlackHeadValue, 0, {{kPositionBottomLine, 0}});
  for (size_t i = 0; i < plan.size(); ++i)
    plan[i].room = heads[i].empty() ? restRoom : SketchChordColumn(c.score, kEditRow, values[i], dots[i], heads[i]);
  const double refit = c.refit[size_t(m)];
  // The room one column leaves before the next one's x.
  auto need = [&](size_t i) { return SpacingAfter(plan[i - 1].room, plan[i].room, clearance, refit); };
  // From the left: each at its time, or right of the column before it, the first one's
  // accidentals clear of the signatures.
  for (size_t i = 0; i < plan.size(); ++i)
    plan[i].x = std::max(plan[i].timeX, i == 0 ? x0 + c.pointToStem - plan[i].room.left : plan[i - 1].x + need(i));
  // The last column ends before the barline (x1 stands two note steps before it); a measure
  // too full for that is pressed evenly back into its room.
  const int end = std::max(plan.back().timeX, x1 + c.layout.noteStep - int(std::ceil(plan.back().room.right * refit)));
  // The furthest right each may stand and leave the columns after it their room.
  plan.back().latest = end;
  for (size_t i = plan.size() - 1; i > 0; --i) plan[i - 1].latest = plan[i].latest - need(i);
  if (plan.front().latest >= plan.front().x) {
    // It all fits: columns pushed past the end come back as far as their room allows.
    for (PlannedColumn& p : plan) p.x = std::min(p.x, p.latest);
  } else if (plan.size() > 1 && plan.back().x > plan.front().x) {
    const int first = plan.front().x, last = plan.back().x;
    const int room = std::max(0, end - first);
    for (PlannedColumn& p : plan) p.x = first + int(int64_t(p.x - first) * room / (last - first));
  }
  for (PlannedColumn& p : plan) p.latest = std::max(p.latest, p.x);
  return plan;
}

// The least room measure m's music needs between its content start and end x on any staff:
// its columns side by side, each clear of the one before it, the first one's accidentals from
// the start and the last one's heads, stem and dots up to the end.
int LeastContentWidth(Conversion& c, int m) {
  int page, system, index;
  PlaceOfMeasure(c, m, &page, &system, &index);
  const int clearance = c.layout.noteStep * kColumnClearanceQuarterSpaces / 2;
  const double refit = c.refit[size_t(m)];
  int least = 0;
  for (size_t j = 0; j < c.staves.size(); ++j) {
    const StaffSource& src = c.staves[j];
    if (!src.hasNotes || !EnterStaffAt(c.h, page, system, int(j))) continue;
    const std::vector<PlannedColumn> plan =
        PlanMeasureColumns(c, src.notes, m, src.notes.clef, c.keys[j][size_t(m)], 0, 1, clearance);
    if (plan.empty()) continue;
    int width = c.pointToStem - plan.front().room.left - c.layout.noteStep;
    for (size_t i = 1; i < plan.size(); ++i) width += SpacingAfter(plan[i - 1].room, plan[i].room, clearance, refit);
    width += int(std::ceil(plan.back().room.right * refit));
    least = std::max(least, width);
  }
  return least;
}

struct PendingTriplet {
  int count = 0;
  int code = 0;
  int dots = 0;
  int left = 0;
  int right = 0;
  int top = 0;
};

// Writes the chords and rests of one measure of one staff.
void WriteMeasureChords(Conversion& c, int staff, int m) {
  ScoreHeader* h = c.h;
  StaffSource& src = c.staves[size_t(staff)];
  const ConvMeasure& ms = c.measures[size_t(m)];
  int page, system, index;
  PlaceOfMeasure(c, m, &page, &system, &index);
  if (!EnterStaffAt(h, page, system, staff)) return;
  const Rect16 block = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
  const int clef = src.notes.clef;
  const int spellingKey = c.keys[size_t(staff)][size_t(m)];
  AccidentalTable acc;
  acc.Reset(spellingKey);
  const int voices = src.notes.voiceCount;
  bool singleVoice = true;
  for (int v = 1; v < voices; ++v)
    if (!src.notes.voices[size_t(v)][size_t(m)].empty()) singleVoice = false;
  for (int v = 0; v < voices; ++v) {
    auto& items = src.notes.voices[size_t(v)][size_t(m)];
    GroupBeams(items, ms, c.settings);
    if (singleVoice && v == 0) TurnBeamedStems(items, clef);
  }
  std::vector<size_t> cursor(size_t(voices), 0);
  const int x0 = c.contentX[size_t(m)], x1 = std::max(c.endX[size_t(m)], x0 + 1);
  const int clearance = c.layout.noteStep * kColumnClearanceQuarterSpaces / 2;
  const std::vector<PlannedColumn> plan = PlanMeasureColumns(c, src.notes, m, clef, spellingKey, x0, x1, clearance);
  size_t planned = 0;   // the plan's column of the start being written
  int lastStartX = 0;   // page x right of which the next start's column goes: its point and anchor
  Rect16 lastColumn{};  // the last column written (heads, stems, dots, accidentals), staff x
  int lastStemX = 0;    // and the x of its stem
  bool anyColumn = false;
  struct StartColumn {
    int x;       // page x it was written at
    int offset;  // where it stands in the staff
  };
  std::map<int32_t, StartColumn> columnAtStart;  // the column written at a start
  int firstColumn = -1;                          // the measure's first chord column
  bool firstPlaced = false;                      // and whether it stands clear of the signatures
  PendingTriplet triplet;
  const int middle = clef == kBass ? kBassPitchMiddle : kTreblePitchMiddle;
  for (int best = EarliestVoice(src.notes, m, cursor); best >= 0; best = EarliestVoice(src.notes, m, cursor)) {
    auto& items = src.notes.voices[size_t(best)][size_t(m)];
    ConvItem& it = items[cursor[size_t(best)]++];
    while (planned + 1 < plan.size() && plan[planned].start != it.start) ++planned;
    // What starts together stands in one column, which the score plays as one time: a rest
    // beside a note of another voice joins the note's column (one in a column of its own
    // would start when the note ends, and push its voice's later notes past the barline).
    const auto together = columnAtStart.find(it.start);
    const bool joins = together != columnAtStart.end();
    // A new start opens a column where the plan puts it, further right when the column before
    // it came out wider than planned (while that leaves the columns after it room), and right
    // of every column before it: however close the grid's starts stand on a crowded staff,
    // none is drawn into the column before it (it would sound with that column, and its
    // voice's later notes a grid step early).
    const PlannedColumn& place = plan[planned];
    int x = place.x;
    if (!joins && firstColumn >= 0 && !firstPlaced) {
      // The measure's first column, whole now, keeps clear of the clef, key or time signature
      // before it; it moves before the next column is written, which is then placed after it.
      lastStemX += MoveColumnRightTo(c, &firstColumn, x0);
      firstPlaced = true;
      lastColumn = RecordRect(h, firstColumn);
      lastStartX = std::max(lastStartX, block.left + lastColumn.left);
    }
    if (!joins && anyColumn) {
      // The left edge it will have, kept right of the column before by that column's width.
      const ColumnSketch before{lastColumn.left - lastStemX, lastColumn.right - lastStemX};
      const int clear = lastStemX + SpacingAfter(before, place.room, clearance, c.refit[size_t(m)]) + c.pointToStem;
      x = std::max(x, std::min(clear, place.latest));
    }
    const int px = joins ? together->second.x : std::max(block.left + x, lastStartX + 1);
    int py = (block.top + block.bottom) / 2;
    uint8_t accidental = 0;
    int position = kPositionBottomLine + 4;
    // The accidentals in force once this note stands: they hold only if it is written.
    AccidentalTable written = acc;
    if (it.IsNote()) {
      position = NotePosition(it.key, clef, spellingKey, written, &accidental);
      py = YOfPosition(block, position);
    }
    int column = -1;
    if (it.IsNote() && it.code < 0) {
      // A note of a chord goes onto the stem just written at its start, however near the
      // column before it stands.
      column = joins ? AddNoteToChord(c.score, {px, py}, 0, together->second.offset) : -1;
    } else if (it.IsNote()) {
      int flags = it.stemFlags;
      if (singleVoice && !(flags & kConvBeamed) && it.key > middle && (flags & kConvStemUp))
        flags = (flags & ~kConvStemUp) | kConvStemDown;
      it.stemFlags = flags;
      // Chords are written from left to right: one beamed from the left continues the group
      // of the chord before it (its own beams to the right follow from its value when the next
      // chord joins), only the first chord of a group opens one.
      const int beamCode = it.beamsLeft > 0 ? (it.beamsLeft & 0x0F) << 4 : (it.beamsRight & 0x0F);
      column = InsertChord(c.score, {px, py}, it.code, it.dots, flags & 0x0F, true, beamCode, best, true,
                           joins ? together->second.offset : kNewColumnAtPoint);
    } else {
      column = InsertChord(c.score, {px, py}, it.code, it.dots, 0, false, 0, best, false,
                           joins ? together->second.offset : kNewColumnAtPoint);
    }
    if (column >= 0 && !joins && it.code > 0) columnAtStart.emplace(it.start, StartColumn{px, column});
    if (column < 0) {
      // The store took no more: a note whose start is lost here is not in the score.
      if (it.IsNote() && !it.continued) ++src.notes.leftOut.unwritten;
      continue;
    }
    acc = written;
    const int stemOffset = GetStemOffset(h, kEditRow);
    if (it.code > 0 || !it.IsNote()) {
      if (SymbolRecord* stem = EditRecordAt(h, stemOffset))
        ChangeNoteVoice(h->m_aRow[kEditRow].m_pStaff, stem, kUserVoice | best);
    }
    if (it.IsNote()) {
      const int noteOffset = GetNoteOffset(h, kEditRow);
      if (SymbolRecord* note = EditRecordAt(h, noteOffset)) {
        uint8_t* b = note->Bytes();
        b[kNotePlaybackOffsetA] = it.velocity;
        b[kNotePlaybackOffsetB] = it.velocity;
        if (accidental) b[kNoteAccidentalByte] = accidental;
        b[kNoteTies] = it.tieOn ? ((it.stemFlags & kConvStemDown) ? kTieStartsAbove : kTieStartsBelow) : 0;
      }
    }
    if (!it.lyric.empty()) {
      CVrteCursor chord(&c.score, kEditRow, column);
      if (chord.SetLyric(it.lyric.c_str())) chord.SetLyricStyleIndex(kLyricStyle);
    }
    // Laying a beam group out again may move the column: it is found by its new offset.
    if (const int laid = c.score.Editor().LayoutChord(c.score, column, kLayoutModeAuto, kEditRow, 0); laid >= 0)
      column = laid;
    const auto here = columnAtStart.find(it.start);
    if (here != columnAtStart.end()) here->second.offset = column;
    if (!joins && (it.code > 0 || !it.IsNote()) && firstColumn < 0) firstColumn = column;
    if (here != columnAtStart.end()) {
      lastStartX = std::max({lastStartX, here->second.x, block.left + RecordRect(h, column).left});
      lastColumn = RecordRect(h, column);
      anyColumn = true;
      if (it.IsNote() && !joins)
        if (const SymbolRecord* stem = EditRecordAt(h, GetStemOffset(h, kEditRow)); stem && stem->m_dwTag == kTagStem)
          c.pointToStem = px - block.left - (stem->m_rcBounds.left + stem->m_nAnchorOffset);
      if (!joins) lastStemX = px - block.left - c.pointToStem;
    }
    // Three triplet notes of one value (or two of which one is twice the other) are grouped.
    if (it.IsNote() && it.code > 0) {
      if (it.triplet) {
        const Rect16 r = RecordRect(h, column);
        if (triplet.count == 0 || triplet.count >= kTripletNotes) {
          triplet = PendingTriplet{0, it.code, it.dots, block.left + r.left, 0, block.top + r.top};
        }
        ++triplet.count;
        triplet.right = block.left + r.right;
        triplet.top = std::min<int>(triplet.top, block.top + r.top);
        const bool three = triplet.count == kTripletNotes && it.code == triplet.code && it.dots == triplet.dots;
        const bool two = triplet.count == 2 && it.dots == triplet.dots && std::abs(it.code - triplet.code) == 1;
        if (three || two) {
          const Rect area{triplet.left, triplet.top, triplet.right + 10, int(block.bottom) + 50};
          GroupStemsInRect(h, area, kTripletNotes, kTripletTime);
          EnterStaffAt(h, page, system, staff);
          triplet.count = 0;
        }
      } else {
        triplet.count = 0;
      }
    }
  }
  // A measure of one column: it too keeps clear of the signatures.
  if (!firstPlaced) MoveColumnRightTo(c, &firstColumn, x0);
}

// One stage of the conversion on the shared progress display, one step a unit of work; a
// stage without a display (none could be opened) simply runs.
class StageProgress {
 public:
  StageProgress(uint32_t text, int64_t steps) : m_bShown(BeginProgress(text, true) != 0) {
    if (!m_bShown) return;
    SetProgressRange(0, int(std::clamp<int64_t>(steps, 1, kMaxProgressSteps)));
    SetProgressStep(1);
  }
  ~StageProgress() {
    if (m_bShown) EndProgress();
  }
  StageProgress(const StageProgress&) = delete;
  StageProgress& operator=(const StageProgress&) = delete;
  // False once the user has cancelled.
  bool Step() { return !m_bShown || StepProgress() != 0; }

 private:
  static constexpr int64_t kMaxProgressSteps = 32767;
  bool m_bShown;
};

// Every staff's measures, one progress step a staff and measure; false when cancelled.
bool WriteStaves(Conversion& c) {
  StageProgress progress(kStrMidiToVezStage1, int64_t(c.staves.size()) * int64_t(c.measures.size()));
  for (size_t j = 0; j < c.staves.size(); ++j) {
    for (size_t m = 0; m < c.measures.size(); ++m) {
      if (!progress.Step()) return false;
      if (c.staves[j].hasNotes) WriteMeasureChords(c, int(j), int(m));
    }
  }
  return true;
}

// ---- the notes the score does not get ----

// The notes of the tracks and channels that no staff reads: the drums of a drum track or of a
// one-track file read by channel, and the other channels of a drum track read on one.
ConvLeftOut CountUnreadNotes(Conversion& c, int* notesInFile) {
  std::vector<uint32_t> read(size_t(c.facts.trackCount), 0);
  for (const StaffSource& s : c.staves) {
    if (s.track < 0 || s.track >= c.facts.trackCount) continue;
    if (s.channel == -1) read[size_t(s.track)] = ~0u;
    if (s.channel >= 0) read[size_t(s.track)] |= 1u << s.channel;
  }
  ConvLeftOut out;
  *notesInFile = 0;
  for (int t = 0; t < c.facts.trackCount; ++t)
    for (const ConvInputNote& n : ReadTrackNotes(c.doc, t, -1)) {
      ++*notesInFile;
      if (read[size_t(t)] & (1u << n.channel)) continue;
      ++(n.channel == kDrumChannel ? out.drums : out.noStaff);
    }
  return out;
}

// Tells the user how many of the file's notes, and of its words' syllables, the score lacks
// and why; nothing when it has them all.
void ReportLeftOut(const ConvLeftOut& left, int notesInFile, int maxVoices, int syllablesLeftOut, int syllablesInFile) {
  std::string text;
  if (left.Total() > 0) {
    std::string reasons;
    auto add = [&](int count, uint32_t one, uint32_t many, const std::string& more = {}) {
      if (count == 0) return;
      if (!reasons.empty()) reasons += "\n";
      reasons += FormatCount(count, one, many, more);
    };
    add(left.voices, kStrLeftOutVoices, kStrLeftOutVoices, std::to_string(maxVoices));
    add(left.tooShort, kStrLeftOutShortOne, kStrLeftOutShort);
    add(left.drums, kStrLeftOutDrumsOne, kStrLeftOutDrums);
    add(left.noStaff, kStrLeftOutNoStaffOne, kStrLeftOutNoStaff);
    add(left.unwritten, kStrLeftOutUnwrittenOne, kStrLeftOutUnwritten);
    text = FormatCount(left.Total(), kStrNotesLeftOutOne, kStrNotesLeftOut, std::to_string(notesInFile), reasons);
  }
  if (syllablesLeftOut > 0) {
    if (!text.empty()) text += "\n\n";
    text += FormatCount(syllablesLeftOut, kStrSyllableLeftOut, kStrSyllablesLeftOut, std::to_string(syllablesInFile));
  }
  if (!text.empty()) Ui().MessageBox(text, ProgramName(), kMbOk | kMbIconWarning);
}

// ---- keys and words of the tracks ----

// Each staff is in the key of its own track, else in that of the song's first track.
void ReadStaffKeys(Conversion& c, int32_t tolerance) {
  std::vector<int> first;
  ReadTrackKeys(c.doc, 0, c.measures, tolerance, &first);
  c.keys.assign(c.staves.size(), first);
  for (size_t j = 0; j < c.staves.size(); ++j) {
    std::vector<int> own;
    if (c.staves[j].track != 0 && ReadTrackKeys(c.doc, c.staves[j].track, c.measures, tolerance, &own))
      c.keys[j] = std::move(own);
  }
}

// The words of every track go onto the notes they are sung on: a track's own words onto its
// staff (of several staves of one track, the one that sings most of them), the words of a
// track without notes onto the staff that sings most of them. Each track of words after the
// first on a staff is its next verse (as LilyPond writes the verses of a song, one track
// each); the syllables that find no place are counted for the end message.
void AttachWords(Conversion& c, std::vector<std::vector<ConvInputNote>>& notes, int32_t tolerance) {
  const uint8_t verseFormat = ScoreVerseFormat(c.h);
  const bool leftAligned = (verseFormat & kSyllableLeftAligned) != 0;
  std::vector<int> versesOfStaff(c.staves.size(), 0);
  for (int t = 0; t < c.facts.trackCount; ++t) {
    const std::vector<MidiSyllable> words = ReadTrackSyllables(c.doc, t, t == c.facts.karaokeWordsTrack, leftAligned);
    if (words.empty()) continue;
    std::vector<size_t> candidates;
    for (size_t j = 0; j < c.staves.size(); ++j)
      if (c.staves[j].track == t && c.staves[j].channel != -2) candidates.push_back(j);
    if (candidates.empty())
      for (size_t j = 0; j < c.staves.size(); ++j)
        if (c.staves[j].channel != -2) candidates.push_back(j);
    int best = -1, bestSung = 0;
    for (size_t j : candidates) {
      const int sung = CountSungSyllables(notes[j], words, tolerance);
      if (sung > bestSung) {
        best = int(j);
        bestSung = sung;
      }
    }
    c.syllablesInFile += CountSyllableVerses(words);
    if (best < 0) {
      c.syllablesLeftOut += CountSyllableVerses(words);
      continue;
    }
    int& verses = versesOfStaff[size_t(best)];
    const SyllablesAttached attached = AttachSyllables(notes[size_t(best)], words, tolerance, verses, verseFormat);
    verses += attached.verses;
    c.syllablesLeftOut += attached.leftOut;
  }
}

// ---- the arrangement after all staves are written ----

// A stem without notes: a rest.
bool IsRestStem(const SymbolRecord* stem) { return (RecU8(stem, kStemNotesOffset) >> 4) == 0; }

// The stems of the column at `column`, in voice order (at most maxVoices, the voices a staff
// may take).
std::vector<int> ColumnStemsByVoice(StaffBlock* block, int column, int maxVoices) {
  std::vector<int> stems;
  const SymbolRecord* col = RecordAt(block, column);
  if (!col) return stems;
  const uint8_t* end = block->RecordArea() + block->m_nUsed;
  const int last = column + GetTopRecordLength(col, end);
  for (int at = column + col->m_nLength; at < last;) {
    const SymbolRecord* r = RecordAt(block, at);
    if (!r) break;
    if (r->m_dwTag == kTagStem) stems.push_back(at);
    at += r->m_dwTag == kTagStem ? std::max(int(r->m_nLength), StemSpanLength(r, end)) : int(r->m_nLength);
  }
  std::stable_sort(stems.begin(), stems.end(), [block](int a, int b) {
    return (RecU8(RecordAt(block, a), kStemVoiceOffset) & kVoiceBits) <
           (RecU8(RecordAt(block, b), kStemVoiceOffset) & kVoiceBits);
  });
  if (int(stems.size()) > maxVoices) stems.resize(size_t(maxVoices));
  return stems;
}

// Moves a rest up or down by whole staff spaces (a rest standing on a line stays on one), at
// least by `dy`.
void ShiftRest(SymbolRecord* r, int dy, int space) {
  if (dy == 0 || space <= 0) return;
  const int steps = dy > 0 ? (dy + space - 1) / space : -((-dy + space - 1) / space);
  r->m_rcBounds.top = int16_t(r->m_rcBounds.top + steps * space);
  r->m_rcBounds.bottom = int16_t(r->m_rcBounds.bottom + steps * space);
}

// The rests of several voices of one column stand above the notes (voices before the last
// one holding notes) and below them (voices after it), two note steps clear of their
// neighbours; without notes, the first rest stays and the others go below it. Each keeps its
// glyph and moves by whole staff spaces. Done after the column's layout, which puts a half or
// whole rest inside the staff back on the middle lines.
void PlaceColumnRests(StaffBlock* block, int column, int maxVoices, int noteStep, int space) {
  const std::vector<int> stems = ColumnStemsByVoice(block, column, maxVoices);
  if (stems.size() < 2) return;
  int lastNotes = -1, top = 0, bottom = 0;
  for (size_t i = 0; i < stems.size(); ++i) {
    const SymbolRecord* s = RecordAt(block, stems[i]);
    if (IsRestStem(s)) continue;
    top = lastNotes < 0 ? s->m_rcBounds.top : std::min<int>(top, s->m_rcBounds.top);
    bottom = lastNotes < 0 ? s->m_rcBounds.bottom : std::max<int>(bottom, s->m_rcBounds.bottom);
    lastNotes = int(i);
  }
  for (int i = lastNotes - 1; i >= 0; --i) {
    SymbolRecord* s = RecordAt(block, stems[size_t(i)]);
    if (!IsRestStem(s)) continue;
    const int restBottom = std::min(top, RecordAt(block, stems[size_t(i) + 1])->m_rcBounds.top - 2 * noteStep);
    if (s->m_rcBounds.bottom > restBottom) ShiftRest(s, restBottom - s->m_rcBounds.bottom, space);
  }
  const size_t from = lastNotes < 0 ? 1 : size_t(lastNotes) + 1;
  for (size_t i = from; i < stems.size(); ++i) {
    SymbolRecord* s = RecordAt(block, stems[i]);
    if (!IsRestStem(s)) continue;
    const int below = RecordAt(block, stems[i - 1])->m_rcBounds.bottom + 2 * noteStep;
    const int restTop = lastNotes < 0 ? below : std::max(bottom, below);
    if (s->m_rcBounds.top < restTop) ShiftRest(s, restTop - s->m_rcBounds.top, space);
  }
}

// Calls f(stem rank, note rank, note record) for every note of the column at `column`, in
// stream order; f returns false to stop. Returns the offset where it stopped, -1 at the end.
template <typename F>
int ForEachColumnNote(StaffBlock* block, int column, F f) {
  const SymbolRecord* col = RecordAt(block, column);
  if (!col) return -1;
  const int last = column + GetTopRecordLength(col, block->RecordArea() + block->m_nUsed);
  int stem = -1, note = 0;
  for (int at = column + col->m_nLength; at < last;) {
    SymbolRecord* r = RecordAt(block, at);
    if (!r) break;
    if (r->m_dwTag == kTagStem) {
      ++stem;
      note = 0;
    } else if (r->m_dwTag == kTagNote && !f(stem, note++, r)) {
      return at;
    }
    at += r->m_nLength;
  }
  return -1;
}

// The notes of the column whose tie byte marks a tie onward, as (stem, note) places: the
// stem's and the note's rank in the column and the stem. The marks are cleared (a tie that
// ends at a note stays marked).
struct TiedNote {
  int stem, note, direction;
};
std::vector<TiedNote> TakeTieMarks(StaffBlock* block, int column) {
  std::vector<TiedNote> out;
  ForEachColumnNote(block, column, [&](int stem, int note, SymbolRecord* r) {
    uint8_t* b = r->Bytes();
    if (b[kNoteTies] & kTieStarts) {
      // A tie starting below the note (stem up) bends down, one above it bends up.
      out.push_back({stem, note, (b[kNoteTies] & kTieStartsBelow) == kTieStartsBelow ? 1 : -1});
      b[kNoteTies] &= kTieEndBits;
    }
    return true;
  });
  return out;
}

// The offset of the note of a given rank of a given stem of the column; -1.
int NoteAtPlace(StaffBlock* block, int column, int stemRank, int noteRank) {
  return ForEachColumnNote(block, column,
                           [&](int stem, int note, SymbolRecord*) { return stem != stemRank || note != noteRank; });
}

// The staff row 0 stands on: its tie marks made into ties (drawn and editable), every column
// laid out again, the rests of its columns placed.
void ArrangeConvertedStaff(Conversion& c) {
  ScoreHeader* h = c.h;
  StaffBlock* block = RowStaffBlock(h, kEditRow);
  if (!block) return;
  for (int at = 0; RecordAt(block, at);) {
    const SymbolRecord* r = RecordAt(block, at);
    if (r->m_dwTag != kTagChordColumn) {
      at += r->m_nLength;
      continue;
    }
    for (const TiedNote& t : TakeTieMarks(block, at)) {
      block = RowStaffBlock(h, kEditRow);
      const int note = NoteAtPlace(block, at, t.stem, t.note);
      if (note < 0) continue;
      TieIds ids;
      InsertTie(c.score, CNoteLocator(&c.score, kEditRow, note), CNoteLocator(), t.direction, &ids, false);
    }
    c.score.Editor().LayoutChord(c.score, at, kLayoutModeAuto, kEditRow, 0);
    block = RowStaffBlock(h, kEditRow);
    PlaceColumnRests(block, at, c.settings.maxVoices, c.layout.noteStep, (c.layout.staffHeight + 2) >> 2);
    const SymbolRecord* col = RecordAt(block, at);
    if (!block || !col) break;
    at += std::max(1, GetTopRecordLength(col, block->RecordArea() + block->m_nUsed));
  }
}

// Every staff of every system, one progress step each; false when cancelled.
bool ArrangeConvertedStaves(Conversion& c) {
  ScoreHeader* h = c.h;
  const int S = int(c.staves.size());
  int systems = 0;
  for (int page = 0; page < c.layout.pageCount; ++page)
    systems += page + 1 == c.layout.pageCount ? c.layout.systemsOnLastPage : c.layout.systemsPerPage;
  StageProgress progress(kStrMidiToVezStage3, int64_t(systems) * S);
  for (int page = 0; page < c.layout.pageCount; ++page) {
    const int count = page + 1 == c.layout.pageCount ? c.layout.systemsOnLastPage : c.layout.systemsPerPage;
    for (int system = 0; system < count; ++system)
      for (int j = 0; j < S; ++j) {
        if (!progress.Step()) return false;
        if (EnterStaffAt(h, page, system, j)) ArrangeConvertedStaff(c);
      }
  }
  return true;
}

// Every system's key and time signatures at common places, with room opened after them so
// that no chord stands on one.
void AlignConvertedSystems(Conversion& c) {
  for (int page = 0; page < c.layout.pageCount; ++page) {
    const int count = page + 1 == c.layout.pageCount ? c.layout.systemsOnLastPage : c.layout.systemsPerPage;
    for (int system = 0; system < count; ++system)
      if (EnterStaffAt(c.h, page, system, 0)) AlignSystemMeasures(c.score);
  }
}

// The channels of its track a staff is made of; 0 when its track is not there.
uint32_t ChannelsOfStaff(Conversion& c, size_t staff, CMidiTrack** track) {
  const StaffSource& source = c.staves[staff];
  *track = c.doc.m_Song.GetTrack(source.track);
  if (!*track || size_t(source.track) >= c.facts.trackChannels.size()) return 0;
  uint32_t channels = source.channel >= 0 ? 1u << source.channel : c.facts.trackChannels[size_t(source.track)];
  if (c.facts.singleTrack) channels &= ~(1u << kDrumChannel);
  return channels;
}

// Every staff takes the name of its track's instrument (of its last channel): the instrument
// the sequence names on that channel, else its program's name. The names are given before the
// music is written, which is spaced for the room they leave it.
void NameConvertedStaves(Conversion& c) {
  constexpr size_t kNameChars = 127;
  for (size_t j = 0; j < c.staves.size(); ++j) {
    CMidiTrack* track = nullptr;
    const uint32_t channels = ChannelsOfStaff(c, j, &track);
    for (int slot = 0; slot < kSlotCount; ++slot) {
      if (!(channels & (1u << slot))) continue;
      std::string name;
      const int program = track->GetChannelInstrumentName(slot, &name);
      if (name.empty()) name = track->GetProgramName(slot, program);
      name = MidiTextToLatin1(name);
      if (name.size() > kNameChars) name.resize(kNameChars);
      if (!name.empty()) ScoreMidi().SetStaffNames(c.h, kEditRow, int(j), name.c_str(), name.c_str());
    }
  }
}

// How much wider each measure's column distances are written than they will stand: the score
// made gives its first system an indent as wide as the full staff names and the others one as
// wide as the short names, and closes each system's music up into the narrower staff.
void ComputeNameIndentRefit(Conversion& c) {
  ScoreHeader* h = c.h;
  c.refit.assign(c.measures.size(), 1.0);
  auto indentOf = [&](int page, int system, int* width) {
    if (!EnterStaffAt(h, page, system, 0)) return 0;
    *width = h->m_aRow[kEditRow].m_pStaff->m_rcStaff.Width();
    LeaveStaff(h, kEditRow);
    return MeasurePartNameWidth(c.score, kEditRow, nullptr);
  };
  int width = 0;
  const int first = indentOf(0, 0, &width);
  const int other = c.layout.systemsPerPage > 1 ? indentOf(0, 1, &width) : indentOf(1, 0, &width);
  LeaveToHeader(h, kEditRow);
  GoToPart(h, kEditRow, 0);
  for (size_t m = 0; m < c.measures.size(); ++m) {
    int page, system, index;
    PlaceOfMeasure(c, int(m), &page, &system, &index);
    const int indent = page == 0 && system == 0 ? first : other;
    if (width > 0 && indent > 0 && indent < width) c.refit[m] = double(width) / double(width - indent);
  }
}

// Every staff takes the instrument its track starts with on its channel: the program, and the
// sequence's output and channel (kept there: locked), volume,
// pan, mute and solo. Without this a converted file would play every staff on the first
// program. A track converted with all its channels ends on the settings of its last channel.
void AssignConvertedStaffInstruments(Conversion& c) {
  IScoreMidi& midi = ScoreMidi();
  for (size_t j = 0; j < c.staves.size(); ++j) {
    CMidiTrack* track = nullptr;
    const uint32_t channels = ChannelsOfStaff(c, j, &track);
    const int staff = int(j);
    for (int slot = 0; slot < kSlotCount; ++slot) {
      if (!(channels & (1u << slot))) continue;
      std::string instrument;  // the staff is named after it already (NameConvertedStaves)
      const int program = track->GetChannelInstrumentName(slot, &instrument);
      const uint16_t key = track->m_aSlotKey[slot];
      const ChannelState state = key < kChannelStateCount ? c.doc.m_ChannelStates[key] : ChannelState{};
      for (int voice = 0; voice < kVoicesPerStaff; ++voice) {
        midi.SetVoiceChannel(c.h, kEditRow, staff, voice, key >> 4, key & 0x0F, false);
        midi.SetVoiceLock(c.h, kEditRow, staff, voice, true);
        midi.SetVoiceProgram(c.h, kEditRow, staff, voice, program);
        midi.SetVoiceMute(c.h, kEditRow, staff, voice, (state.bFlags & kStateMuted) != 0);
        midi.SetVoiceVolume(c.h, kEditRow, staff, voice, state.nVolume);
        midi.SetVoicePan(c.h, kEditRow, staff, voice, int(state.nPan) - kPanCentre);
      }
      if (c.doc.m_wSoloKey == key) midi.SetVoiceSolo(c.h, kEditRow, staff, 0, true);
    }
  }
}

}  // namespace

// ---- reading the sequence ----

std::vector<ConvInputNote> ReadTrackNotes(CMidDoc& doc, int trackIndex, int channel) {
  std::vector<ConvInputNote> notes;
  CMidiTrack* track = doc.m_Song.GetTrack(trackIndex);
  if (!track) return notes;
  for (uint16_t pos = track->m_Events.GetHeadPosition(); pos; pos = track->m_Events.NextPosition(pos)) {
    CMidiEvent* e = track->EventAt(pos);
    if (!e) continue;
    if (e->IsEndOfTrack()) break;
    if (!e->IsNoteOn()) continue;
    CMidiEvent* off = e->GetNoteOff();
    if (!off) continue;
    const int ch = e->GetChannel();
    if (channel >= 0 && ch != channel) continue;
    ConvInputNote n;
    n.start = e->AbsTime();
    n.end = off->AbsTime();
    n.key = e->GetKey();
    n.velocity = e->GetVelocity();
    n.channel = uint8_t(ch & 0x0F);
    if (n.end >= n.start) notes.push_back(std::move(n));
  }
  return notes;
}

MidiSourceFacts ReadMidiSourceFacts(CMidDoc& doc) {
  MidiSourceFacts f;
  CMidiSong& song = doc.m_Song;
  f.trackCount = song.GetTrackCount();
  f.singleTrack = f.trackCount == 1;
  f.wholeTicks = int32_t(song.GetTicksPerWhole());
  if (f.wholeTicks <= 0) f.wholeTicks = 384;
  int32_t lastEnd = 0;
  for (int t = 0; t < f.trackCount; ++t) {
    uint32_t mask = 0;
    const std::vector<ConvInputNote> notes = ReadTrackNotes(doc, t, -1);
    for (const ConvInputNote& n : notes) {
      mask |= 1u << n.channel;
      lastEnd = std::max(lastEnd, n.end);
    }
    f.channelMask |= mask;
    f.trackChannels.push_back(mask);
    if (t >= 1 && mask == (1u << kDrumChannel)) ++f.drumOnlyTracks;
    if ((t >= 1 || f.singleTrack) && (mask & (mask - 1)) != 0) f.multiChannelTrack = true;
  }
  f.karaokeWordsTrack = KaraokeWordsTrack(doc);
  f.lyricsOnly.assign(size_t(f.trackCount), false);
  for (int t = 1; t < f.trackCount; ++t)
    f.lyricsOnly[size_t(t)] =
        f.trackChannels[size_t(t)] == 0 && !ReadTrackSyllables(doc, t, t == f.karaokeWordsTrack, false).empty();
  f.overlaps = song.HasNoteOverlapConflict() != 0;
  CMeasureMap map;
  song.BuildMeasureMap(map);
  const int count = map.GetCount();
  f.measureCount = 1;
  if (count > 0 && lastEnd > 0) f.measureCount = std::clamp(map.FindMeasure(lastEnd - 1) + 1, 1, count);
  return f;
}

int LargestSystemsPerPage(const MidiSourceFacts& f, bool byChannel) {
  int n;
  if (f.singleTrack && byChannel)
    n = 32 / std::max(1, CountMelodicChannels(f.channelMask));
  else if (f.singleTrack)
    n = 16;
  else
    n = 32 / std::max(1, f.trackCount - 1 - f.drumOnlyTracks - CountLyricTracks(f));
  return std::max(1, n);
}

int CountLyricTracks(const MidiSourceFacts& f) {
  return int(std::count(f.lyricsOnly.begin(), f.lyricsOnly.end(), true));
}

bool ReadTrackKeys(CMidDoc& doc, int trackIndex, const std::vector<ConvMeasure>& measures, int32_t tolerance,
                   std::vector<int>* keys) {
  keys->assign(measures.size(), 0);
  CMidiTrack* track = doc.m_Song.GetTrack(trackIndex);
  if (!track) return false;
  std::vector<std::pair<int32_t, int>> events;  // (time, key), in time order
  for (uint16_t pos = track->m_Events.GetHeadPosition(); pos; pos = track->m_Events.NextPosition(pos)) {
    const CMidiMetaEvent* meta = AsMetaEvent(track->EventAt(pos));
    if (!meta || meta->m_nType != kMetaKeySignature || meta->DataSize() < 1 || !meta->GetData()) continue;
    events.emplace_back(meta->AbsTime(), int(int8_t(meta->GetData()[0])));
  }
  if (events.empty()) return false;
  size_t next = 0;
  int key = 0;
  for (size_t m = 0; m < measures.size(); ++m) {
    while (next < events.size() && events[next].first <= measures[m].start + tolerance) key = events[next++].second;
    (*keys)[m] = std::clamp(key, -7, 7);
  }
  return true;
}

std::vector<ConvMeasure> ReadSequenceMeasures(CMidDoc& doc, int measureCount) {
  std::vector<ConvMeasure> out;
  CMeasureMap map;
  doc.m_Song.BuildMeasureMap(map);
  for (int i = 0; i < measureCount && i < map.GetCount(); ++i) {
    const CMeasureRecord& r = map.GetMeasure(i);
    ConvMeasure m;
    m.start = r.m_nStart;
    m.end = r.End();
    m.numerator = std::max<int>(1, r.m_nNumerator);
    m.denominator = DenominatorOf(r);
    out.push_back(m);
  }
  if (out.empty()) out.push_back(ConvMeasure{0, int32_t(doc.m_Song.GetTicksPerWhole()), 4, 4});
  return out;
}

bool LoadScoreTempoFromMidi(CScoreContext& score, CMidDoc& doc) {
  CMidiTrack* first = doc.m_Song.GetTrack(0);
  if (!first || !first->FirstEvent()) return false;
  const int32_t whole = int32_t(doc.m_Song.GetTicksPerWhole());
  const double scale = whole > 0 ? double(kScoreTicksPerWhole) / whole : 1.0;
  CMeasureMap map;
  doc.m_Song.BuildMeasureMap(map);
  CGrCtTempoBuffer buffer(&score);
  buffer.RemoveAllEvents();
  int measure = 0;
  for (uint16_t pos = first->m_Events.GetHeadPosition(); pos; pos = first->m_Events.NextPosition(pos)) {
    const CMidiEvent* e = first->EventAt(pos);
    if (!e || !e->IsMetaOfType(kMetaTempo)) continue;
    const auto* meta = static_cast<const CMidiMetaEvent*>(e);
    const uint32_t quarter = meta->GetTempoValue();
    if (quarter == 0) continue;
    const int32_t time = e->AbsTime();
    measure = std::max(0, map.GetCount() > 0 ? map.FindMeasure(time, measure) : 0);
    const int32_t start = map.GetCount() > 0 ? map.GetMeasureStart(measure) : 0;
    const uint32_t offset = uint32_t(std::max(0.0, (time - start) * scale + 0.5));
    buffer.AddTempoEvent(measure + 1, offset, int(std::lround(kMicrosecondsAMinute / quarter)));
  }
  buffer.StoreToScore();
  return true;
}

MidiToScoreResult BuildScoreFromSequence(CScoreContext& score, CMidDoc& doc, const AskMidiToScoreOptions& ask,
                                         const StopMidiSource& stop) {
  ScoreHeader* h = score.GetScore();
  if (!h) return MidiToScoreResult::StoreRefused;
  Conversion c{score, h, doc, ReadMidiSourceFacts(doc), {}, {}, {}, {}, {}, {}, {}, {}, {}, 0, 0, 0};
  if ((c.facts.channelMask & ~(1u << kDrumChannel)) == 0) return MidiToScoreResult::OnlyDrums;

  // The options, again after the too-many-pages question when the user asks for it.
  MidiToScoreOptions& o = c.options;
  o.byChannel = c.facts.singleTrack;
  bool byChannelShown = false;
  for (;;) {
    o.largestSystemsPerPage = LargestSystemsPerPage(c.facts, byChannelShown);
    if (!ask(o)) return MidiToScoreResult::Cancelled;
    // The sequence is read standing still.
    if (stop) stop(doc);
    byChannelShown = o.byChannel;
    c.settings = ConvSettings::FromOptions(o, c.facts.wholeTicks, c.facts.overlaps);
    // A choice of voices outside 1..4 reads as 2, and the options say so to a second showing.
    o.maxVoicesIndex = c.settings.maxVoices - 1;
    int S;
    if (c.facts.singleTrack && o.byChannel)
      S = CountMelodicChannels(c.facts.channelMask);
    else if (c.facts.singleTrack)
      S = 1;
    else
      S = c.facts.trackCount - 1 - CountLyricTracks(c.facts) - c.facts.drumOnlyTracks;
    S = std::max(1, S);
    if (S > kConvMaxStaves) {
      MessageBoxId(kStrTooManyTracks, kMbOk | kMbIconWarning, kStrTooManyTracksCaption);
      return MidiToScoreResult::TooManyStaves;
    }
    c.staves.assign(size_t(S), StaffSource{});
    if (ComputeConversionLayout(S, c.facts.measureCount, o.measuresPerSystemIndex, o.systemsPerPageIndex,
                                c.settings.noteOnDivision, &c.layout))
      break;
    if (MessageBoxId(kStrTooManyPages, kMbOkCancel | kMbIconWarning) != kIdOk) return MidiToScoreResult::Cancelled;
  }
  if (c.settings.maxVoices == 1 && c.facts.multiChannelTrack && !(c.facts.singleTrack && o.byChannel)) {
    MessageBoxId(kStrSingleVoice, kMbOk | kMbIconStop);
    return MidiToScoreResult::SingleVoiceRefused;
  }

  // Which track and channel each staff shows; a track of words alone gets none, nor does a
  // track of drums alone (the score writes no drums: its staff would only hold rests).
  if (c.facts.singleTrack && o.byChannel) {
    size_t j = 0;
    for (int ch = 0; ch < 16 && j < c.staves.size(); ++ch)
      if (ch != kDrumChannel && (c.facts.channelMask & (1u << ch))) c.staves[j++] = StaffSource{0, ch, {}, false};
  } else if (c.facts.singleTrack) {
    c.staves[0] = StaffSource{0, -1, {}, false};
  } else {
    size_t j = 0;
    for (int t = 1; t < c.facts.trackCount && j < c.staves.size(); ++t) {
      if (c.facts.lyricsOnly[size_t(t)] || c.facts.trackChannels[size_t(t)] == 1u << kDrumChannel) continue;
      // A drum track is written only as the first track (on channel 1); later ones stay empty.
      const bool drums = (c.facts.trackChannels[size_t(t)] & (1u << kDrumChannel)) != 0;
      c.staves[j++] = StaffSource{t, drums ? (t < 2 ? 0 : -2) : -1, {}, false};
    }
  }
  c.measures = ReadSequenceMeasures(doc, c.facts.measureCount);
  // A key event or a word is taken for the note-on grid point it lies nearest.
  const int32_t tolerance = c.settings.NoteOnGrid() / 2;
  ReadStaffKeys(c, tolerance);
  {
    std::vector<std::vector<ConvInputNote>> notes(c.staves.size());
    for (size_t j = 0; j < c.staves.size(); ++j)
      if (c.staves[j].channel != -2) notes[j] = ReadTrackNotes(doc, c.staves[j].track, c.staves[j].channel);
    AttachWords(c, notes, tolerance);
    for (size_t j = 0; j < c.staves.size(); ++j)
      if (c.staves[j].channel != -2)
        c.staves[j].hasNotes = CollectTrackNotes(std::move(notes[j]), c.measures, c.settings, &c.staves[j].notes);
  }
  c.contentX.assign(c.measures.size(), 0);
  c.endX.assign(c.measures.size(), 0);

  EnableMidiSync(StoreOf(h), false);
  MidiToScoreResult result = BuildSkeleton(c) ? MidiToScoreResult::Converted : MidiToScoreResult::StoreRefused;
  if (result == MidiToScoreResult::Converted) {
    std::string title = doc.GetTitle(false);
    std::strncpy(h->m_szTitle, title.c_str(), kTitleChars);
    h->m_szTitle[kTitleChars] = 0;
    uint32_t tempo = 500000;
    // The tempo the music starts in (a file may set it a tick after the start).
    doc.m_Song.GetTempo(&tempo, tolerance);
    if (tempo > 0) h->m_nTempo = int16_t(std::lround(kMicrosecondsAMinute / tempo));
    h->m_nTempoNote = 4;
    // The staves are named first: their music is spaced for the room the names leave it.
    NameConvertedStaves(c);
    ComputeNameIndentRefit(c);
    // The notes' values and the rests between them, before the measures are sized by them.
    for (StaffSource& staff : c.staves)
      if (staff.hasNotes) AssignNoteValues(staff.notes, c.measures, c.settings);
    WriteFrames(c);
    if (!WriteStaves(c)) result = MidiToScoreResult::Cancelled;
  }
  if (result == MidiToScoreResult::Converted) {
    // Measures a staff has no note in get their whole rest, so that they keep their time.
    if (EnterStaffAt(h, 0, 0, 0)) FillEmptyMeasures(score, true);
    LeaveToHeader(h, kEditRow);
    GoToPart(h, kEditRow, 0);
    ScoreMidi().InitAllVoiceSettings(h);
    AssignConvertedStaffInstruments(c);
    ScoreMidi().AssignVoiceChannels(h);
    RenumberMeasures(h, 0);
    // The tempo changes go to the measures as they are numbered now, and the score's own
    // tempo buffer (which plays them) takes them up.
    LoadScoreTempoFromMidi(score, doc);
    ReloadScoreTempoBuffer(h);
    if (!ArrangeConvertedStaves(c)) result = MidiToScoreResult::Cancelled;
    if (result == MidiToScoreResult::Converted) AlignConvertedSystems(c);
    LeaveToHeader(h, kEditRow);
  }
  // Whatever the sync was before, the new score's sequence follows its edits from now on.
  EnableMidiSync(StoreOf(h), true);
  if (result == MidiToScoreResult::Converted) {
    int notesInFile = 0;
    ConvLeftOut left = CountUnreadNotes(c, &notesInFile);
    for (const StaffSource& s : c.staves) left += s.notes.leftOut;
    ReportLeftOut(left, notesInFile, c.settings.maxVoices, c.syllablesLeftOut, c.syllablesInFile);
  }
  return result;
}

}  // namespace vuvoze
