#pragma once
// Guitar-chord symbols: the chord definition, its label, the edits of its fretboard diagram
// and CGuchCursor, through which every other part of the program reads and writes "guch"
// records.
//
// A "guch" record is 72 bytes: the 16-byte record header, then a 56-byte GuitarChordDef. The
// chord library keeps the same 56 bytes per entry, and its file stores them as they are
// (16-bit words little-endian, as in memory).
//
// GuitarChordDef (offsets in the definition):
//   0  root: bits 0-5 the letter (0 none, 1-7 C D E F G A B), bit 6 sharp, bit 7 flat
//   1  bass: the same; 0 is no bass note
//   2  tonality (4 bytes), 6 extension (6), 12 augmentation (10): zero-terminated texts
//   22 grid: high nibble the strings S, low nibble the fret lines F with the nut (F - 1 frets)
//   23 position: bits 0-3 the base fret (1 open position), bit 7 primary (in a library)
//   24 16 string words, string 0 (the leftmost line) first; only the first S mean something:
//      bits 0-3 the marker's row (0 above the nut, r the fret space r), bits 4-5 its kind
//      (1 a dot, or an open circle at row 0; 2 a cross), bit 7 a barre starting on this
//      string, bits 8-11 its row, bits 12-15 its last string (0: not yet ended).
//
// Tonalities are stored in their short form ("M", "m"); the long forms "maj" and "min" are
// shown unless the display flags ask for the short one. Texts are bytes in the Windows-1252
// code page, as the record holds them.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/geometry.h"
#include "platform/core/service_slot.h"
#include "platform/gfx/device_units.h"
#include "store/record_tags.h"
#include "store/staff_block.h"
#include "store/symbol_cursor.h"

namespace vuvoze {

class CDrawContext;
class CGuitarChordLib;
struct GuitarChordLook;

constexpr int kGuitarChordBytes = 72;
constexpr int kGuitarChordDefBytes = 56;
constexpr int kChordMaxStrings = 16;

// Root and bass bytes.
constexpr uint8_t kChordLetterMask = 0x3F;
constexpr uint8_t kChordSharp = 0x40;
constexpr uint8_t kChordFlat = 0x80;
constexpr int kChordLetterC = 1, kChordLetterB = 7;
// The position byte.
constexpr uint8_t kChordBaseFretMask = 0x0F;
constexpr uint8_t kChordPrimary = 0x80;
// String words.
constexpr uint16_t kChordRowMask = 0x000F;
constexpr uint16_t kChordMarkerMask = 0x0030;
constexpr uint16_t kChordStringMarker = 0x0010;
constexpr uint16_t kChordMuteMarker = 0x0020;
constexpr uint16_t kChordBarre = 0x0080;
constexpr int kChordBarreRowShift = 8;
constexpr int kChordBarreEndShift = 12;
// A new chord's grid: six strings, five fret lines (four frets), open position.
constexpr uint8_t kChordDefaultGrid = 0x65;

// Display flags of chord symbols.
constexpr uint8_t kChordShowLabel = 0x01;
constexpr uint8_t kChordShowDiagram = 0x02;
constexpr uint8_t kChordShortTonality = 0x10;
constexpr int kChordDefaultFlags = kChordShowLabel | kChordShowDiagram;
constexpr int kChordDefaultScale = 90;

struct __attribute__((packed)) GuitarChordDef {
  uint8_t m_nRoot;
  uint8_t m_nBass;
  char m_szTonality[4];
  char m_szExtension[6];
  char m_szAugmentation[10];
  uint8_t m_nGrid;
  uint8_t m_nPosition;
  uint8_t m_aStrings[2 * kChordMaxStrings];  // 16-bit words, little-endian

  int Strings() const { return m_nGrid >> 4; }
  int FretLines() const { return m_nGrid & 0x0F; }
  int BaseFret() const { return m_nPosition & kChordBaseFretMask; }
  bool IsPrimary() const { return m_nPosition & kChordPrimary; }
  uint16_t Word(int string) const { return RecU16(m_aStrings, 2 * string); }
  void SetWord(int string, uint16_t word) { SetRecU16(m_aStrings, 2 * string, word); }
  // The three texts, each cut at its zero byte or at its field's end.
  std::string Tonality() const;
  std::string Extension() const;
  std::string Augmentation() const;
};
static_assert(sizeof(GuitarChordDef) == kGuitarChordDefBytes && alignof(GuitarChordDef) == 1);

// The definition inside a 72-byte record (which must be one).
inline GuitarChordDef* ChordDefOf(SymbolRecord* r) {
  return reinterpret_cast<GuitarChordDef*>(r->Bytes() + kRecordHeaderBytes);
}
inline const GuitarChordDef* ChordDefOf(const SymbolRecord* r) {
  return reinterpret_cast<const GuitarChordDef*>(r->Bytes() + kRecordHeaderBytes);
}

// The display form of a tonality: "M" / "maj" for "M", "ma", "maj" and "m" / "min" for "m",
// "mi", "min" (compared case-sensitively on the first three characters), the short form when
// the flags hold kChordShortTonality; any other text as it is.
std::string TonalityForm(const std::string& text, unsigned flags);
// A root or bass byte as the label shows it: the letter (a blank for none, "?" for a letter
// no editor makes), then "#" and "b" for the accidental bits.
std::string ChordNoteName(uint8_t note);
// The label: root, tonality (TonalityForm), extension, augmentation and "/" with the bass.
std::string ComposeChordLabel(const GuitarChordDef& chord, unsigned flags);
// True when every text of the definition ends within its field: what a chord read from
// outside must hold before its texts are used.
bool ChordTextsTerminated(const GuitarChordDef& chord);

// The shape test of the library's labelling: true when `entry`'s fingering has the shape of
// `chord` at the same or a higher position. Strings must be as many; each diagram's fretted
// rows are moved up so that its lowest is 1 (the move counted into its position: the entry's
// base fret, the chord's 0, whose position is unknown), strings not fretted stay at row 0;
// then every row must match.
bool ChordShapesMatch(const GuitarChordDef& chord, const GuitarChordDef& entry);

// The cursor of "guch" records, with the display flags and scale the chord is drawn with.
class CGuchCursor : public CSymbolCursor {
 public:
  // Unattached, with no record until CreateEmpty.
  explicit CGuchCursor(int flags = kChordDefaultFlags, int scale = kChordDefaultScale);
  // On the record at a byte offset of the row's current staff block.
  CGuchCursor(CStoreContext* context, int row, int offset, int flags = kChordDefaultFlags,
              int scale = kChordDefaultScale);
  // Over a caller's 72-byte buffer, borrowed and never freed.
  CGuchCursor(uint8_t* buffer, int flags, int scale);

  uint32_t GetTag() const override { return kTagGuitarChord; }
  int GetRecordLength() const override { return kGuitarChordBytes; }
  // A new unattached cursor, display flags 3 and scale 90.
  std::unique_ptr<CSymbolCursor> CreateNew() const override;
  // Copies the source's 72 bytes; an attached record is then laid out again at its left edge.
  int CopyFrom(CSymbolCursor& source, const uint8_t* data) override;

  // The current record when it is a guitar chord; its definition.
  SymbolRecord* Record() const { return GetRecordOf(kTagGuitarChord, kGuitarChordBytes); }
  GuitarChordDef* Def() const;

  // ---- the label -----------------------------------------------------------------------------
  // The label into out; its length (0 without a record).
  int GetLabel(std::string& out) const;
  // Root and bass bytes as stored; each text that is not null replaces its field: the
  // tonality in its short form cut to 3 characters, the extension cut to 5, the augmentation
  // to 9. True when anything changed.
  bool SetLabel(int root, int bass, const char* tonality, const char* extension, const char* augmentation);

  // ---- the diagram (each false without a record) -----------------------------------------------
  // A string marker (kChordStringMarker) or a mute marker (kChordMuteMarker); the string limited
  // to S - 1, the row to F - 1. The barre bits stay.
  bool SetMarker(int string, int row, int kind);
  // A barre from a string (limited to S - 2) on a row (limited to F - 1), with no end yet.
  bool SetBarre(int string, int row);
  // The end of the barre of a string (limited to S - 2): ended at endString (limited to S - 1)
  // when that lies past it, else left without an end.
  bool SetBarreEnd(int string, int endString);
  // Removes every barre that has no end.
  void DropOpenBarres();
  // Clears the marker and barre of one string (below S).
  void ClearString(int string);
  // Clears grid, position and string words; the label stays.
  void ClearDiagram();
  // ClearDiagram, then the default grid of six strings, five lines, base fret 1.
  void ResetDiagram();
  // A fresh record header ("guch", 72 bytes) over the record, everything else 0.
  void InitEmpty();
  // A new chord: C with an empty default grid.
  void ResetChord();
  // Gives the cursor a cleared detached record of its own; true on success.
  bool CreateEmpty();

  // ---- how it is drawn -------------------------------------------------------------------------
  // Display flags = bits | (flags & ~mask); the old flags.
  int SetFlags(int mask, int bits);
  int GetFlags() const { return m_nFlags; }
  // Stores percent limited to 1..100; the old value.
  int SetScale(int percent);
  int GetScale() const { return m_nScale; }
  // The scale (1..100); with a rectangle, scales it by it toward its left-bottom corner.
  int ApplyScale(Rect* rect) const;

  // Lays the attached chord out again at the centre x of its rectangle (after recognition).
  void RelayoutAtCentre();

  // Draws the symbol into a box of device units with the look's font and colours and this
  // cursor's flags and scale; true when something was drawn.
  bool Draw(CDrawContext& dc, const Rect& box, ColorRef colour, const GuitarChordLook& look) const;
  // Draws the diagram into box, which becomes the grid used; false (an empty default grid
  // drawn instead) when the diagram cannot be laid out.
  bool DrawDiagram(CDrawContext& dc, Rect* box, ColorRef gridColour, ColorRef markColour) const;
  // The grid of the diagram inside box, with the column and row spacing; false when the
  // chord has fewer than 2 strings or fret lines.
  bool LayoutGrid(Rect* box, int spacing[2]) const;

  // ---- the library -----------------------------------------------------------------------------
  // ChordShapesMatch of this chord against a library entry.
  bool MatchShape(const GuitarChordDef& entry) const;
  // Gives the chord the label, position and string words of a library entry of its shape
  // (the grid byte stays): the first such entry, or with a preference the first of a sharp
  // (flat) root, a later one of that kind overriding an earlier applied one. True when the walk
  // stopped at a chosen entry, false when it ran to the end. Defined by the chord library
  // (structure), which callers of it link.
  bool LabelFromLibrary(const CGuitarChordLib& library, bool preferSharps, bool preferFlats);

  // ---- the Guitar Chord dialog (through g_GuitarChordDialog) -----------------------------------
  // Runs the dialog on this chord; on OK the chord takes the dialog's definition, flags and
  // scale. The record (whether OK or not); null when there is none.
  SymbolRecord* EditChord();
  // Runs the dialog on a copy of this chord (normally the editor's last chord); on OK inserts
  // a new "guch" record where pageRect's left edge belongs and gives it the dialog's chord.
  // The new record's offset; -1 on Cancel or when the insertion fails.
  int InsertWithDialog(const Rect& pageRect);
  // Looks the chord up in the chord library by label and diagram, else by label alone (taking
  // that entry's diagram); mode 0 shows no dialog, 1 shows it when nothing was found, 2
  // always. The library index, or -1.
  int FindInLibrary(int mode);

  // Copies another cursor's chord into this record but keeps this record's anchor offset and
  // rectangle; takes its flags and scale. False when either record is missing.
  bool StoreChordFrom(const CGuchCursor& chord);

 private:
  int m_nFlags = kChordDefaultFlags;
  int m_nScale = kChordDefaultScale;
};

// What the Guitar Chord dialog does for the chord cursor. The dialogs module provides it and
// the program installs it at start-up; until then chords cannot be edited.
class IGuitarChordDialog {
 public:
  virtual ~IGuitarChordDialog() = default;
  // Runs the dialog on the chord (a cursor with a record); on OK the chord, its flags and
  // scale take the dialog's. True for OK. Inert: false.
  virtual bool Run(CGuchCursor& chord);
  // CGuchCursor::FindInLibrary. Inert: -1.
  virtual int FindInLibrary(CGuchCursor& chord, int mode);
};

extern ServiceSlot<IGuitarChordDialog> g_GuitarChordDialog;

}  // namespace vuvoze
