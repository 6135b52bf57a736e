// The draw dispatcher: every record of a staff in three passes, which records are drawn at
// all, and in which colour.

#include <QLoggingCategory>
#include <cstdio>

#include "editor/palette_state.h"
#include "editor/record_ops.h"
#include "editor/score_drawer.h"
#include "editor/store_services.h"
#include "platform/gfx/draw_context.h"
#include "platform/gfx/units.h"
#include "store/record_tags.h"
#include "store/store.h"

namespace vuvoze {

// Walks the records of one staff and sends each visible one to the drawing routine for its tag,
// first the parts that lie underneath, then the symbols, then the lyrics. OpenStaff fills the
// StaffDraw that the routines share, and Begin gives them a common start: cull, choose the colour,
// set it on the context. Colours come from the voice or instrument scheme first and are then
// overridden by states such as hidden or selected. After a record is drawn, StepDrawn can report
// it to a trace, which may end the stepping.
Q_LOGGING_CATEGORY(lcStepDrawing, "vuvoze.draw.step")

namespace {

constexpr ColorRef kSelectedColour = 0xFF00FF;
constexpr ColorRef kShapeColour = 0x466AB5;
constexpr ColorRef kGreyColour = 0xC0C0C0;
constexpr int kCopyRow = 3;  // the row of copies and neighbouring staves: always the default colour
constexpr int kStemVoiceByte = 19;
constexpr uint8_t kVoiceBits = 0x3F;
constexpr int kEntryInstrumentByte = 4;  // StaffList entry: the instruments of voices 0-3
constexpr int kVoiceSlots = 4;

class CLogStepDrawingTrace final : public IStepDrawingTrace {
 public:
  bool RecordDrawn(int offset, uint32_t tag, const Rect& r) override {
    // The tag's lowest byte is its first character, so 0x44434241 is logged as "ABCD".
    char name[5] = {char(tag), char(tag >> 8), char(tag >> 16), char(tag >> 24), 0};
    qCInfo(lcStepDrawing, "record %d \"%s\" at (%d, %d, %d, %d)", offset, name, r.left, r.top, r.right, r.bottom);
    // True keeps the stepping going; StepDrawn ends it when a trace returns false.
    return true;
  }
};

// The 16-bit voice field of the kinds that carry one, and where it lies.
int VoiceFieldOffset(uint32_t tag) {
  if (tag == kTagSlur || tag == kTagTrill || tag == kTagDynamicLine || tag == kTagTie) return 20;
  if (tag == kTagCrescendo || tag == kTagOttava) return 24;
  return -1;
}

// A voice number (-1 none) in 0-3.
int VoiceSlot(int voice) { return ((voice % kVoiceSlots) + kVoiceSlots) % kVoiceSlots; }

// The tags of the palette tables drawn by the text-mark and palette-mark routines.
bool IsTextMarkTag(uint32_t tag) {
  return tag == kTagOttava || tag == kTagRitardando || tag == kTagAccelerando || tag == kTagCrescendo;
}
bool IsPaletteMarkTag(uint32_t tag) {
  return tag == kTagBowing || tag == kTagBreath || tag == kTagPedalMark || tag == kTagFingering;
}

}  // namespace

IStepDrawingTrace& GetLogStepDrawingTrace() {
  // Built on the first call, so the slot below can hold this function's address without depending
  // on the order in which statics are constructed.
  static CLogStepDrawingTrace trace;
  return trace;
}

ServiceSlot<IStepDrawingTrace> g_StepDrawingTrace("IStepDrawingTrace", &GetLogStepDrawingTrace());

CScoreDrawer::CScoreDrawer(CScoreContext& score, CDrawContext& dc, const DrawEditState& state)
    : CScoreDrawer(score, dc, state, CDrawSettings::Of(score.GetScore())) {}

CScoreDrawer::CScoreDrawer(CScoreContext& score, CDrawContext& dc, const DrawEditState& state,
                           const CDrawSettings& settings)
    : m_score(score), m_dc(dc), m_state(state), m_settings(settings) {}

// ---- visibility and colours ----------------------------------------------------------------

bool CScoreDrawer::IsRecordVisible(uint8_t flags) const {
  if (!(flags & kRecordHidden)) return true;
  // Tested before selection and palette mode, so a hidden record stays off the paper even while it
  // is selected.
  if (m_dc.IsPrinting()) return false;
  return (flags & kRecordSelected) || (m_state.paletteMode & kModeHiddenSymbols);
}

ColorRef CScoreDrawer::GetVoiceColour(int row, int voice, ColorRef fallback, int instrument) {
  // Scheme 1 colours by voice and scheme 2 by instrument; with any other value the caller's
  // fallback comes back unchanged.
  const int scheme = m_settings.ColourScheme();
  // The test for -1 has to come before VoiceSlot, which would fold -1 into slot 3. Voice 5 takes
  // the colour of slot 1.
  if (scheme == 1) return voice == -1 ? m_settings.m_crNoVoice : m_settings.m_aVoice[VoiceSlot(voice)];
  if (scheme != 2) return fallback;
  if (voice == -1) return m_settings.m_crNoVoice;
  ScoreHeader* h = m_score.GetScore();
  if (instrument == -1) {
    // The staff's entry names the instrument of each of its four voices.
    const StaffList* list = m_score.GetRowStaffList(row);
    const int index = m_score.GetStaffIndex(row);
    // Without a list or a valid staff index the lookup settles on instrument 0, not on the
    // fallback colour.
    instrument = list && index >= 0 && index < list->Count()
                     ? RecU8(&list->m_aEntry[index], kEntryInstrumentByte + VoiceSlot(voice))
                     : 0;
  }
  // An instrument number outside the score's table gives the fallback, so the array is indexed
  // only within its count.
  if (!h || instrument < 0 || instrument >= h->m_Instruments.Count()) return fallback;
  return h->m_Instruments.m_aEntry[instrument].m_dwColor;
}

bool CScoreDrawer::LevelSelected(int row) {
  // Selecting a whole system or part sets a flag on that block, not on its records, so the colour
  // of each record has to ask for it here.
  const ScoreSystem* system = m_score.GetSystemBlock(row);
  const ScorePart* part = m_score.GetPartBlock(row);
  return (system && (system->m_bFlags & kLevelSelected)) || (part && (part->m_bFlags & kLevelSelected));
}

ColorRef CScoreDrawer::ApplyStateColours(int row, ColorRef colour, const SymbolRecord* record, const CStaffGeometry& g,
                                         int voice, bool voiceKnown) {
  const bool scheme = m_settings.ColourScheme() == 1 || m_settings.ColourScheme() == 2;
  // From here on each test that holds overwrites the colour, so the order is the priority: a later
  // line beats an earlier one. A selected record on a greyed staff is therefore magenta, and print
  // colours beat the selection.
  if ((m_state.paletteMode & kModeHiddenSymbols) && (record->m_bFlags & kRecordHidden)) {
    // The hidden shade of a voice applies only if the record's voice is known and a scheme is on;
    // otherwise all hidden records share one colour.
    if (!voiceKnown || !scheme)
      colour = m_settings.m_crHidden;
    else
      colour = voice == -1 ? m_settings.m_crNoVoice : m_settings.m_aHiddenVoice[VoiceSlot(voice)];
  }
  if (CanEditShape(m_state.paletteMode, record->m_dwTag)) colour = kShapeColour;
  if ((m_settings.m_dwViewOptions & kViewGreyOtherStaves) && !g.m_bEditStaff) colour = kGreyColour;
  if ((record->m_bFlags & kRecordSelected) || LevelSelected(row)) colour = kSelectedColour;
  if (m_settings.PrintColourMode()) colour = m_settings.m_crPrint;
  // The copy row drops selection and print colours, but plainColour is tested after it and still
  // wins.
  if (row == kCopyRow) colour = m_settings.m_crDefault;
  if (m_state.plainColour) colour = m_settings.m_crPrint;
  return colour;
}

ColorRef CScoreDrawer::GetStemColour(int row, const SymbolRecord* stem, const CStaffGeometry& g) {
  // The voice is the low six bits of the byte, so 0xC2 means voice 2. It can't be -1, which is why
  // voiceKnown is passed as true.
  const int voice = RecU8(stem, kStemVoiceByte) & kVoiceBits;
  const ColorRef colour = GetVoiceColour(row, voice, m_settings.m_crDefault, -1);
  return ApplyStateColours(row, colour, stem, g, voice, true);
}

ColorRef CScoreDrawer::GetRecordColour(int row, const SymbolRecord* record, const CStaffGeometry& g) {
  const int at = VoiceFieldOffset(record->m_dwTag);
  // The 16-bit field must fit in the record: an ottava, with its voice at byte 24, needs a length
  // of at least 26. A shorter record counts as having no voice and isn't read there.
  const bool known = at >= 0 && record->m_nLength >= at + 2;
  const int voice = known ? RecI16(record, at) : -1;
  const ColorRef colour = known ? GetVoiceColour(row, voice, m_settings.m_crDefault, -1) : m_settings.m_crDefault;
  return ApplyStateColours(row, colour, record, g, voice, known);
}

// ---- the dispatcher --------------------------------------------------------------------------

bool CScoreDrawer::OpenStaff(int row, const CStaffGeometry& geometry, StaffDraw* out) {
  const StaffBlock* block = m_score.GetStaffBlock(row);
  // m_nLastRecord is the byte offset of the last record, so it must lie inside the used bytes. On
  // failure the StaffDraw is left unfilled and must not be used.
  if (!block || block->m_nUsed <= 0 || block->m_nLastRecord < 0 || block->m_nLastRecord >= block->m_nUsed) return false;
  out->row = row;
  out->block = block;
  out->area = block->RecordArea();
  out->last = block->m_nLastRecord;
  out->g = &geometry;
  // The position matters only for matching playback marks, so it is 0 without a follow queue.
  out->position = m_state.follow ? m_score.GetRowPosition(row) : 0;
  out->metrics.Attach(&geometry);
  return true;
}

bool CScoreDrawer::Cull(const StaffDraw& s, const SymbolRecord* record, Rect* device, int* anchor) {
  // The device rectangle and anchor are filled in even when the result is false.
  const int a = GetRecordDeviceRect(record, device, *s.g);
  if (anchor) *anchor = a;
  return m_dc.RectVisible(*device);
}

bool CScoreDrawer::Begin(const StaffDraw& s, const SymbolRecord* record, int minLength, ColorRef* colour,
                         Rect* device) {
  int anchor = 0;
  // The length test comes first, so the rectangle of a record that is too short is never computed.
  // On false the colour and the context are untouched and the caller must draw nothing.
  if (record->m_nLength < minLength || !Cull(s, record, device, &anchor)) return false;
  *colour = GetRecordColour(s.row, record, *s.g);
  // The colour stays set on the context after return, for whatever text the caller draws next.
  m_dc.SetTextColor(ColorFromRef(*colour));
  DrawLayoutFrame(m_dc, *device, anchor, m_settings.m_dwViewOptions);
  return true;
}

void CScoreDrawer::StepDrawn(const StaffDraw& s, int offset) {
  if (!m_state.traceSteps) return;
  Rect r;
  GetRecordDeviceRect(s.At(offset), &r, *s.g);
  // A record outside the visible area was not seen being drawn, so it doesn't count as a step.
  if (!m_dc.RectVisible(r)) return;
  IStepDrawingTrace& trace = m_state.trace ? *m_state.trace : g_StepDrawingTrace.Get();
  if (trace.RecordDrawn(offset, s.At(offset)->m_dwTag, r)) return;
  m_state.traceSteps = false;
  // The edit state's bit is cleared together with the local flag, so the owner of the state also
  // learns that stepping has ended.
  if (m_state.editState) *m_state.editState &= ~kEditStateStepDrawing;
}

int CScoreDrawer::DrawRecord(int row, const CStaffGeometry& geometry) {
  StaffDraw s;
  // A staff that can't be opened has nothing to draw and still reports 1.
  if (!OpenStaff(row, geometry, &s)) return 1;
  const int size = geometry.m_bEntryFlag ? geometry.m_nDevSymSpacing : geometry.m_nDevSpacing;
  CFontSelector music(m_dc, 0, size, Qt::black, Qt::TransparentMode);

  // Walks the stream in stored order: f(offset, record) for each record up to the staff end.
  auto walk = [&](auto f) {
    // s.last is itself a record's offset, hence <= and not <.
    for (int at = 0; at <= s.last;) {
      const SymbolRecord* r = s.At(at);
      const int length = r->m_nLength;
      // A zero or negative length would keep the loop from advancing, and a record reaching past
      // the used bytes would be read beyond its data; both end the walk.
      if (length <= 0 || at + length > s.block->m_nUsed) break;
      f(at, r);
      at += length;
    }
  };

  // Pass 1: beams and the lines of notes shown on a neighbouring staff, under everything.
  walk([&](int at, const SymbolRecord* r) {
    if (!IsRecordVisible(r->m_bFlags)) return;
    if (r->m_dwTag == kTagBeam) {
      DrawBeam(s, at);
      StepDrawn(s, at);
    } else if (r->m_dwTag == kTagNote && (RecU8(r, kNoteSideOffset) & 0x30)) {
      DrawCrossStaffLines(s, at);
      StepDrawn(s, at);
    }
  });

  // Pass 2: the symbols, by kind. A text being edited waits for the end, so that it lies
  // over everything of its staff, lyrics included.
  int deferredText = -1;
  walk([&](int at, const SymbolRecord* r) {
    if (!IsRecordVisible(r->m_bFlags)) return;
    const uint32_t tag = r->m_dwTag;
    // Cleared for a tag without a branch, so a beam, already reported in pass 1, gives no second
    // step here.
    bool drawn = true;
    if (IsTextMarkTag(tag))
      DrawTextMark(s, at);
    else if (IsPaletteMarkTag(tag))
      DrawPaletteMark(s, at);
    else if (IsColumnTag(tag))
      DrawChordColumn(s, at);
    else if (tag == kTagClef)
      DrawClef(s, at);
    else if (tag == kTagKeySig)
      DrawKeySignature(s, at);
    else if (tag == kTagTimeSig)
      DrawTimeSignature(s, at);
    else if (tag == kTagBarline)
      DrawBarline(s, at);
    else if (tag == kTagRepeatMark)
      DrawRepeatMark(s, at);
    else if (tag == kTagTempoWord)
      DrawTempoWord(s, at);
    else if (tag == kTagDynamic)
      DrawDynamic(s, at);
    else if (tag == kTagTrill)
      DrawTrill(s, at);
    else if (tag == kTagDynamicLine)
      DrawHairpin(s, at);
    else if (tag == kTagGuitarChord)
      DrawChordSymbol(s, at);
    else if (tag == kTagPedalLine)
      DrawPedalLine(s, at);
    else if (tag == kTagArpeggio)
      DrawArpeggio(s, at);
    else if (tag == kTagTuplet)
      DrawTuplet(s, at);
    else if (tag == kTagTempoMark)
      DrawTempoMark(s, at);
    else if (tag == kTagTie || tag == kTagSlur)
      DrawTieOrSlur(s, at);
    else if (tag == kTagTieEnd) {
      // The end record of a tie is drawn as a tie of its own only when it carries the curve.
      if (r->m_nLength > 18 && (RecU8(r, 18) & 1))
        DrawTieOrSlur(s, at);
      else
        drawn = false;
    } else if (tag == kTagSlurEnd)
      drawn = DrawContinuationSlur(s, at) != 0;
    else if (tag == kTagText)
      DrawTextObject(s, at, &deferredText);
    else
      drawn = false;
    if (drawn) StepDrawn(s, at);
  });

  // Pass 3: the lyrics under the chord columns.
  const bool lyrics = DrawLyrics(s);
  // Called without the deferral pointer this time, so the text is drawn now instead of being put
  // off again.
  if (deferredText >= 0) DrawTextObject(s, deferredText);
  return lyrics ? 1 : 0;
}

int CScoreDrawer::DrawContinuationSlur(const StaffDraw& s, int offset) {
  // The mark is only an aid shown with the frames view; 0 tells DrawRecord that nothing was drawn
  // and no step is due.
  if (!(m_settings.m_dwViewOptions & kViewFrames)) return 0;
  Rect r;
  const int anchor = GetRecordDeviceRect(s.At(offset), &r, *s.g);
  if (!m_dc.RectVisible(r)) return 0;
  CPenSelector pen(m_dc, Qt::DotLine, 0, QColor(255, 0, 0));
  // The anchor is a distance from the rectangle's left edge, not a device x.
  m_dc.MoveTo(r.left + anchor, r.top);
  m_dc.LineTo(r.left + anchor, r.bottom);
  return 1;
}

int CScoreDrawer::OpenNeighbourStaff(int row, int direction, const CStaffGeometry& geometry, CStaffGeometry* out) {
  // The neighbour is opened in a spare row so that the caller's row keeps its position: row 3
  // borrows row 2, and the others borrow row 3. What the spare row pointed at before is lost.
  const int spare = row == kCopyRow ? 2 : kCopyRow;
  const int index = m_score.GetStaffIndex(row);
  // Only the lower end is tested here; past the last staff it is GoToStaff that has to refuse.
  if (index < 0 || index + direction < 0) return -1;
  if (m_score.CopyRowPosition(spare, row, kDepthStaff) != kDepthStaff) return -1;
  if (!m_score.GoToStaff(spare, index + direction)) return -1;
  *out = CStaffGeometry{};
  // The neighbour gets the caller's zoom, so its device coordinates can be used together with
  // those of the current staff.
  if (!m_score.GetStaffGeometry(spare, out, geometry.m_pZoom)) return -1;
  return spare;
}

void CScoreDrawer::DrawHandle(int x, int y) { m_dc.Rectangle({x, y, x + 6, y + 6}); }

void CScoreDrawer::DrawEditHandles(const Rect& r) {
  // Half a handle is taken off to centre it on the corner: a corner at (10, 20) gives a box from
  // (7, 17) to (13, 23).
  DrawHandle(r.left - 3, r.top - 3);
  DrawHandle(r.right - 3, r.bottom - 3);
}

void CScoreDrawer::DrawNumberText(int fontIndex, int size, ColorRef colour, int x, int y, const QString& text) {
  CFontSelector font(m_dc, fontIndex, size, ColorFromRef(colour), Qt::TransparentMode);
  // If the font can't be selected, no text is drawn rather than text in the wrong font.
  if (font.IsSelected()) m_dc.TextOut(x, y, text);
}

}  // namespace vuvoze
