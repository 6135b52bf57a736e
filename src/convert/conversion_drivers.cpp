#include "convert/conversion_drivers.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "convert/beam_groups.h"
#include "convert/measure_reader.h"
#include "convert/measure_writer.h"
#include "convert/playback_tables.h"
#include "convert/record_walk.h"
#include "convert/saved_row.h"
#include "convert/sequence_bridge.h"
#include "convert/staff_order.h"
#include "convert/voice_columns.h"
#include "convert/voice_settings.h"
#include "midi/mid_doc.h"
#include "platform/core/progress.h"
#include "scorecontext/score_lookup.h"
#include "scorecontext/tempo_buffer.h"
#include "store/store.h"

namespace vuvoze {
namespace {

constexpr int kMaxRepasses = 5;             // a measure whose records changed is read again, this often
constexpr int kProgressStaves = 20;         // a rebuild of this many staves or more shows progress
constexpr uint32_t kStrMidiCreation = 256;  // "MIDI creation, please wait..."

// Barline types that open and close a repeat (dots after and before the line).
bool OpensRepeat(int type) {
  return type == 134 || type == 136 || type == 138 || type == 139 || type == 140 || type == 143 || type == 145;
}
bool ClosesRepeat(int type) {
  return type == 135 || type == 137 || type == 138 || type == 139 || type == 140 || type == 144 || type == 145;
}

// Holds a switch at a value for a scope and puts the old value back.
class CSwitch {
 public:
  CSwitch(bool& flag, bool value) : m_flag(flag), m_old(flag) { m_flag = value; }
  ~CSwitch() { m_flag = m_old; }
  bool Old() const { return m_old; }

 private:
  bool& m_flag;
  bool m_old;
};

// The sequence's undo off for a scope.
class CUndoOff {
 public:
  explicit CUndoOff(ScoreSeq& s) : m_s(s), m_old(SetScoreMidiUndo(s, false)) {}
  ~CUndoOff() {
    if (m_s.doc) SetScoreMidiUndo(m_s, m_old);
  }

 private:
  ScoreSeq& m_s;
  bool m_old;
};

int VoicesPerStaffOf(ScoreHeader* h, int row) {
  StoreCursor* c = GetStoreCursor(h, row);
  const ScorePart* part = c && c->m_nDepth >= kDepthPart ? c->m_pPart : nullptr;
  if (!part || !(part->m_bFlags & kPartVoiceSettings)) return kMaxVoicesPerStaff;
  const int n = part->m_bKept1 & 0x7F;
  return n >= 1 && n <= kMaxVoicesPerStaff ? n : kMaxVoicesPerStaff;
}

// Finishes the update when this driver is the outermost one. Whatever the update changed (a
// voice that begins or stops sounding, a staff put on a channel or taken off it), the voices
// without a channel of their own then play where a rebuild puts them.
class CFinish {
 public:
  CFinish(CConversion& cv, ScoreSeq& s, ScoreHeader* h, int row)
      : m_cv(cv), m_s(s), m_h(h), m_row(row), m_pending(cv.m_bFinishPending) {
    cv.m_bFinishPending = false;
  }
  ~CFinish() {
    m_cv.m_bFinishPending = m_pending;
    if (!m_pending || !m_s.doc) return;
    ChooseAutomaticChannels(m_cv, m_h, m_row);
    FinishScoreMidiUpdate(m_s);
  }

 private:
  CConversion& m_cv;
  ScoreSeq& m_s;
  ScoreHeader* m_h;
  int m_row;
  bool m_pending;
};

// The first nested driver clears the glissando starts and marks the conversion as nested.
class CNesting {
 public:
  explicit CNesting(CConversion& cv) : m_cv(cv), m_set(!cv.m_bNested) {
    if (m_set) {
      cv.m_bNested = true;
      cv.ClearGlissandoStarts();
    }
  }
  ~CNesting() {
    if (m_set) m_cv.m_bNested = false;
  }

 private:
  CConversion& m_cv;
  bool m_set;
};

struct Rows {
  ScoreHeader* h;
  int row;
};

// Moves the row to a staff (by index, or by part-staff number).
bool GoToStaffOf(ScoreHeader* h, int row, int part, int page, int system, int staff, bool staffIsNumber) {
  if (!LeaveToHeader(h, row) || !GoToPart(h, row, part) || !GoToPage(h, row, page) || !GoToSystem(h, row, system))
    return false;
  const int index = staffIsNumber ? FindStaffByNumber(h, row, staff) : staff;
  return index >= 0 && GoToStaff(h, row, index);
}

MeasureRepeat RepeatOf(const SymbolRecord* r) {
  MeasureRepeat m;
  if (!IsTag(r, kTagBarline) || r->m_nLength <= kBarPasses) return m;
  const int type = r->Bytes()[kBarType];
  m.start = OpensRepeat(type);
  m.end = ClosesRepeat(type);
  const uint8_t ending = r->Bytes()[kBarEnding];
  m.endingStart = ending & 0x0F;
  m.endingEnd = ending >> 4;
  m.passes = r->Bytes()[kBarPasses];
  return m;
}

// The staff of the next system that shows the same part staff (across pages of the part).
bool GoToNextSystemStaff(ScoreHeader* h, int row, int staffNumber) {
  if (GoToSystem(h, row, kStepNext) == 0) {
    LeaveSystem(h, row);
    if (!GoToPage(h, row, kStepNext) || !GoToSystem(h, row, 0)) return false;
  }
  const int index = FindStaffByNumber(h, row, staffNumber);
  return index >= 0 && GoToStaff(h, row, index);
}

// The staff of the previous system that shows the same part staff (across pages of the part).
bool GoToPrevSystemStaff(ScoreHeader* h, int row, int staffNumber) {
  const int part = GetPartIndex(h, row), page = GetPageIndex(h, row), system = GetSystemIndex(h, row);
  if (part < 0 || page < 0 || system < 0) return false;
  int prevPage = page, prevSystem = system - 1;
  if (prevSystem < 0) {
    if (page == 0 || !LeaveToHeader(h, row) || !GoToPart(h, row, part) || !GoToPage(h, row, page - 1)) return false;
    prevPage = page - 1;
    prevSystem = GetSystemCount(h, row) - 1;
    if (prevSystem < 0) return false;
  }
  if (!LeaveToHeader(h, row) || !GoToPart(h, row, part) || !GoToPage(h, row, prevPage) ||
      !GoToSystem(h, row, prevSystem))
    return false;
  const int index = FindStaffByNumber(h, row, staffNumber);
  return index >= 0 && GoToStaff(h, row, index);
}

// Glissandos that reach over the edges of the row's staff: a voice's first stem ends one that
// started in the previous system, its last starts one that ends in the next. A glissando
// joins two stems of one voice across one barline, so only these two stems can reach out.
constexpr int kGlissandoFromPrevious = 1;
constexpr int kGlissandoIntoNext = 2;
constexpr uint8_t kGlissandoStartMark = 0x80;
constexpr uint8_t kGlissandoEndMark = 0xC0;

int GlissandoEdges(ScoreHeader* h, int row) {
  StaffBlock* sb = RowStaff(h, row);
  if (!sb) return 0;
  constexpr int kVoices = kVoiceBits + 1;
  int first[kVoices], last[kVoices];
  std::fill(std::begin(first), std::end(first), -1);
  std::fill(std::begin(last), std::end(last), -1);
  WalkRecords(sb, 0, [&](int at, SymbolRecord* r) {
    if (r->m_dwTag != kTagStem || r->m_nLength <= kStemGlissando) return true;
    const int voice = r->Bytes()[kStemVoiceByte] & kVoiceBits;
    if (first[voice] < 0) first[voice] = at;
    last[voice] = at;
    return true;
  });
  auto mark = [&](int at) { return at < 0 ? uint8_t(0) : RecordAt(sb, at)->Bytes()[kStemGlissando]; };
  int edges = 0;
  for (int v = 0; v < kVoices; ++v) {
    if (mark(first[v]) == kGlissandoEndMark) edges |= kGlissandoFromPrevious;
    if (mark(last[v]) == kGlissandoStartMark) edges |= kGlissandoIntoNext;
  }
  return edges;
}

struct StaffPlace {
  int part, page, system, staff;
};

StaffPlace PlaceOfRow(ScoreHeader* h, int row) {
  return {GetPartIndex(h, row), GetPageIndex(h, row), GetSystemIndex(h, row), GetStaffIndex(h, row)};
}

// The chain of staves linked by glissandos over system breaks through the row's staff, in
// order, and where the row's staff stands in it. The row is left on some staff of the chain.
std::vector<StaffPlace> GlissandoChain(ScoreHeader* h, int row, size_t* here) {
  const int number = GetStaffNumber(h, row);
  const StaffPlace start = PlaceOfRow(h, row);
  std::vector<StaffPlace> before, after;
  // A chain can be no longer than the part has systems; the bound keeps a damaged score from
  // walking forever.
  constexpr size_t kMaxChain = 4096;
  while (before.size() < kMaxChain && (GlissandoEdges(h, row) & kGlissandoFromPrevious) &&
         GoToPrevSystemStaff(h, row, number))
    before.push_back(PlaceOfRow(h, row));
  if (!GoToStaffOf(h, row, start.part, start.page, start.system, start.staff, false)) return {};
  while (after.size() < kMaxChain && (GlissandoEdges(h, row) & kGlissandoIntoNext) &&
         GoToNextSystemStaff(h, row, number))
    after.push_back(PlaceOfRow(h, row));
  std::vector<StaffPlace> chain(before.rbegin(), before.rend());
  *here = chain.size();
  chain.push_back(start);
  chain.insert(chain.end(), after.begin(), after.end());
  return chain;
}

}  // namespace

int BuildScoreMidiIfNeeded(CConversion& cv, CScoreStore* store, ScoreHeader* h) {
  ScoreSeq s = FindSeq(cv, store, h);
  if (!s || IsScoreMidiBuilt(s)) return 1;
  SetScoreMidiBuilt(s, true);
  RefreshScoreMidiKeepCursor(cv, h, kEditRow);
  return 1;
}

void SetupStaffVoices(CConversion& cv, int row, ScoreHeader* h, int phase) {
  ScoreSeq s = FindSeq(cv, StoreOf(h), h);
  if (!s) return;
  const int part = GetPartIndex(h, row);
  const int staffIndex = GetStaffIndex(h, row);
  const int staffNumber = GetStaffNumber(h, row);
  const StaffList* list = GetStaffList(h, row);
  if (part < 0 || staffNumber < 0 || !list) return;
  const int instruments = h->m_Instruments.Count();
  const char* name = nullptr;
  GetStaffNames(h, row, staffNumber, &name, nullptr);
  const bool anyLocked = [&] {
    for (const auto& port : h->m_Playback.m_aLockCount)
      for (uint8_t n : port)
        if (n) return true;
    return false;
  }();
  for (int v = 0; v < kVoicesPerStaff; ++v) {
    const int raw = staffIndex < list->Count() ? list->m_aEntry[staffIndex].m_aInstrument[v] : 0;
    const int instrument = instruments > 0 ? raw % instruments : 0;
    const int slot = GetScoreVoiceColorSlot(s, part, staffNumber, v, instrument);
    VoiceInfo info;
    if (!GetVoiceInfo(h, row, staffNumber, v, &info)) continue;
    if ((info.port == kUnassigned || info.channel == kUnassigned) && anyLocked) {
      int port = 0, channel = 0;
      if (GetNewVoiceChannel(h, part, staffNumber, &port, &channel)) {
        SetVoiceChannel(h, row, staffNumber, v, port, channel, true);
        GetVoiceInfo(h, row, staffNumber, v, &info);
      }
    }
    if (info.port == kUnassigned || info.channel == kUnassigned) {
      // A voice without a channel (again, after an undo) keeps no set-up of one.
      ClearVoiceSlot(s, part, staffNumber, slot);
      continue;
    }
    VoiceSlotSetup setup;
    setup.part = part;
    setup.staff = staffNumber;
    setup.voice = v;
    setup.instrument = instrument;
    setup.name = name ? name : "";
    setup.program = info.program;
    setup.channel = info.channel;
    setup.device = OutputPortToDevice(info.port, SelectedOutputDevices());
    setup.transpose = info.transpose;
    setup.pan = info.pan;
    setup.volume = info.volume;
    setup.muted = info.muted != 0;
    setup.solo = info.solo != 0;
    setup.withVolume = true;
    (void)phase;
    SetupVoiceSlot(s, setup);
  }
}

void SetupScoreTracks(CConversion& cv, ScoreHeader* h, int row, int phase) {
  ScoreSeq s = FindSeq(cv, StoreOf(h), h);
  if (!s) return;
  CSavedRow saved(h, row);
  // The playback engine takes the score's port volumes and general transposition before
  // anything plays.
  if (phase == 1) {
    const ScorePlayback& playback = h->m_Playback;
    SendScoreDeviceValues(s, playback.m_aPortVolume, int(std::size(playback.m_aPortVolume)),
                          int8_t(playback.m_nGeneralTranspose));
  }
  // Every part's staves get their track numbers first, in part order, so that a staff that a
  // later system adds never takes a number of the next part.
  LeaveToHeader(h, row);
  for (int p = 0; GoToPart(h, row, p == 0 ? 0 : kStepNext); ++p) {
    const PartStaves* staves = GetRowPartStaves(h, row);
    const int count = std::max(1, staves ? staves->m_List.Count() : 1);
    for (int t = 0; t < count; ++t) EnsureScoreVoiceTrack(s, p, t);
  }
  LeaveToHeader(h, row);
  for (int p = 0; GoToPart(h, row, p == 0 ? 0 : kStepNext); ++p)
    for (int g = 0; GoToPage(h, row, g == 0 ? 0 : kStepNext); ++g) {
      for (int y = 0; GoToSystem(h, row, y == 0 ? 0 : kStepNext); ++y) {
        for (int t = 0; GoToStaff(h, row, t == 0 ? 0 : kStepNext); ++t) {
          const int number = GetStaffNumber(h, row);
          const char* name = nullptr;
          GetStaffNames(h, row, number, &name, nullptr);
          SetScoreVoiceTrackName(s, p, number, name ? name : "");
          // Every staff's voices get their channel slots, as an update of one measure gives
          // them; a score without an instrument table plays its voices' own programs.
          SetupStaffVoices(cv, row, h, phase);
        }
      }
    }
}

int UpdateMidiForGlissandoChain(CConversion& cv, ScoreHeader* h, int row, uint32_t staffPos, int mode) {
  if (!h || !IsMidiSyncEnabled(StoreOf(h))) return 0;
  CSavedRow saved(h, row);
  const int part = int(staffPos >> 24 & 0xFF), page = int(staffPos >> 16 & 0xFF);
  const int system = int(staffPos >> 8 & 0xFF), staff = int(staffPos & 0xFF);
  if (!GoToStaffOf(h, row, part, page, system, staff, false)) return 0;
  size_t here = 0;
  const std::vector<StaffPlace> chain = GlissandoChain(h, row, &here);
  if (chain.empty()) return 0;
  size_t first = 0, end = chain.size();
  if (mode == kChainToHere) end = here;
  if (mode == kChainFromHere) first = here + 1;
  if (first >= end) return 0;
  // The start of a glissando waits in the table for its end: the staves are converted in
  // order, under one nesting, so the table is cleared only before the first.
  CNesting nesting(cv);
  int result = 1;
  for (size_t i = first; i < end && result; ++i) {
    const StaffPlace& p = chain[i];
    result = UpdateMidiForStaff(cv, h, row, p.staff, p.system, p.page, p.part, false);
  }
  return result;
}

namespace {

// Converts the glissando chain through the row's staff instead of the staff alone, when the
// staff belongs to one and no outer driver is at work; true when it did.
bool ConvertedAsChain(CConversion& cv, ScoreHeader* h, int row) {
  if (cv.m_bNested || !GlissandoEdges(h, row)) return false;
  const StaffPlace p = PlaceOfRow(h, row);
  if (p.part < 0 || p.page < 0 || p.system < 0 || p.staff < 0) return false;
  UpdateMidiForGlissandoChain(cv, h, row, PackStaffPlace(p.part, p.page, p.system, p.staff), kChainWhole);
  return true;
}

}  // namespace

int UpdateMidiAtCursor(CConversion& cv, ScoreHeader* h, int row, int position, MeasureTable* following,
                       MeasureTable* preceding) {
  if (!IsMidiSyncEnabled(StoreOf(h))) return 0;
  CScoreStore* store = StoreOf(h);
  ScoreSeq s = FindSeq(cv, store, h);
  if (!s) return 0;
  if (!IsScoreMidiBuilt(s)) return BuildScoreMidiIfNeeded(cv, store, h);
  if (!RowStaff(h, row)) return 0;
  if (ConvertedAsChain(cv, h, row)) return 1;
  CNesting nesting(cv);
  CUndoOff undo(s);
  CFinish finish(cv, s, h, row);
  std::unique_ptr<MeasureTable> table(new (std::nothrow) MeasureTable);
  if (!table) return 0;
  StorePosition saved{};
  SavePosition(h, row, &saved);
  cv.m_nVoicesPerStaff = VoicesPerStaffOf(h, row);
  if (cv.m_bVoiceSetupPerMeasure) SetupStaffVoices(cv, row, h, 1);
  cv.m_nMarkedStems = 0;
  int pos = position;
  int result = 0;
  std::unique_ptr<MeasureTable> next;
  MeasureTable* nextTable = following;
  for (int pass = 0; pass <= kMaxRepasses; ++pass) {
    int at = pos;
    if (!ReadMeasure(s, h, row, *table, &at)) break;
    pos = at;
    if (GetGraceNotesBeforeBeat() && !following && table->nextStartsWithGraces && table->rowCount > 0 &&
        IsTag(RowRecord(h, row, table->closingOffset), kTagBarline)) {
      if (!next) next.reset(new (std::nothrow) MeasureTable);
      if (next) {
        int nextPos = table->closingOffset;
        if (ReadMeasure(s, h, row, *next, &nextPos) && AlignMeasure(cv, *next, h, row)) {
          TimeLeadingGraces(*next, RowStaff(h, row));
          nextTable = next.get();
        }
      }
      // Reading the following measure wrote its closing state; this measure is read again.
      at = pos;
      if (!ReadMeasure(s, h, row, *table, &at)) break;
    }
    if (!AlignMeasure(cv, *table, h, row)) break;
    const int written = WriteMeasure(cv, s, h, row, *table, nextTable);
    if (written == 0) break;
    result = 1;
    if (written > 0) break;
    result = 0;
  }
  if (cv.m_bBeamMarkMode && cv.m_nMarkedStems > 0) RelayoutMarkedBeams(cv, h, row);
  // A tie reaching the closing barline: the next measure holds its end.
  if (result && !following && !preceding && table->tieAtEnd) {
    const int closing = table->closingOffset;
    SymbolRecord* close = RowRecord(h, row, closing);
    if (IsTag(close, kTagBarline)) {
      UpdateMidiAtCursor(cv, h, row, closing, nullptr, table.get());
    } else if (IsTag(close, kTagStaffEnd)) {
      CSavedRow around(h, row);
      const int number = table->staffNumber;
      if (GoToNextSystemStaff(h, row, number)) UpdateMidiAtCursor(cv, h, row, 0, nullptr, table.get());
    }
  }
  // Grace notes before the beat at the start of this measure sound at the end of the one before.
  if (result && !following && !preceding && GetGraceNotesBeforeBeat() &&
      (table->leadingGraces > 0 || table->startsWithGraces) && table->openingTime > 0 &&
      IsTag(RowRecord(h, row, table->openingOffset), kTagBarline)) {
    UpdateMidiAtCursor(cv, h, row, -table->openingOffset, table.get(), nullptr);
  }
  // The staff's last measure, written now, can make its first an upbeat or undo one (a whole
  // score is converted first measure first): the first is written again with its length.
  MeasurePlace first;
  if (result && !following && !preceding &&
      FirstMeasureToRewrite(s, table->part, table->staffNumber, table->openingKey, &first) &&
      GoToStaffOf(h, row, first.part, first.page, first.system, first.staff, false))
    UpdateMidiAtCursor(cv, h, row, first.offset);
  LeaveToHeader(h, row);
  RestorePosition(h, row, &saved);
  if (cv.m_bVoiceSetupPerMeasure) SetupStaffVoices(cv, row, h, 0);
  if (result) ApplyMeasureTempo(s, h, *table);
  return result;
}

int UpdateMidiForStaff(CConversion& cv, ScoreHeader* h, int row, int staff, int system, int page, int part,
                       bool staffIsNumber) {
  if (!IsMidiSyncEnabled(StoreOf(h))) return 0;
  CScoreStore* store = StoreOf(h);
  ScoreSeq s = FindSeq(cv, store, h);
  if (!s) return 0;
  if (!IsScoreMidiBuilt(s)) return BuildScoreMidiIfNeeded(cv, store, h);
  CSavedRow savedRow(h, row);
  if (!GoToStaffOf(h, row, part, page, system, staff, staffIsNumber)) return 0;
  if (RenumberBeamGroups(h, row)) RecomputeBeamedStems(cv, h, row);
  if (ConvertedAsChain(cv, h, row)) return 1;
  CNesting nesting(cv);
  CUndoOff undo(s);
  CFinish finish(cv, s, h, row);
  const int staffIndex = GetStaffIndex(h, row);
  const int number = GetStaffNumber(h, row);
  MeasureSpan span;
  if (!TakeMeasureSpan(s, number, system, page, part, staffIndex == 0, &span)) return 0;
  // The state the staff starts from: the measure event before it (the part track's first).
  MeasureState state;
  state.staffNumber = uint8_t(number);
  {
    CMidiTrack* own = FindStaffTrack(s, part, number);
    CMidiScoreNote* before = nullptr;
    if (own && span.before) before = AsScoreNoteEvent(own->EventAt(span.before));
    if (before) {
      GetMeasureState(s, part, number, span.before, &state);
      state.staffNumber = uint8_t(number);
      // What a staff carries over a system break: clef, key, metre, open slurs and hairpins.
    }
  }
  StaffBlock* sb = RowStaff(h, row);
  if (!sb) return 0;
  // A measure event for every boundary, all at the staff's start time; settling each measure's
  // length moves the ones after it.
  std::vector<int> boundaries;
  WalkRecords(sb, 0, [&](int at, SymbolRecord* r) {
    if (IsBoundary(r)) boundaries.push_back(at);
    return true;
  });
  for (int at : boundaries) {
    SymbolRecord* r = RecordAt(RowStaff(h, row), at);
    const uint16_t link = InsertMeasureEvents(s, RepeatOf(r), part, page, system, at, number, span.time, 0, staffIndex);
    if (r && r->m_nLength >= kBarLink + 2) SetRecU16(r, kBarLink, link);
  }
  // The opening state of every measure, then the measures in order.
  int result = 1;
  {
    MeasureState running = state;
    size_t b = 0;
    WalkRecords(RowStaff(h, row), 0, [&](int at, SymbolRecord* r) {
      if (IsBoundary(r)) {
        const uint16_t link = RecU16(r, kBarLink);
        SetMeasureState(s, part, number, link, running);
        ++b;
        return true;
      }
      if (r->m_dwTag == kTagClef) running.clef = r->Bytes()[16] & 0x7F;
      if (r->m_dwTag == kTagKeySig && r->m_nLength > 21) {
        const int count = r->Bytes()[21];
        running.key = r->Bytes()[20] == 1 ? -count : count;
      }
      if (r->m_dwTag == kTagTimeSig && r->m_nLength > 19) {
        const int num = r->Bytes()[18], den = r->Bytes()[19];
        running.numerator = num ? num : den;
        int log2 = 0;
        for (int d = den; d >= 2; d /= 2) ++log2;
        running.denominatorLog2 = log2;
        if (running.numerator == 0) running.numerator = 4;
      }
      (void)at;
      return true;
    });
    (void)b;
  }
  for (size_t i = 0; i + 1 < boundaries.size(); ++i) {
    SymbolRecord* r = RowRecord(h, row, boundaries[i]);
    if (!r) break;
    // Offsets after a measure may have moved (beam records rewritten): find the boundary again.
    int at = 0, seen = 0;
    WalkRecords(RowStaff(h, row), 0, [&](int o, SymbolRecord* rec) {
      if (!IsBoundary(rec)) return true;
      if (seen++ == int(i)) {
        at = o;
        return false;
      }
      return true;
    });
    if (!UpdateMidiAtCursor(cv, h, row, at)) {
      SetMeasureLength(s, part, number, RecU16(RowRecord(h, row, at), kBarLink), 0, 0);
      result = 0;
    }
  }
  UpdateScoreMidiRepeats(s);
  if (RenumberBeamGroups(h, row)) RecomputeBeamedStems(cv, h, row);
  return result;
}

int UpdateMidiForSymbol(CConversion& cv, const SymbolMidiUpdate& u) {
  ScoreHeader* h = u.header;
  if (!h || !IsMidiSyncEnabled(StoreOf(h))) return 0;
  if (u.endPart >= 0 && u.part >= 0 && u.endPart != u.part) return 0;
  CScoreStore* store = StoreOf(h);
  ScoreSeq s = FindSeq(cv, store, h);
  if (!s) return 0;
  if (!IsScoreMidiBuilt(s)) return BuildScoreMidiIfNeeded(cv, store, h);
  CSavedRow saved(h, u.row);
  if (!GoToStaffOf(h, u.row, u.part, u.page, u.system, u.staff, u.staffIsNumber)) return 0;
  CUndoOff undo(s);
  CFinish finish(cv, s, h, u.row);
  const bool wasSuspended = s.doc->m_bNotifySuspended;
  SuspendScoreMidiNotify(s, false);
  // From the measure holding the symbol to the measure holding the end (the staff's end when
  // none is given, or when it lies in another system: the conversion of a staff then carries
  // the state on).
  const bool toStaffEnd = u.endOffset < 0 || u.endSystem != u.system || u.endPage != u.page;
  int measure = u.offset < 0 ? u.offset : -u.offset;
  if (u.offset > 0 && IsBoundary(RowRecord(h, u.row, u.offset))) measure = u.offset;
  std::vector<int> starts;
  {
    StaffBlock* sb = RowStaff(h, u.row);
    int first = -1;
    const int limit = std::abs(measure);
    WalkRecords(sb, 0, [&](int at, SymbolRecord* r) {
      if (!IsBoundary(r)) return true;
      if (at < limit || (measure >= 0 && at == limit)) first = at;
      if (at > limit && !toStaffEnd && at > u.endOffset) return false;
      if (first >= 0 && r->m_dwTag != kTagStaffEnd) starts.push_back(at);
      return true;
    });
    starts.erase(std::remove_if(starts.begin(), starts.end(), [&](int at) { return at < first; }), starts.end());
  }
  int result = 1;
  for (size_t i = 0; i < starts.size(); ++i) {
    int at = 0, seen = 0;
    const int want = starts[i];
    (void)want;
    WalkRecords(RowStaff(h, u.row), 0, [&](int o, SymbolRecord* rec) {
      if (!IsBoundary(rec)) return true;
      if (o >= starts.front() && seen++ == int(i)) {
        at = o;
        return false;
      }
      return true;
    });
    if (!UpdateMidiAtCursor(cv, h, u.row, at)) result = 0;
  }
  if (toStaffEnd) {
    // The state carries on into the staff's following systems.
    const int number = GetStaffNumber(h, u.row);
    CSavedRow around(h, u.row);
    while (GoToNextSystemStaff(h, u.row, number)) {
      const int p = GetPartIndex(h, u.row), g = GetPageIndex(h, u.row), y = GetSystemIndex(h, u.row);
      UpdateMidiForStaff(cv, h, u.row, number, y, g, p, true);
      if (!GoToStaffOf(h, u.row, p, g, y, number, true)) break;
    }
  }
  UpdateScoreMidiRepeats(s);
  SuspendScoreMidiNotify(s, !wasSuspended);
  return result;
}

int UpdateMidiForSystem(CConversion& cv, ScoreHeader* h, int row, int system, int page, int part) {
  if (!IsMidiSyncEnabled(StoreOf(h))) return 0;
  CScoreStore* store = StoreOf(h);
  ScoreSeq s = FindSeq(cv, store, h);
  if (!s) return 0;
  if (!IsScoreMidiBuilt(s)) return BuildScoreMidiIfNeeded(cv, store, h);
  CSavedRow saved(h, row);
  if (!LeaveToHeader(h, row) || !GoToPart(h, row, part) || !GoToPage(h, row, page) || !GoToSystem(h, row, system))
    return 0;
  CFinish finish(cv, s, h, row);
  const int staves = GetStaffCount(h, row);
  for (int t = 0; t < staves; ++t) {
    if (!GoToStaff(h, row, t)) continue;
    MeasureSpan span;
    TakeMeasureSpan(s, GetStaffNumber(h, row), system, page, part, t == 0, &span);
    LeaveStaff(h, row);
  }
  int result = 1;
  for (int t = 0; t < staves && result; ++t) {
    StepProgress();
    result = UpdateMidiForStaff(cv, h, row, t, system, page, part, false);
  }
  return result;
}

int UpdateMidiForPage(CConversion& cv, ScoreHeader* h, int row, int page, int part) {
  if (!IsMidiSyncEnabled(StoreOf(h))) return 0;
  ScoreSeq s = FindSeq(cv, StoreOf(h), h);
  if (!s) return 0;
  CFinish finish(cv, s, h, row);
  const bool outermost = !cv.m_bNested;
  CNesting nesting(cv);
  CSavedRow saved(h, row);
  if (!LeaveToHeader(h, row) || !GoToPart(h, row, part) || !GoToPage(h, row, page)) return 0;
  const int systems = GetSystemCount(h, row);
  // Glissandos that reach over the page's edges: the staves before the page that lead into
  // its first system are converted first, so that their starts wait for the page's ends; the
  // staves after its last system follow it.
  auto chains = [&](int system, int mode) {
    if (!GoToSystem(h, row, system)) return;
    const int staves = GetStaffCount(h, row);
    for (int t = 0; t < staves; ++t)
      UpdateMidiForGlissandoChain(cv, h, row, PackStaffPlace(part, page, system, t), mode);
    LeaveToHeader(h, row);
    GoToPart(h, row, part);
    GoToPage(h, row, page);
  };
  if (outermost && systems > 0) chains(0, kChainToHere);
  int result = 1;
  for (int y = 0; y < systems && result; ++y) result = UpdateMidiForSystem(cv, h, row, y, page, part);
  if (outermost && systems > 0 && result) chains(systems - 1, kChainFromHere);
  return result;
}

// Chooses the output channels of the channel slots of the staff tracks that play voices
// without a channel of their own. A voice with a channel plays on it, whatever other voices
// do: the user (or the score's own assignment) put it there. The others take, in the order of
// the parts, their staves and the slots, the first channel from the slot's number up on which
// no voice with a channel and no voice chosen before plays; the drum channel is never chosen,
// and the last channel is shared when every one is taken. Only slots that hold events count.
// The choice depends on nothing but the score, so every update and a rebuild make the same:
// a channel chosen while another staff had not yet been converted would otherwise put a voice
// on that staff's channel, with its instrument, volume and pan.
void ChooseAutomaticChannels(CConversion& cv, ScoreHeader* h, int row) {
  ScoreSeq s = FindSeq(cv, StoreOf(h), h);
  if (!s) return;
  CSavedRow saved(h, row);
  constexpr int kLastChannel = 15;
  constexpr uint16_t kChannelBits = 0x0F;
  struct AutomaticSlot {
    CMidiTrack* track;
    int slot;
  };
  std::vector<AutomaticSlot> automatic;
  std::vector<uint16_t> taken;
  const uint8_t devices = SelectedOutputDevices();
  LeaveToHeader(h, row);
  for (int p = 0; GoToPart(h, row, p == 0 ? 0 : kStepNext); ++p) {
    const PartStaves* staves = GetRowPartStaves(h, row);
    const int count = staves ? std::min(staves->m_List.Count(), kMaxStaffListEntries) : 0;
    for (int t = 0; t < count; ++t) {
      CMidiTrack* track = FindStaffTrack(s, p, t);
      if (!track) continue;
      for (int slot = 0; slot < kSlotCount; ++slot) {
        if (track->m_aSlotCount[slot] == 0) continue;
        const int voice = slot < track->m_nColorKeys ? track->m_aColorKey[slot] & 0xFF : kVoicesPerStaff;
        if (voice < kVoicesPerStaff) {
          const VoiceMidiSettings& v = staves->m_aVoice[t][voice];
          const int port = v.m_aBytes[kVoicePort], channel = v.m_aBytes[kVoiceChannel];
          if (port != kUnassigned && channel != kUnassigned) {
            // The key its set-up gives the slot.
            const uint16_t key = VoiceSlotKey(OutputPortToDevice(port, devices), channel);
            track->m_aSlotKey[slot] = key;
            taken.push_back(key);
            continue;
          }
        }
        automatic.push_back({track, slot});
      }
    }
  }
  auto isTaken = [&](uint16_t key) { return std::find(taken.begin(), taken.end(), key) != taken.end(); };
  for (const AutomaticSlot& a : automatic) {
    int channel = a.slot & kChannelBits;
    while ((channel == kDrumChannel || isTaken(uint16_t(channel))) && channel < kLastChannel) ++channel;
    a.track->m_aSlotKey[a.slot] = uint16_t(channel);
    taken.push_back(uint16_t(channel));
  }
}

int UpdateMidiForScorePart(CConversion& cv, ScoreHeader* h, int row, int part) {
  if (!IsMidiSyncEnabled(StoreOf(h))) return 0;
  ScoreSeq s = FindSeq(cv, StoreOf(h), h);
  if (!s) return 0;
  CSwitch nested(cv.m_bNested, true);
  cv.ClearGlissandoStarts();
  CFinish finish(cv, s, h, row);
  CSavedRow saved(h, row);
  if (!LeaveToHeader(h, row) || !GoToPart(h, row, part)) return 0;
  const int pages = GetPageCount(h, row);
  int result = 1;
  for (int g = 0; g < pages && result; ++g) result = UpdateMidiForPage(cv, h, row, g, part);
  return result;
}

int RebuildScoreMidi(CConversion& cv, ScoreHeader* h, int row, int caption) {
  CScoreStore* store = StoreOf(h);
  if (!h) h = GetCurrentScoreHeader(store);
  if (!h || !IsMidiSyncEnabled(store)) return 0;
  ScoreSeq s = FindSeq(cv, store, h, true);
  if (!s) return 0;
  CSavedRow saved(h, row);
  cv.m_bFinishPending = true;
  SetScoreMidiBuilt(s, true);
  int staves = 0;
  {
    CSavedRow walk(h, row);
    LeaveToHeader(h, row);
    for (int p = 0; GoToPart(h, row, p == 0 ? 0 : kStepNext); ++p)
      for (int g = 0; GoToPage(h, row, g == 0 ? 0 : kStepNext); ++g) {
        for (int y = 0; GoToSystem(h, row, y == 0 ? 0 : kStepNext); ++y) staves += std::max(0, GetStaffCount(h, row));
      }
  }
  const bool progress =
      staves >= kProgressStaves && BeginProgress(caption ? uint32_t(caption) : kStrMidiCreation, true);
  if (progress) {
    SetProgressRange(0, staves);
    SetProgressStep(1);
  }
  ClearScoreMidi(s);
  SuspendScoreMidiNotify(s, false);
  int result = 1;
  {
    CUndoOff undo(s);
    SetupScoreTracks(cv, h, row, 1);
    CSwitch setup(cv.m_bVoiceSetupPerMeasure, false);
    CSwitch finishing(cv.m_bFinishPending, false);
    LeaveToHeader(h, row);
    ReloadScoreTempoBuffer(h);
    if (h->m_nTempo) SetScoreMidiTempo(s, false, 0, 0, 0, std::abs(h->m_nTempo), 0, 0);
    for (int p = 0; p < h->m_nPartCount && result; ++p) result = UpdateMidiForScorePart(cv, h, row, p);
    SetupScoreTracks(cv, h, row, 0);
    ChooseAutomaticChannels(cv, h, row);
  }
  if (progress) EndProgress();
  SuspendScoreMidiNotify(s, true);
  IScoreDocument* owner = FindScoreDocument(h);
  if (!owner) owner = FindScoreDocumentOfVersion(h);
  FinishScoreMidiUpdate(s, owner ? owner->GetDrumTracks() : nullptr);
  return result;
}

int RefreshScoreMidiKeepCursor(CConversion& cv, ScoreHeader* h, int row) {
  StorePosition saved{};
  SavePosition(h, row, &saved);
  const int result = RebuildScoreMidi(cv, h, row, kStrMidiCreation);
  LeaveToHeader(h, row);
  RestorePosition(h, row, &saved);
  return result;
}

int ChangeStemVoiceAt(CConversion& cv, ScoreHeader* h, int x, int y, int voice) {
  if (!h || voice < 1 || voice > kVoicesPerStaff || GetCursorDepth(h, kEditRow) < kDepthStaff) return -1;
  const int stem = FindChordAt(h, kEditRow, Point{x, y});
  if (stem < 0) return -1;
  StaffBlock* sb = RowStaff(h, kEditRow);
  // The column of the hit stem and its stems.
  int column = -1;
  WalkRecords(sb, 0, [&](int at, SymbolRecord* r) {
    if (at > stem) return false;
    if (IsColumnTag(r->m_dwTag)) column = at;
    return true;
  });
  if (column < 0) return -1;
  SymbolRecord* hit = RecordAt(sb, stem);
  if (!hit) return -1;
  const int wanted = voice - 1;
  const int former = hit->Bytes()[kStemVoiceByte] & kVoiceBits;
  WalkRecords(sb, NextRecordOffset(sb, column), [&](int at, SymbolRecord* r) {
    if (IsColumnTag(r->m_dwTag) || IsBoundary(r)) return false;
    if (r->m_dwTag == kTagStem && at != stem && (r->Bytes()[kStemVoiceByte] & kVoiceBits) == wanted)
      ChangeNoteVoice(sb, r, former);
    return true;
  });
  ChangeNoteVoice(sb, hit, wanted | kUserVoice);
  UpdateMidiAtCursor(cv, h, kEditRow, column);
  return column;
}

}  // namespace vuvoze
