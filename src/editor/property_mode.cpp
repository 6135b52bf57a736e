// The Properties mode: a click opens the playback dialog of the symbol under the mouse and
// writes what the user chose into that symbol, into every symbol of its kind in the score, or
// into the defaults new symbols take. A change of one symbol is an undo step of its staff (of
// its system for an arpeggio across two staves), a change of all of them one of the whole
// score, after which the whole sequence is built again.

#include <algorithm>
#include <functional>

#include "editor/palette_state.h"
#include "editor/property_dialogs.h"
#include "editor/record_ops.h"
#include "editor/score_editor.h"
#include "scorecontext/marking_values.h"
#include "scoremidi/score_midi_api.h"
#include "store/arpeggios.h"
#include "store/line_groups.h"
#include "store/record_walk.h"
#include "store/row_guards.h"
#include "store/staff_block.h"
#include "store/stem_groups.h"
#include "store/store.h"
#include "store/symbol_kinds.h"
#include "store/tagged_cursors.h"
#include "store/undo_history.h"
#include "store/vez_doc_settings.h"

namespace vuvoze {

// ---- the dialogs' shared arithmetic -------------------------------------------------------------

namespace {

constexpr uint8_t kTrillValueMask = 0x3F;
constexpr uint8_t kDoNotBit = 0x80, kPercentMask = 0x7F;
constexpr int kStemBeamSides = 20;
constexpr int kStemMarks1 = 21, kStemMarks2 = 25;
constexpr int kStemPlaybackFirst = 32;  // staccato, tenuto, fermata, accents: bytes 32-35
constexpr int kShownAbove = 100;        // tenuto and accents show their percentage plus 100

struct TabRange {
  int minimum, maximum;
};
// Indexed by StemTabKind, in the values the slider shows. Tenuto's 105 to 150 is therefore stored
// as 5 to 50, and the accents' 110 to 200 as 10 to 100.
constexpr TabRange kTabRanges[kStemTabKinds] = {{25, 90}, {105, 150}, {25, 90}, {110, 200}, {0, 10}};

bool ShownAbove100(int kind) { return kind == kTabTenuto || kind == kTabAccents; }

}  // namespace

// Splits a playback byte into its low seven bits, the percentage, and bit 7, the "do not" box. An
// accent byte of 25 shows as 125; a staccato byte of 200 shows as 72 with the box ticked. The kind
// must be a valid index into kTabRanges.
StemPropTab CStemProperties::TabOf(int kind, uint8_t byte) {
  StemPropTab t;
  t.kind = kind;
  t.minimum = kTabRanges[kind].minimum;
  t.maximum = kTabRanges[kind].maximum;
  t.value = (byte & kPercentMask) + (ShownAbove100(kind) ? kShownAbove : 0);
  t.doNot = (byte & kDoNotBit) != 0;
  return t;
}

// The inverse of TabOf: the 100 comes off again before the value is masked to seven bits, so an
// accent shown as 125 is stored as 25. Without the subtraction a shown 150 would spill into bit 7
// and lose its value to the mask.
uint8_t CStemProperties::ByteOf(const StemPropTab& tab) {
  const int value = tab.value - (ShownAbove100(tab.kind) ? kShownAbove : 0);
  return uint8_t((value & kPercentMask) | (tab.doNot ? kDoNotBit : 0));
}

// Starts from no tabs, so an object can be read into again. The length test makes sure that byte
// 35, the last playback byte, lies inside the record before anything is read.
bool CStemProperties::ReadStem(const SymbolRecord* stem) {
  m_nTabs = 0;
  if (!stem || stem->m_nLength <= kStemPlaybackFirst + 3) return false;
  const uint8_t marks1 = RecU8(stem, kStemMarks1), marks2 = RecU8(stem, kStemMarks2);
  // The order follows StemTabKind, which is also the order of bytes 32 to 35. One index thus picks
  // the mark bits, the tab kind and the playback byte, and a change to the enum's order would
  // break all three.
  const bool present[4] = {(marks1 & 0xC0) != 0, (marks1 & 0x30) != 0, (marks2 & 0x03) != 0, (marks1 & 0x0F) != 0};
  for (int kind = kTabStaccato; kind <= kTabAccents; ++kind)
    if (present[kind]) m_tabs[size_t(m_nTabs++)] = TabOf(kind, RecU8(stem, kStemPlaybackFirst + kind));
  const uint8_t sides = RecU8(stem, kStemBeamSides);
  const int left = sides >> 4, right = sides & 0x0F;
  // A side can be chosen only when both sides hold beams and their counts differ. A byte of 0x21
  // has 2 on the left and 1 on the right, so the tab starts at 0, left; 0x22 or 0x20 gives no beam
  // tab.
  if (left != 0 && right != 0 && left != right) {
    StemPropTab beam = TabOf(kTabBeam, 0);
    beam.value = left < right ? 1 : 0;  // the side that holds more beams
    m_tabs[size_t(m_nTabs++)] = beam;
  }
  return m_nTabs > 0;
}

// Expects a stem that ReadStem accepted, since neither null nor the record's length is tested
// here. Marks without a tab keep their bytes.
void CStemProperties::WriteStem(SymbolRecord* stem) const {
  for (int i = 0; i < m_nTabs; ++i) {
    const StemPropTab& t = m_tabs[size_t(i)];
    if (t.kind == kTabBeam) {
      const uint8_t sides = RecU8(stem, kStemBeamSides);
      const int a = sides >> 4, b = sides & 0x0F;
      const int more = std::max(a, b), fewer = std::min(a, b);
      // The counts are taken from the record again and only placed by side, so their values stay
      // the same: 0x21 with the right side chosen becomes 0x12, and with the left side chosen
      // stays 0x21.
      SetRecU8(stem, kStemBeamSides, uint8_t(t.value == 0 ? more << 4 | fewer : fewer << 4 | more));
    } else {
      SetRecU8(stem, kStemPlaybackFirst + t.kind, ByteOf(t));
    }
  }
}

// Runs on stems other than the one the dialog was opened for, so it makes the null and length
// tests that WriteStem leaves out. It does not look at the stem's mark bits: a stem without the
// mark takes the byte too.
void CStemProperties::ApplyToStem(SymbolRecord* stem) const {
  if (!stem || stem->m_nLength <= kStemPlaybackFirst + 3) return;
  for (int i = 0; i < m_nTabs; ++i) {
    const StemPropTab& t = m_tabs[size_t(i)];
    if (t.kind != kTabBeam && t.applyAll) SetRecU8(stem, kStemPlaybackFirst + t.kind, ByteOf(t));
  }
}

// Decides between a change of the whole score and one of a single staff. The beam tab is left out
// because ApplyToStem never writes it; its choice belongs to the clicked stem.
bool CStemProperties::HasApplyToAll() const {
  for (int i = 0; i < m_nTabs; ++i)
    if (m_tabs[size_t(i)].kind != kTabBeam && m_tabs[size_t(i)].applyAll) return true;
  return false;
}

// ---- the inert dialogs -----------------------------------------------------------------------------

bool IPropertyDialogs::RunMarkingPlayback(MarkingPlaybackValues&) { return false; }
bool IPropertyDialogs::RunArpeggio(ArpeggioPlaybackValues&) { return false; }
bool IPropertyDialogs::RunTrill(TrillPlaybackValues&) { return false; }
bool IPropertyDialogs::RunNoteProperties(CStemProperties&, uint8_t*) { return false; }
bool IPropertyDialogs::RunTempoMark(uint16_t*, int*) { return false; }
bool IPropertyDialogs::RunRhythmicGroup(int*, int*) { return false; }

namespace {
// The interface has no pure methods, so a plain object of it can fill the slot, and an installed
// class may override just the dialogs it offers.
IPropertyDialogs g_InertPropertyDialogs;
}  // namespace
ServiceSlot<IPropertyDialogs> g_PropertyDialogs("IPropertyDialogs", &g_InertPropertyDialogs);

// ---- the Properties mode ------------------------------------------------------------------------------

namespace {

constexpr int kPairId = 16;               // hairpins and slurs: the id both records share
constexpr int kHairpinDirection = 18;     // bit 0: crescendo
constexpr int kPlaybackByte = 19;         // hairpins, slurs, trills
constexpr int kLineFlags = 20;            // crescendo lines bit 0 crescendo; accelerandos bit 3 decel.
// The two words of a line lie in different records: the first value at 22 of the begin record, the
// second at 16 of the end record.
constexpr int kLineBeginValue = 22, kLineEndValue = 16;  // 16-bit words
constexpr uint8_t kDecelBit = 0x08;
constexpr int kArpeggioFirstStaff = 18, kArpeggioLastStaff = 19;
// The progress caption of a whole-score rebuild.
constexpr int kRebuildProgress = 256;

// Settings bytes and words of the defaults.
constexpr size_t kHairpinCrescendoDefaults[2] = {49, 50}, kHairpinDecrescendoDefaults[2] = {52, 51};
// Each pair is in slider order, first then second value. For a decrescendo the offsets run
// backwards, so with the factory values 105 and 50 byte 56 holds 105 and byte 55 holds 50, the
// lower offset keeping the softer value as it does for a crescendo.
constexpr size_t kLineCrescendo[2] = {53, 54}, kLineDecrescendo[2] = {56, 55};
// These defaults are 16-bit words, so the offsets of a pair lie two apart. Percentages up to 400
// would not fit a byte.
constexpr size_t kAccelerando[2] = {90, 92}, kDecel[2] = {94, 96}, kRitenuto[2] = {100, 102};
constexpr size_t kTrillDefault = 98, kSlurDefault = 99, kArpeggioDefault = 109;

// The strings of the dialogs.
constexpr uint32_t kIdsStart = 61448, kIdsEnding = 61449;
constexpr uint32_t kIdsHairpin = 61450, kIdsHairpinAll = 61447;
constexpr uint32_t kIdsCrescendo = 61453, kIdsDecrescendo = 61454, kIdsCrescendoAll = 61451, kIdsDecrescendoAll = 61452;
constexpr uint32_t kIdsTempoWord = 61456, kIdsTempo = 61455, kIdsTempoWordAll = 61458;
constexpr uint32_t kIdsDynamic = 61459, kIdsVolume = 61461, kIdsDynamicAll = 61460;
constexpr uint32_t kIdsSlur = 61480, kIdsExtend = 61479, kIdsSlurAll = 61481;
constexpr uint32_t kIdsAccelerando = 61463, kIdsDecel = 61464, kIdsRitenuto = 63009;
constexpr uint32_t kIdsStartPercent = 61466, kIdsEndPercent = 61465, kIdsTempoRangeAll = 61462;

constexpr int kVelocityMin = 10, kVelocityMax = 127;
constexpr int kGrowFactory[2] = {50, 105}, kShrinkFactory[2] = {105, 50};
constexpr int kTempoWordMin = 20, kTempoWordMax = 400;
constexpr int kSlurMin = 10, kSlurMax = 50, kSlurFactory = 25;
constexpr int kAccelMin = 100, kAccelMax = 400, kAccelFactory[2] = {100, 150};
constexpr int kSlowMin = 35, kSlowMax = 100, kSlowFactory[2] = {100, 35};

// The kinds the two-slider dialog serves.
enum MarkingKind { kHairpinKind, kCrescendoLineKind, kAccelerandoKind, kRitenutoKind, kTempoWordKind, kDynamicKind, kSlurKind };

// The first record of the staff whose rectangle holds the staff point.
int RecordAtPoint(StaffBlock* block, Point staff) {
  // The walk ends at the first match, because the callback returns false once found is set; where
  // rectangles overlap, the earlier record wins. Edges count as inside, and a rectangle without
  // width is passed over. The result is -1 when no record holds the point.
  int found = -1;
  WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
    if (IsContinuationTag(r->m_dwTag) || r->m_nLength < kRecordHeaderBytes || r->m_dwTag == kTagStaffEnd) return true;
    const Rect16 b = r->m_rcBounds;
    if (b.right > b.left && staff.x >= b.left && staff.x <= b.right && staff.y >= b.top && staff.y <= b.bottom)
      found = at;
    return found < 0;
  });
  return found;
}

// Low byte first: 400 is stored as 144, 1 and read back as 144 + 1 * 256. The loop that writes the
// defaults in ShowPropertiesAtPoint splits words the same way.
int Word(const uint8_t* settings, size_t at) { return settings[at] | settings[at + 1] << 8; }

}  // namespace

// Wraps a change that walks the staves through kEditRow. The inner block ends the first row guard
// before EndUndo, so the step closes with the row guard already released; the second guard covers
// the rebuild. The sequence is rebuilt after the change, as it has to be made from the new values.
int CScoreEditor::ChangeEverySymbol(const std::function<void()>& change) {
  BeginUndo(kScopeScore);
  {
    CRowPosition keep(this, kEditRow, true);
    change();
  }
  EndUndo(true);
  CRowPosition keep(this, kEditRow, true);
  ScoreMidi().RebuildScoreMidi(GetScore(), kEditRow, kRebuildProgress);
  return kToolChangedAll;
}

// Finds the record under the page point and sends it to its own editor, or handles it here when
// its dialog is the two-slider one. That part gathers the values, runs the dialog, stores new
// defaults and then writes either all symbols of the kind or just this one. Nothing has been
// written when the dialog is cancelled.
int CScoreEditor::ShowPropertiesAtPoint(int x, int y) {
  StaffBlock* block = GetStaffBlock(kEditRow);
  CStaffGeometry g;
  if (!block || !GetStaffGeometry(kEditRow, &g, nullptr)) return kToolNothing;
  const Point staff{x - g.m_nLogLeft, y - g.m_nLogTop};
  int at = RecordAtPoint(block, staff);
  SymbolRecord* r = RecordAt(block, at);
  if (!r) return kToolNothing;
  uint32_t tag = r->m_dwTag;
  if (tag == kTagTempoMark) {
    // ApplyMetronomeMark is given an empty rectangle at the click in page coordinates, not in the
    // staff coordinates used for the search above.
    Rect point{x, y, x, y};
    return ApplyMetronomeMark(kModeProperties, &point);
  }
  if (tag == kTagTrill) return EditTrillProperties(x, y);
  if (tag == kTagTuplet) return EditTupletProperties(at);
  if (tag == kTagArpeggio) return EditArpeggioProperties(x, y);
  if (tag == kTagChordColumn) {
    // An arpeggio stands inside its column: it answers for the points it covers.
    CSymbolCursor finder(this, kEditRow, -1);
    if (finder.FindAt(staff.x, staff.y, kTagArpeggio) >= 0) return EditArpeggioProperties(x, y);
    return EditStemProperties(x, y);
  }

  // The two records of a paired kind: the begin and its end.
  int begin = at, end = -1;
  MarkingKind kind;
  if (tag == kTagDynamicLine || tag == kTagDynamicLineEnd) {
    kind = kHairpinKind;
    // The click may have hit either end of the mark. The shared id leads to both records,
    // whichever of them was found.
    const uint16_t id = RecU16(r, kPairId);
    begin = FindRecordWithId(block, kTagDynamicLine, kPairId, id);
    end = FindRecordWithId(block, kTagDynamicLineEnd, kPairId, id);
  } else if (tag == kTagSlur || tag == kTagSlurEnd) {
    kind = kSlurKind;
    const uint16_t id = RecU16(r, kPairId);
    begin = FindRecordWithId(block, kTagSlur, kPairId, id);
    end = FindRecordWithId(block, kTagSlurEnd, kPairId, id);
  } else if (tag == kTagCrescendo || tag == kTagAccelerando || tag == kTagRitardando) {
    kind = tag == kTagCrescendo ? kCrescendoLineKind : tag == kTagAccelerando ? kAccelerandoKind : kRitenutoKind;
    // Only the begin tag of a line gets here, so begin is already right and member 1 of the group
    // gives the end. A group of one leaves end at -1 and is refused below.
    CLineGroup group(tag, this, kEditRow, at);
    end = group.GetCount() > 1 ? group.GetMemberOffset(1) : -1;
  } else if (tag == kTagTempoWord) {
    kind = kTempoWordKind;
  } else if (tag == kTagDynamic) {
    kind = kDynamicKind;
  } else {
    return kToolNothing;
  }
  const bool paired = kind == kHairpinKind || kind == kSlurKind || kind == kCrescendoLineKind ||
                      kind == kAccelerandoKind || kind == kRitenutoKind;
  // From here on a paired kind has both offsets, which is why the code below reads and writes e
  // for those kinds without testing it. For tempo words and dynamics e stays null and must not be
  // used.
  if (begin < 0 || (paired && end < 0)) return kToolNothing;
  // Fetched again because the clicked record may have been the end, while the direction and the
  // first value are read from the begin.
  r = RecordAt(block, begin);
  SymbolRecord* e = end >= 0 ? RecordAt(block, end) : nullptr;

  const uint8_t* settings = ScoreDocSettings(GetScore());
  MarkingPlaybackValues v;
  v.firstLabelId = kIdsStart;
  v.secondLabelId = kIdsEnding;
  // Stays null for kinds whose defaults are not a pair of settings entries: tempo words and
  // dynamics ask ScoreMidi by code, and slurs use one byte with a flag. The storing code below
  // tells the kinds apart by the same test.
  const size_t* defaultsAt = nullptr;  // the settings bytes (or words) of the kind's defaults
  bool words = false;
  bool grows = true, decel = false;
  int code = 0;
  switch (kind) {
    case kHairpinKind:
      // The direction has to be known first, as it selects the defaults, the factory values and
      // later which slider may not pass the other.
      grows = (RecU8(r, kHairpinDirection) & 1) != 0;
      v.titleId = kIdsHairpin;
      v.applyAllTextId = kIdsHairpinAll;
      v.minimum = kVelocityMin;
      v.maximum = kVelocityMax;
      defaultsAt = grows ? kHairpinCrescendoDefaults : kHairpinDecrescendoDefaults;
      v.factory = grows ? std::array<int, 2>{kGrowFactory[0], kGrowFactory[1]}
                        : std::array<int, 2>{kShrinkFactory[0], kShrinkFactory[1]};
      v.values = {RecU8(r, kPlaybackByte), RecU8(e, kPlaybackByte)};
      break;
    case kCrescendoLineKind:
      grows = (RecU8(r, kLineFlags) & 1) != 0;
      v.titleId = grows ? kIdsCrescendo : kIdsDecrescendo;
      v.applyAllTextId = grows ? kIdsCrescendoAll : kIdsDecrescendoAll;
      v.minimum = kVelocityMin;
      v.maximum = kVelocityMax;
      defaultsAt = grows ? kLineCrescendo : kLineDecrescendo;
      v.factory = grows ? std::array<int, 2>{kGrowFactory[0], kGrowFactory[1]}
                        : std::array<int, 2>{kShrinkFactory[0], kShrinkFactory[1]};
      v.values = {RecU16(r, kLineBeginValue), RecU16(e, kLineEndValue)};
      break;
    case kAccelerandoKind:
      decel = (RecU8(r, kLineFlags) & kDecelBit) != 0;
      v.titleId = decel ? kIdsDecel : kIdsAccelerando;
      [[fallthrough]];
    case kRitenutoKind:
      // Accelerandos fall through with their title already set, so only a ritenuto sets one here.
      // The rest of the case is common to both kinds.
      if (kind == kRitenutoKind) v.titleId = kIdsRitenuto;
      v.firstLabelId = kIdsStartPercent;
      v.secondLabelId = kIdsEndPercent;
      v.applyAllTextId = kIdsTempoRangeAll;
      words = true;
      // An accelerando ranges from 100 to 400 percent. Decel. and ritenuto share the range 35 to
      // 100 and its factory values, but keep their defaults at separate offsets.
      if (kind == kAccelerandoKind && !decel) {
        v.minimum = kAccelMin;
        v.maximum = kAccelMax;
        v.factory = {kAccelFactory[0], kAccelFactory[1]};
        defaultsAt = kAccelerando;
      } else {
        v.minimum = kSlowMin;
        v.maximum = kSlowMax;
        v.factory = {kSlowFactory[0], kSlowFactory[1]};
        defaultsAt = kind == kRitenutoKind ? kRitenuto : kDecel;
      }
      v.values = {RecU16(r, kLineBeginValue), RecU16(e, kLineEndValue)};
      break;
    case kTempoWordKind:
      code = RecU8(r, kTempoWordCodeOffset);
      v.titleId = kIdsTempoWord;
      v.secondLabelId = kIdsTempo;
      v.firstLabelId = 0;
      v.applyAllTextId = kIdsTempoWordAll;
      // With one value to set, the second slider carries it and the first is hidden. The zeros in
      // the first places only fill the arrays; the code that stores the result uses second for
      // these kinds.
      v.hideFirst = true;
      v.minimum = kTempoWordMin;
      v.maximum = kTempoWordMax;
      v.factory = {0, GetDefaultTempoMarkBpm(code)};
      v.defaults = {0, ScoreMidi().GetTempoMarkBpm(code)};
      v.values = {0, int(RecU32(r, kTempoWordBpmOffset))};
      v.applyAll = true;
      break;
    case kDynamicKind:
      code = RecU8(r, kDynamicCodeOffset);
      v.titleId = kIdsDynamic;
      v.secondLabelId = kIdsVolume;
      v.firstLabelId = 0;
      v.applyAllTextId = kIdsDynamicAll;
      v.hideFirst = true;
      v.minimum = kVelocityMin;
      v.maximum = kVelocityMax;
      v.factory = {0, GetDefaultDynamicsVelocity(code)};
      v.defaults = {0, ScoreMidi().GetDynamicsVelocity(code)};
      v.values = {0, RecU8(r, kDynamicVelocityOffset)};
      v.applyAll = true;
      break;
    case kSlurKind: {
      v.titleId = kIdsSlur;
      v.secondLabelId = kIdsExtend;
      v.firstLabelId = 0;
      v.applyAllTextId = kIdsSlurAll;
      v.hideFirst = true;
      v.noneOption = true;
      v.minimum = kSlurMin;
      v.maximum = kSlurMax;
      v.factory = {0, kSlurFactory};
      // Bit 7 means "None" and the low bits keep the percentage beside it: 153 reads as 25 with
      // the box ticked, so unticking it brings the 25 back.
      const uint8_t d = settings[kSlurDefault];
      v.defaults = {0, d & kPercentMask};
      v.defaultNone = (d & kDoNotBit) != 0;
      const uint8_t b = RecU8(r, kPlaybackByte);
      v.values = {0, b & kPercentMask};
      v.none = (b & kDoNotBit) != 0;
      v.applyAll = true;
      break;
    }
  }
  if (defaultsAt)
    v.defaults = words ? std::array<int, 2>{Word(settings, defaultsAt[0]), Word(settings, defaultsAt[1])}
                       : std::array<int, 2>{settings[defaultsAt[0]], settings[defaultsAt[1]]};
  if (kind == kHairpinKind || kind == kCrescendoLineKind) {
    v.keepSecondNotBelowFirst = grows;
    v.keepFirstNotBelowSecond = !grows;
  }
  // Brings stored values into the slider's range before they are shown; a hairpin byte of 0 opens
  // as 10. For the kinds with a hidden first slider its 0 is raised to the minimum as well,
  // without effect on the record.
  for (int& value : v.values) value = std::clamp(value, v.minimum, v.maximum);

  if (!g_PropertyDialogs.Get().RunMarkingPlayback(v)) return kToolNothing;
  // Clamped again because the values come back from an installed dialog. The narrowing casts
  // further down rely on this: velocities stay within 127 and the words within 400.
  const int first = std::clamp(v.values[0], v.minimum, v.maximum), second = std::clamp(v.values[1], v.minimum, v.maximum);

  // The defaults of new symbols.
  if (v.keepForFuture || v.defaultsReset) {
    // The user's own values win over a reset when both were asked for. After a reset alone the
    // factory values are stored and "None" is cleared, whatever the sliders show.
    const std::array<int, 2> chosen = v.keepForFuture ? std::array<int, 2>{first, second} : v.factory;
    const bool chosenNone = v.keepForFuture ? v.none : false;
    if (defaultsAt) {
      for (int i = 0; i < 2; ++i) {
        // Low byte first, as Word reads it: 150 becomes 150, 0 and 400 becomes 144, 1. For the
        // kinds with byte defaults only the first of the two bytes is written.
        const uint8_t bytes[2] = {uint8_t(chosen[size_t(i)]), uint8_t(chosen[size_t(i)] >> 8)};
        SetScoreDocBytes(m_pStore, defaultsAt[i], bytes, words ? 2 : 1);
      }
    } else if (kind == kTempoWordKind) {
      ScoreMidi().SetTempoMarkBpm(code, chosen[1]);
    } else if (kind == kDynamicKind) {
      ScoreMidi().SetDynamicsVelocity(code, chosen[1]);
    } else if (kind == kSlurKind) {
      const uint8_t b = uint8_t((chosen[1] & kPercentMask) | (chosenNone ? kDoNotBit : 0));
      SetScoreDocBytes(m_pStore, kSlurDefault, &b, 1);
    }
  }

  const uint8_t slurByte = uint8_t((second & kPercentMask) | (v.none ? kDoNotBit : 0));
  if (v.applyAll) {
    // The clicked symbol's direction or code goes along with the values, since crescendo and
    // decrescendo, or two different dynamics, have separate values. There is no separate write to
    // the clicked symbol on this path.
    return ChangeEverySymbol([&] {
      switch (kind) {
        case kHairpinKind: SetAllHairpinValues(*this, first, second, grows); break;
        case kCrescendoLineKind: SetAllCrescendoLineValues(*this, first, second, grows); break;
        case kAccelerandoKind: SetAllAccelerandoValues(*this, first, second, decel); break;
        case kRitenutoKind: SetAllRitardandoValues(*this, first, second); break;
        case kTempoWordKind: SetAllTempoWordValues(*this, second, code); break;
        case kDynamicKind: SetAllDynamicVelocities(*this, second, code); break;
        case kSlurKind: SetAllSlurLegato(*this, second, !v.none); break;
      }
    });
  }
  BeginUndo(kScopeStaff);
  // The records are looked up again from their offsets once the undo step is open, and the
  // pointers taken before it are not used for writing. Keep this order when adding a kind.
  block = GetStaffBlock(kEditRow);
  r = RecordAt(block, begin);
  e = end >= 0 ? RecordAt(block, end) : nullptr;
  switch (kind) {
    case kHairpinKind:
      SetRecU8(r, kPlaybackByte, uint8_t(first));
      SetRecU8(e, kPlaybackByte, uint8_t(second));
      break;
    case kCrescendoLineKind:
    case kAccelerandoKind:
    case kRitenutoKind:
      SetRecU16(r, kLineBeginValue, uint16_t(first));
      SetRecU16(e, kLineEndValue, uint16_t(second));
      break;
    case kTempoWordKind: SetRecU32(r, kTempoWordBpmOffset, uint32_t(second)); break;
    case kDynamicKind: SetRecU8(r, kDynamicVelocityOffset, uint8_t(second)); break;
    case kSlurKind:
      // Both ends of a slur carry the same byte, flag included, unlike a hairpin, whose two
      // records hold the first and the second value.
      SetRecU8(r, kPlaybackByte, slurByte);
      SetRecU8(e, kPlaybackByte, slurByte);
      break;
  }
  EndUndo(true);
  return kToolChangedRecord;
}

// Takes the record's offset rather than a point, as the caller has already found it. The tag is
// tested again before the tuplet's bytes are read.
int CScoreEditor::EditTupletProperties(int offset) {
  const SymbolRecord* r = RecordAt(GetStaffBlock(kEditRow), offset);
  if (!r || r->m_dwTag != kTagTuplet) return kToolNothing;
  int divisions = RecU8(r, kTupletCountOffset), value = RecU8(r, kTupletInTimeOfOffset);
  if (!g_PropertyDialogs.Get().RunRhythmicGroup(&divisions, &value)) return kToolNothing;
  auto offered = [](int n) { return n >= 1 && n <= kMaxRhythmicGroupNumber; };
  // Tested before the undo step opens, so a number outside 1 to 64 leaves the score and the undo
  // history as they were.
  if (!offered(divisions) || !offered(value)) return kToolNothing;
  BeginUndo(kScopeStaff);
  const bool written = CTupletCursor(this, kEditRow, offset).SetDisplay(divisions, value) != 0;
  // A refusal by SetDisplay reaches EndUndo as false, and the caller is told that nothing changed.
  EndUndo(written);
  return written ? kToolChangedRecord : kToolNothing;
}

int CScoreEditor::EditTrillProperties(int x, int y) {
  StaffBlock* block = GetStaffBlock(kEditRow);
  CStaffGeometry g;
  if (!block || !GetStaffGeometry(kEditRow, &g, nullptr)) return kToolNothing;
  CSymbolCursor finder(this, kEditRow, -1);
  const int at = finder.FindAt(x - g.m_nLogLeft, y - g.m_nLogTop, kTagTrill);
  const SymbolRecord* r = RecordAt(block, at);
  if (!r) return kToolNothing;
  const uint8_t b = RecU8(r, kPlaybackByte);
  // The dialog works on this local copy through v.defaultByte. The settings themselves change only
  // through SetScoreDocBytes below, and only when the byte differs from the one before.
  uint8_t defaultByte = ScoreDocSettings(GetScore())[kTrillDefault];
  const uint8_t defaultBefore = defaultByte;
  TrillPlaybackValues v;
  v.value = b & kTrillValueMask;
  v.mode = TrillModeOfByte(b);
  v.defaultByte = &defaultByte;
  const bool ok = g_PropertyDialogs.Get().RunTrill(v);
  // Runs after the dialog, so keeping the chosen values overrides a reset made in the same
  // session. A value of 4 with variable duration is stored as 0x84.
  if (ok && v.keepForFuture) defaultByte = TrillByte(v.value, v.mode);
  // Must stay ahead of the return for Cancel, or a reset made in a cancelled dialog would be lost.
  if (defaultByte != defaultBefore) SetScoreDocBytes(m_pStore, kTrillDefault, &defaultByte, 1);
  if (!ok) return kToolNothing;
  const uint8_t chosen = TrillByte(v.value, v.mode);
  if (v.applyAll) return ChangeEverySymbol([&] { SetAllTrillValues(*this, chosen); });
  BeginUndo(kScopeStaff);
  block = GetStaffBlock(kEditRow);
  SymbolRecord* trill = RecordAt(block, at);
  SetRecU8(trill, kPlaybackByte, chosen);
  const int end = FindRecordWithId(block, kTagTrillEnd, kPairId, RecU16(trill, kPairId));
  // The end record takes the same byte when there is one; a trill without an end record is still
  // changed.
  if (SymbolRecord* tail = RecordAt(block, end)) SetRecU8(tail, kPlaybackByte, chosen);
  EndUndo(true);
  return kToolChangedRecord;
}

int CScoreEditor::EditStemProperties(int x, int y) {
  StaffBlock* block = GetStaffBlock(kEditRow);
  CStaffGeometry g;
  if (!block || !GetStaffGeometry(kEditRow, &g, nullptr)) return kToolNothing;
  CSymbolCursor finder(this, kEditRow, -1);
  // The click is known to lie in a chord column, not on a stem. The staff spacing is handed to the
  // hit test for both directions, so the search scales with the size of the staff.
  const int at = finder.HitTest(x - g.m_nLogLeft, y - g.m_nLogTop, kTagStem, g.m_nLogSpacing, g.m_nLogSpacing);
  if (at < 0) return kToolNothing;
  CStemProperties properties;
  if (!properties.ReadStem(RecordAt(block, at))) return kToolNothing;
  uint8_t defaults[4];
  const uint8_t* settings = ScoreDocSettings(GetScore());
  std::copy(settings + kStemDefaultsFirst, settings + kStemDefaultsFirst + 4, defaults);
  const bool ok = g_PropertyDialogs.Get().RunNoteProperties(properties, defaults);
  // The four bytes are compared with the settings as they are after the dialog, and are written as
  // a group when any differs, even on Cancel.
  if (!std::equal(defaults, defaults + 4, ScoreDocSettings(GetScore()) + kStemDefaultsFirst))
    SetScoreDocBytes(m_pStore, kStemDefaultsFirst, defaults, 4);
  if (!ok) return kToolNothing;
  if (properties.HasApplyToAll()) {
    return ChangeEverySymbol([&] {
      // The clicked stem is written first and in full, with its beam side and the tabs not ticked
      // for all. It has to precede the walk, because its offset means something only while
      // kEditRow is on the clicked staff.
      properties.WriteStem(RecordAt(GetStaffBlock(kEditRow), at));
      ForEveryScoreStaff(*this, [&] {
        WalkRecords(GetStaffBlock(kEditRow), 0, [&](int, SymbolRecord* s) {
          if (s->m_dwTag == kTagStem) properties.ApplyToStem(s);
          return true;
        });
      });
    });
  }
  BeginUndo(kScopeStaff);
  properties.WriteStem(RecordAt(GetStaffBlock(kEditRow), at));
  EndUndo(true);
  // Reports the whole staff as changed, where the other single-symbol edits report a record; this
  // step can also move beams to the other side of the stem.
  return kToolChangedStaff;
}

int CScoreEditor::EditArpeggioProperties(int x, int y) {
  StaffBlock* block = GetStaffBlock(kEditRow);
  CStaffGeometry g;
  if (!block || !GetStaffGeometry(kEditRow, &g, nullptr)) return kToolNothing;
  CSymbolCursor finder(this, kEditRow, -1);
  const int at = finder.FindAt(x - g.m_nLogLeft, y - g.m_nLogTop, kTagArpeggio);
  const SymbolRecord* r = RecordAt(block, at);
  if (!r) return kToolNothing;
  uint8_t defaultCode = ScoreDocSettings(GetScore())[kArpeggioDefault];
  const uint8_t defaultBefore = defaultCode;
  ArpeggioPlaybackValues v;
  v.code = RecU8(r, kArpeggioPlaybackOffset);
  v.defaultCode = &defaultCode;
  const bool ok = g_PropertyDialogs.Get().RunArpeggio(v);
  // As with trills, a kept choice replaces a reset, and the store below comes before the return
  // for Cancel.
  if (ok && v.keepForFuture) defaultCode = uint8_t(v.code);
  if (defaultCode != defaultBefore) SetScoreDocBytes(m_pStore, kArpeggioDefault, &defaultCode, 1);
  if (!ok) return kToolNothing;
  const uint8_t code = uint8_t(v.code);
  if (v.applyAll) return ChangeEverySymbol([&] { SetAllArpeggioValues(*this, code); });
  // An arpeggio across two staves is one symbol: its record on the other staff takes the code
  // too, inside the same step.
  const bool twoStaves = RecU8(r, kArpeggioFirstStaff) != RecU8(r, kArpeggioLastStaff);
  // The step has to cover each staff that is written. The partner's record lies on another staff
  // of the system, so a staff step would not be wide enough for it.
  BeginUndo(twoStaves ? kScopeSystem : kScopeStaff);
  CArpgCursor arpeggio(this, kEditRow, at);
  SetRecU8(arpeggio.GetRecord(), kArpeggioPlaybackOffset, code);
  if (twoStaves) {
    // The partner is reached through kWalkRow, so kEditRow stays on the clicked staff for the
    // closing EndUndo.
    CRowPosition keep(this, kWalkRow, true);
    CArpgCursor partner;
    // When no partner is found the clicked record keeps its new code and the step still closes as
    // changed.
    if (arpeggio.FindPartner(&partner, 0)) {
      SetRecU8(partner.GetRecord(), kArpeggioPlaybackOffset, code);
      ScoreHeader* h = GetScore();
      // The partner's staff gets its own sequence update here, with the indexes read from
      // kWalkRow. The call must stay inside this block, while that row still stands on the
      // partner's staff.
      ScoreMidi().UpdateMidiForStaff(h, kWalkRow, vuvoze::GetStaffIndex(h, kWalkRow), vuvoze::GetSystemIndex(h, kWalkRow),
                                     vuvoze::GetPageIndex(h, kWalkRow), vuvoze::GetPartIndex(h, kWalkRow), 0);
    }
  }
  EndUndo(true);
  return twoStaves ? kToolChangedSystem : kToolChangedRecord;
}

}  // namespace vuvoze
