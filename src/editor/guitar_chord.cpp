/*
 * Builds chord labels, edits fretboard diagrams and compares chord shapes on the bytes of a
 * 72-byte record. The editing methods fetch the definition through Def, change it in place and do
 * nothing when the cursor stands on no chord record. Of the methods here, just CopyFrom and
 * RelayoutAtCentre call LayoutGuitarChord. A barre takes two steps, SetBarre and then SetBarreEnd,
 * with DropOpenBarres afterwards to remove one left unfinished. Dialog work goes through the
 * service slot, whose inert default behaves like Cancel.
 */
#include "editor/guitar_chord.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "editor/guitar_chord_drawing.h"
#include "editor/mark_layout.h"

namespace vuvoze {
namespace {

// One less than each field's size, so a zero byte remains after the longest text.
constexpr int kTonalityChars = 3, kExtensionChars = 5, kAugmentationChars = 9;
constexpr int kGridOffset = 22;  // grid, position and string words: the diagram
constexpr char kLetters[] = " CDEFGAB";

std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Rewrites a text field when its text differs from `text` cut to `chars`; true when it did.
bool SetField(char* field, size_t size, const char* text, int chars) {
  if (!text) return false;
  // Cut before comparing, so text beyond the limit does not count as a change.
  const std::string wanted(text, strnlen(text, size_t(chars)));
  if (FieldText(field, size) == wanted) return false;
  std::memset(field, 0, size);
  std::memcpy(field, wanted.data(), wanted.size());
  return true;
}

// Marker rows of a diagram's strings with the lowest fretted row moved to 1, and the position
// that move gives, starting from `position`. Strings not fretted (row 0: open, muted or
// unmarked) stay 0, so that a shape drawn lower down still matches.
void NormalisedRows(const GuitarChordDef& d, int position, int rows[kChordMaxStrings], int* moved) {
  const int strings = std::min(d.Strings(), kChordMaxStrings);
  int lowest = 0;
  for (int s = 0; s < strings; ++s) {
    rows[s] = d.Word(s) & kChordRowMask;
    if (rows[s] > 0 && (lowest == 0 || rows[s] < lowest)) lowest = rows[s];
  }
  *moved = position;
  // Rows 0 3 5 5 4 3 have 3 as their lowest and become 0 1 3 3 2 1, with the position 2 higher;
  // with no fretted string nothing moves.
  if (lowest == 0) return;
  for (int s = 0; s < strings; ++s)
    if (rows[s] > 0) rows[s] -= lowest - 1;
  *moved += lowest - 1;
}

class CInertGuitarChordDialog final : public IGuitarChordDialog {};
CInertGuitarChordDialog g_InertGuitarChordDialog;

}  // namespace

ServiceSlot<IGuitarChordDialog> g_GuitarChordDialog("IGuitarChordDialog", &g_InertGuitarChordDialog);

bool IGuitarChordDialog::Run(CGuchCursor&) { return false; }
int IGuitarChordDialog::FindInLibrary(CGuchCursor&, int) { return -1; }

// ---- the definition -------------------------------------------------------------------------------

std::string GuitarChordDef::Tonality() const { return FieldText(m_szTonality, sizeof m_szTonality); }
std::string GuitarChordDef::Extension() const { return FieldText(m_szExtension, sizeof m_szExtension); }
std::string GuitarChordDef::Augmentation() const { return FieldText(m_szAugmentation, sizeof m_szAugmentation); }

std::string TonalityForm(const std::string& text, unsigned flags) {
  // Only the first three characters are compared: "major" becomes "maj" or "M" and loses its rest,
  // while "m7" matches neither list and passes unchanged.
  const std::string head = text.substr(0, 3);
  const bool shortForm = flags & kChordShortTonality;
  for (const char* major : {"M", "ma", "maj"})
    if (head == major) return shortForm ? "M" : "maj";
  for (const char* minor : {"m", "mi", "min"})
    if (head == minor) return shortForm ? "m" : "min";
  return text;
}

std::string ChordNoteName(uint8_t note) {
  const int letter = note & kChordLetterMask;
  // The range test keeps the index inside the table, whose entry 0 is the blank. 0x43 gives "E#",
  // 0x87 gives "Bb", and both accidental bits together append "#b".
  std::string s(1, letter <= kChordLetterB ? kLetters[letter] : '?');
  if (note & kChordSharp) s += '#';
  if (note & kChordFlat) s += 'b';
  return s;
}

std::string ComposeChordLabel(const GuitarChordDef& chord, unsigned flags) {
  std::string s = ChordNoteName(chord.m_nRoot);
  s += TonalityForm(chord.Tonality(), flags);
  s += chord.Extension();
  s += chord.Augmentation();
  if (chord.m_nBass) s += '/' + ChordNoteName(chord.m_nBass);
  return s;
}

bool ChordTextsTerminated(const GuitarChordDef& chord) {
  return memchr(chord.m_szTonality, 0, sizeof chord.m_szTonality) &&
         memchr(chord.m_szExtension, 0, sizeof chord.m_szExtension) &&
         memchr(chord.m_szAugmentation, 0, sizeof chord.m_szAugmentation);
}

bool ChordShapesMatch(const GuitarChordDef& chord, const GuitarChordDef& entry) {
  if (chord.Strings() != entry.Strings()) return false;
  int a[kChordMaxStrings] = {}, b[kChordMaxStrings] = {};
  int positionA = 0, positionB = 0;
  NormalisedRows(chord, 0, a, &positionA);
  NormalisedRows(entry, entry.BaseFret(), b, &positionB);
  // A chord with lowest row 3 has moved by 2; an entry at base fret 3 with lowest row 1 gives 3
  // and may match, one at base fret 1 gives 1 and is refused.
  if (positionB < positionA) return false;
  // Marker kinds and barres play no part: a cross and an open circle, both at row 0, compare
  // equal.
  return std::equal(a, a + std::min(chord.Strings(), kChordMaxStrings), b);
}

// ---- the cursor -----------------------------------------------------------------------------------

CGuchCursor::CGuchCursor(int flags, int scale) : m_nFlags(flags) { SetScale(scale); }

CGuchCursor::CGuchCursor(CStoreContext* context, int row, int offset, int flags, int scale)
    : CSymbolCursor(context, row, offset), m_nFlags(flags) {
  SetScale(scale);
}

CGuchCursor::CGuchCursor(uint8_t* buffer, int flags, int scale) : m_nFlags(flags) {
  SetScale(scale);
  SetDetached(buffer);
}

std::unique_ptr<CSymbolCursor> CGuchCursor::CreateNew() const {
  return std::unique_ptr<CSymbolCursor>(new (std::nothrow) CGuchCursor);
}

int CGuchCursor::CopyFrom(CSymbolCursor& source, const uint8_t*) {
  SymbolRecord* to = GetRecord();
  const SymbolRecord* from = source.GetRecord();
  if (to && from && to != from) {
    // The whole header goes over too, unlike in StoreChordFrom. No tag is checked here, so the
    // source must hold at least 72 bytes.
    std::memmove(to, from, kGuitarChordBytes);
    if (!IsDetached() && m_pContext) {
      Rect r{};
      GetRecordRect(&r);
      LayoutGuitarChord(*m_pContext, m_nRow, m_nOffset, r.left, true, true);
    }
  }
  return kGuitarChordBytes;
}

// Points into the record itself, so writes through it take effect at once although the method is
// const.
GuitarChordDef* CGuchCursor::Def() const {
  SymbolRecord* r = Record();
  return r ? ChordDefOf(r) : nullptr;
}

int CGuchCursor::GetLabel(std::string& out) const {
  const GuitarChordDef* d = Def();
  out = d ? ComposeChordLabel(*d, unsigned(m_nFlags)) : std::string();
  return int(out.size());
}

bool CGuchCursor::SetLabel(int root, int bass, const char* tonality, const char* extension,
                           const char* augmentation) {
  GuitarChordDef* d = Def();
  if (!d) return false;
  bool changed = d->m_nRoot != uint8_t(root) || d->m_nBass != uint8_t(bass);
  d->m_nRoot = uint8_t(root);
  d->m_nBass = uint8_t(bass);
  std::string shortTonality;
  if (tonality) shortTonality = TonalityForm(tonality, kChordShortTonality);
  // The |= evaluates its right side even when changed is already true, so a change in one field
  // does not keep the later ones from being written.
  changed |= SetField(d->m_szTonality, sizeof d->m_szTonality, tonality ? shortTonality.c_str() : nullptr,
                      kTonalityChars);
  changed |= SetField(d->m_szExtension, sizeof d->m_szExtension, extension, kExtensionChars);
  changed |= SetField(d->m_szAugmentation, sizeof d->m_szAugmentation, augmentation, kAugmentationChars);
  return changed;
}

bool CGuchCursor::SetMarker(int string, int row, int kind) {
  GuitarChordDef* d = Def();
  if (!d) return false;
  string = std::min(string, d->Strings() - 1);
  // The inner max keeps the upper bound from falling below 0 on a grid without fret lines, which
  // std::clamp does not allow.
  row = std::clamp(row, 0, std::max(0, d->FretLines() - 1));
  // A negative string, or a grid with no strings, leaves the diagram alone and still returns true:
  // false means no record.
  if (string < 0 || string >= kChordMaxStrings) return true;
  const uint16_t barre = d->Word(string) & 0xFF80;
  d->SetWord(string, uint16_t(barre | (kind & kChordMarkerMask) | (row & kChordRowMask)));
  return true;
}

bool CGuchCursor::SetBarre(int string, int row) {
  GuitarChordDef* d = Def();
  if (!d) return false;
  // A barre needs a string to its right: with six strings it starts at string 4 at the latest.
  string = std::min(string, d->Strings() - 2);
  row = std::clamp(row, 0, std::max(0, d->FretLines() - 1));
  if (string < 0 || string >= kChordMaxStrings) return true;
  // The mask drops an earlier barre's row and end, so the new one begins open: word 0x0011 with
  // row 3 becomes 0x0391.
  const uint16_t marker = d->Word(string) & 0x007F;
  d->SetWord(string, uint16_t(marker | kChordBarre | (row & 0x0F) << kChordBarreRowShift));
  return true;
}

bool CGuchCursor::SetBarreEnd(int string, int endString) {
  GuitarChordDef* d = Def();
  if (!d) return false;
  string = std::min(string, d->Strings() - 2);
  endString = std::min(endString, d->Strings() - 1);
  if (string < 0 || string >= kChordMaxStrings) return true;
  // Ending that barre at string 5 turns 0x0391 into 0x5391. An end written here lies past its
  // start and is at least 1, so it cannot be mistaken for the 0 of an open barre.
  uint16_t word = d->Word(string) & 0x0FFF;
  if (string < endString) word |= uint16_t((endString & 0x0F) << kChordBarreEndShift);
  d->SetWord(string, word);
  return true;
}

void CGuchCursor::DropOpenBarres() {
  GuitarChordDef* d = Def();
  if (!d) return;
  // Goes over all sixteen words, also those beyond the string count. Called between SetBarre and
  // SetBarreEnd, it would remove the barre just begun.
  for (int s = 0; s < kChordMaxStrings; ++s) {
    const uint16_t w = d->Word(s);
    if ((w & kChordBarre) && (w >> kChordBarreEndShift) == 0) d->SetWord(s, w & 0x007F);
  }
}

void CGuchCursor::ClearString(int string) {
  GuitarChordDef* d = Def();
  if (d && string >= 0 && string < kChordMaxStrings) d->SetWord(string, 0);
}

void CGuchCursor::ClearDiagram() {
  // This also zeroes the grid byte, so Strings() is 0 and SetMarker or SetBarre change nothing
  // until a grid is set again.
  if (GuitarChordDef* d = Def())
    std::memset(reinterpret_cast<uint8_t*>(d) + kGridOffset, 0, kGuitarChordDefBytes - kGridOffset);
}

void CGuchCursor::ResetDiagram() {
  ClearDiagram();
  if (GuitarChordDef* d = Def()) {
    d->m_nGrid = kChordDefaultGrid;
    d->m_nPosition = 1;
  }
}

void CGuchCursor::InitEmpty() {
  // GetRecord, not Record: the record need not carry the chord tag yet.
  if (GetRecord()) InitRecord(kTagGuitarChord, kGuitarChordBytes);
}

void CGuchCursor::ResetChord() {
  // Must come first: Def finds nothing until the record has its tag and length.
  InitEmpty();
  if (GuitarChordDef* d = Def()) {
    d->m_nRoot = kChordLetterC;
    d->m_nBass = 0;
  }
  ResetDiagram();
}

bool CGuchCursor::CreateEmpty() { return CreateDetached(kTagGuitarChord, kGuitarChordBytes) == 1; }

int CGuchCursor::SetFlags(int mask, int bits) {
  const int old = m_nFlags;
  // Bits outside the mask are set as well: from flags 3, mask 0 with bits 0x10 gives 0x13, and
  // mask 0x10 with bits 0 then returns to 3.
  m_nFlags = bits | (m_nFlags & ~mask);
  return old;
}

int CGuchCursor::SetScale(int percent) {
  const int old = m_nScale;
  m_nScale = std::clamp(percent, 1, 100);
  return old;
}

int CGuchCursor::ApplyScale(Rect* rect) const {
  const int scale = std::clamp(m_nScale, 1, 100);
  if (rect) *rect = ScaleChordBox(*rect, scale);
  return scale;
}

void CGuchCursor::RelayoutAtCentre() {
  if (IsDetached() || !m_pContext || !Record()) return;
  Rect r{};
  GetRecordRect(&r);
  LayoutGuitarChord(*m_pContext, m_nRow, m_nOffset, (r.left + r.right) / 2, false, true);
}

bool CGuchCursor::Draw(CDrawContext& dc, const Rect& box, ColorRef colour, const GuitarChordLook& look) const {
  GuitarChordLook mine = look;
  mine.flags = uint8_t(m_nFlags);
  mine.scale = uint8_t(std::clamp(m_nScale, 1, 100));
  return DrawGuitarChord(dc, Record(), box, colour, mine);
}

bool CGuchCursor::DrawDiagram(CDrawContext& dc, Rect* box, ColorRef gridColour, ColorRef markColour) const {
  const SymbolRecord* r = Record();
  return r && box && DrawChordDiagram(dc, r, box, gridColour, markColour);
}

bool CGuchCursor::LayoutGrid(Rect* box, int spacing[2]) const {
  const SymbolRecord* r = Record();
  return r && box && LayoutChordGrid(r, box, spacing);
}

bool CGuchCursor::MatchShape(const GuitarChordDef& entry) const {
  const GuitarChordDef* d = Def();
  return d && ChordShapesMatch(*d, entry);
}

bool CGuchCursor::StoreChordFrom(const CGuchCursor& chord) {
  SymbolRecord* to = Record();
  const SymbolRecord* from = chord.Record();
  if (!to || !from) return false;
  if (to != from) {
    // Tag, length and flags, then the definition; the anchor and rectangle stay.
    std::memmove(to->Bytes(), from->Bytes(), kRecordLengthOffset + 2);
    std::memmove(ChordDefOf(to), ChordDefOf(from), kGuitarChordDefBytes);
  }
  m_nFlags = chord.m_nFlags;
  m_nScale = chord.m_nScale;
  return true;
}

SymbolRecord* CGuchCursor::EditChord() {
  SymbolRecord* r = Record();
  if (!r) return nullptr;
  // The result is ignored because OK and Cancel both return the record, which is looked up again
  // after the dialog has worked on this cursor.
  g_GuitarChordDialog.Get().Run(*this);
  return Record();
}

int CGuchCursor::InsertWithDialog(const Rect& pageRect) {
  if (!Record()) return -1;
  CGuchCursor chord(m_nFlags, m_nScale);
  if (!chord.CreateEmpty()) return -1;
  std::memcpy(chord.Record(), Record(), kGuitarChordBytes);
  if (!g_GuitarChordDialog.Get().Run(chord)) return -1;
  // The detached record is given up only after OK, when the copy already holds the chord to
  // insert; Cancel leaves it as it was.
  ReleaseDetached();
  const int offset = InsertRecord(pageRect, kTagGuitarChord, kGuitarChordBytes);
  if (offset <= 0) return -1;
  // StoreChordFrom, not CopyFrom, so the new record keeps the anchor and rectangle the insertion
  // gave it.
  StoreChordFrom(chord);
  return offset;
}

int CGuchCursor::FindInLibrary(int mode) {
  if (!Record()) return -1;
  return g_GuitarChordDialog.Get().FindInLibrary(*this, mode);
}

}  // namespace vuvoze
