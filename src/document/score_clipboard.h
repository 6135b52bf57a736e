#pragma once
// The score clipboard: the private format in which selections of symbols, whole systems and
// whole score-parts travel between scores and between running copies of the program, the
// copy side that writes it, the check that every content read back passes before anything
// uses it, and the text styles that travel with it.
//
// Layout (all integers little-endian; staff and level images in the store's own layouts):
//   text styles   16-bit count n, then n style records of kTextStyleRecordBytes (bit 0 of a
//                 style's flags word, TextStyle::m_dwExtra, marks a style a copied text uses)
//   items         one kind per copy, each starting with its type byte:
//     1 symbols of one staff: 16-bit staff height, 32-bit clef type of the staff's first
//       clef, 32-bit signed key of its first key signature, the serialised records, 16 zero
//       bytes; a further type-1 item may follow for the next staff
//     2 one staff: its whole StaffBlock image (capacity bytes)
//     3 one system: first of a system copy: 16-bit system count, byte 3, the tables image,
//       then the system image; every other one the system image alone; then one type-2 item
//       per staff of the system
//     4 one page: the page image, then one type-3 item (without tables) per system
//     5 one score-part: the tables image, the part image, then one type-4 item per page
//   terminator    one 0 byte
//
// Serialised records: each record's own bytes with its left and right edges (and the control
// x values of ties and slurs) lowered by the copy's origin x0 and its selected bit cleared; a
// chord column is followed by its lyric (zero-terminated), a text record by its 16-bit style
// index and its string (zero-terminated).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/core/geometry.h"
#include "store/score_blocks.h"
#include "store/text_styles.h"

namespace vuvoze {

class CStoreContext;
class CScoreContext;

// The MIME type under which the format lies on the desktop's clipboard; it carries the
// format's own name.
inline constexpr char kScoreClipboardMime[] = "application/x-emfd";

enum ScoreClipItem : uint8_t {
  kClipEnd = 0,
  kClipSymbols = 1,
  kClipStaff = 2,
  kClipSystem = 3,
  kClipPage = 4,
  kClipPart = 5,
};

constexpr int kClipStyleBytes = kTextStyleRecordBytes;  // 132
constexpr int kClipSymbolHeaderBytes = 1 + 2 + 4 + 4;   // type, height, clef, key
constexpr int kClipRecordsEndBytes = 16;                // zero bytes after the records
constexpr int kClipSystemImageBytes = 596;
constexpr int kClipPageImageBytes = 430;
constexpr int kClipPartImageBytes = 7570;
// The tables image: stave templates, instruments, the part staves of the copied part.
constexpr int kClipTemplatesOffset = 0;
constexpr int kClipInstrumentsOffset = 98;
constexpr int kClipPartStavesOffset = 13418;
constexpr int kClipTablesBytes = 20554;

// The settings byte (VEZDocument settings) whose bit kPasteLyrics lets pasted chord columns
// and staves keep their lyrics.
constexpr size_t kVezPasteOptions = 38;
constexpr uint8_t kPasteLyrics = 0x08;

// A copied two-staff arpeggio carries in its byte +21 which of its staves the copy comes from.
constexpr int kClipArpeggioMarks = 21;
constexpr uint8_t kClipArpeggioFirst = 0x40, kClipArpeggioLast = 0x80;

// Bit 0 of a clipboard style's flags word: a copied text uses the style.
constexpr uint32_t kClipStyleUsed = 0x1;

// The styles that travel with one copy or paste: the list written or read, and after a
// paste read the map of clipboard style index to score style index (-1: none).
struct ClipboardStyles {
  std::vector<TextStyle> list;
  std::vector<int> map;
  // The score style of clipboard style i; 0 when it has none.
  int Target(int i) const { return i >= 0 && i < int(map.size()) && map[i] >= 0 ? map[i] : 0; }
  // Marks clipboard style i as used; false for an index outside the list.
  bool MarkUsed(int i);
};

// Index maps from clipboard tables to the score's: stave templates, instruments, part staves.
struct ClipboardTableMaps {
  int16_t templates[kMaxStaveTemplates];
  int16_t instruments[kMaxInstruments];
  int16_t partStaves[kMaxStaffListEntries];
  void Clear();
};

// ---- copy -------------------------------------------------------------------------------

// The clipboard content of the context's current selection: a whole selected score-part
// (row 3's), else the selected systems, else the selected symbols of the first system that
// holds some. Empty when nothing is selected. The score's selection marks are left as they
// were; rows 0 and 3 are put back where they stood. `styles` receives the style list written.
std::vector<uint8_t> CopySelectionBytes(CStoreContext& context, ClipboardStyles* styles = nullptr);

// Appends the text-style block of the context's styles (their usage marks cleared) and makes
// `styles` a copy of them. Bytes appended.
int WriteClipboardTextStyles(const CStoreContext& context, std::vector<uint8_t>& out, ClipboardStyles& styles);
// Copies the usage marks of the style list over the style block at the start of `out` (when
// the counts agree).
void CopyStyleUsageToClipboard(const ClipboardStyles& styles, std::vector<uint8_t>& out);
// Appends one type-1 item per staff of row 3's system that holds selected records, all with
// the same origin x0 (the leftmost first selected record's left edge; *x0 reports it). Bytes
// appended.
int WriteSelectedSymbols(CStoreContext& context, std::vector<uint8_t>& out, ClipboardStyles& styles, int* x0);
// The serialised form of the selected records of the block from `start`, with what a selected
// chord takes along (its beam, tuplet, tie and note records), lowered by x0; appended to out
// when given (with the 16 zero bytes). Its size without the zero bytes.
int SerializeSelectedRecords(CStoreContext& context, int row, const StaffBlock* block, int start, int x0,
                             std::vector<uint8_t>* out, ClipboardStyles* styles, int end = -1);
// With `end` (an offset above start) SerializeSelectedRecords takes every record from start
// up to end, selected or not, and stops there: a measure's records copied without marking
// them in their score, which is only read.
// One type-1 item of the row's staff: its type byte, the staff's height, clef and key, then
// SerializeSelectedRecords from start (to end). Bytes appended; 0 (nothing appended) when
// no record would be written.
int WriteStaffItem(CStoreContext& context, int row, int start, int x0, std::vector<uint8_t>& out,
                   ClipboardStyles* styles, int end = -1);
// The tables image of the systems of row 0's score-part that are selected (or of every system
// when `all`), compacted to the entries they use; fills the maps (old index to new).
void BuildClipboardTables(ScoreHeader* h, bool all, uint8_t* image, ClipboardTableMaps* maps);
// Rewrites the stave-template and instrument indices of a list's entries (and its part-staff
// numbers when `partStaves`) through the maps; an index outside a map gives 0.
void RemapStaffListTables(StaffList* list, const ClipboardTableMaps& maps, bool partStaves);

// Level images in the clipboard: the level's fields in order, child handles as zeros.
void WriteSystemImage(const ScoreSystem& system, uint8_t* image);
void ReadSystemImage(const uint8_t* image, ScoreSystem* system);  // handles and count left
void WritePageImage(const ScorePage& page, uint8_t* image);
void ReadPageImage(const uint8_t* image, ScorePage* page);
void WritePartImage(const ScorePart& part, uint8_t* image);
void ReadPartImage(const uint8_t* image, ScorePart* part);

// ---- reading ----------------------------------------------------------------------------

// The serialised size of the clipboard record at data (its record with its trailing lyric or
// text), reading at most `available` bytes; 0 when the record or its string does not fit, its
// tag is unknown or its length byte is shorter than its kind's fixed fields.
int ClipRecordSize(const uint8_t* data, size_t available);

// Checks a whole clipboard content before anything reads it: every count, length and offset,
// every record of every symbol item, every staff image's own sizes, the terminator. On failure
// `why` says what is wrong and the result is false.
bool CheckClipboardBytes(std::span<const uint8_t> data, std::string* why = nullptr);
// The item kind of a checked content (1 symbols, 3 systems, 5 a score-part) and the position
// of the first item's body (just after its type byte); 0 for a content that fails the check.
int ClipboardKind(std::span<const uint8_t> data, size_t* body = nullptr);
// Reads the style block into `styles` and, with a context, merges the used styles into the
// context's styles (an equal style is taken, another appended) and fills the map. The kind
// and body position as ClipboardKind; 0 (nothing read) for a content that fails the check.
int ReadClipboardTextStyles(CStoreContext* context, std::span<const uint8_t> data, ClipboardStyles& styles,
                            size_t* body);

// ---- pasting symbols --------------------------------------------------------------------

// What a paste of symbols takes along.
struct PasteOptions {
  bool tempo = true;       // tempo words and tempo marks
  bool rests = true;       // rests (stems without notes)
  bool markTies = false;   // tied notes get the tie marks below in their byte 15
};
// Ties that cross the edge of a pasted item cannot be rebuilt by the paste, which sees one
// end only: the pasted note keeps what its copy was tied to, for the caller to tie again.
inline constexpr int kNoteTieMarksOffset = 15;
inline constexpr uint8_t kNoteTiedOnMark = 0x02;   // a tie left the copied note
inline constexpr uint8_t kNoteTiedFromMark = 0x04; // a tie ended at the copied note
inline constexpr uint8_t kNoteTieAboveMark = 0x08; // the tie that left it bent above
inline constexpr uint8_t kNoteTieMarks = kNoteTiedOnMark | kNoteTiedFromMark | kNoteTieAboveMark;
// The options of a copy of a measure range from another score.
inline constexpr PasteOptions kMeasureRangePasteOptions{false, false, true};

// Where copied symbols land on the target staff, measure by measure: the music before the
// copy's first barline goes into the measure at the paste point, from there on, the music after
// each further barline into the next measure of the staff. A stretch wider than the room its
// measure leaves is pressed together to fit it (never widened), so that no chord lands in the
// measure after its own. Copy x counts from the copy's left edge; Map gives the page x.
struct PasteFit {
  struct Stretch {
    int from = 0, to = 0;  // copy x
    int at = 0;            // page x of `from`
    double scale = 1.0;
  };
  std::vector<Stretch> stretches;  // in copy order; never empty once fitted
  int end = 0;                     // the page x where the pasted music ends
  int Map(int x) const;
};
enum class PasteFitResult {
  kFits,
  kTooManyMeasures,  // the copy holds more measures than the staff has from the point on
  kTooNarrow,        // pressed into its measure, the copy's chords would run into each other
};
// Fits the consecutive type-1 items from `body` into the measures of row 0's staff from page x
// on. *needed and *available (when given) count the measures the copy takes and those the
// staff has from the point on.
PasteFitResult FitPaste(CStoreContext& context, std::span<const uint8_t> data, size_t body, int pageX, PasteFit* fit,
                        int* needed = nullptr, int* available = nullptr);

// Rebuilds the records of one type-1 item (its body: just after the type byte) on row 0's
// staff from page x on: chords through chord insertion (merging with the chords there),
// markings through their own insertions, then the new records take the copied fields. With
// `markings` clefs changes, dynamics, tempo words and texts come too; `voices` (four flags or
// null) filters the chords by voice. *rest is set when a rest was met. The bytes from the
// body to the end of its records' zero bytes; -1 when row 0 is not on a staff. With a fit the
// records land where it maps them, else at their copy x plus page x.
int PasteStaffSymbols(CStoreContext& context, std::span<const uint8_t> data, size_t body, int x, bool markings,
                      const int* voices, const ClipboardStyles& styles, const PasteOptions& options, bool* rest,
                      int* clef = nullptr, int* key = nullptr, const PasteFit* fit = nullptr);
// Pastes the consecutive type-1 items from `body` on row 0's staff and the staves below it, at
// the page point's x; the pasted chords are laid out and the staves' selection cleared. Row 0
// keeps its system and staff. 1 when an item was pasted. With a fit (FitPaste at the same point)
// every item lands where it maps it.
int PasteSymbols(CStoreContext& context, std::span<const uint8_t> data, size_t body, Point page, bool markings,
                 const int* voices, const ClipboardStyles& styles, bool* rest,
                 const PasteOptions& options = PasteOptions{}, const PasteFit* fit = nullptr);
// Copies the records strictly between offsets `first` and `last` of the source's row-0 staff
// into the target's row-0 staff, in the measure that starts at the record at `targetStart`
// (`width` wide): the symbols keep their distance from the signatures that open the measure
// (the source's starts at the record at `sourceStart`). Chords come through chord insertion,
// with markings, without tempo words, tempo marks or rests, tied notes marked; `voices` (four
// flags or null) filters the chords by voice. When a rest was left behind, the measure gets one
// rest of `restValue` (1: value code 2; else the value with the whole-measure bit). Both
// staves are left without selection. 1; 0 when an argument is missing or out of order.
int CopyMeasureRange(CStoreContext& source, int first, int last, int sourceStart, CStoreContext& target,
                     int targetStart, int width, int restValue, const int* voices);
// The number of consecutive type-1 items from `body` and the largest right edge of their
// records (chord parts and continuations do not count).
void MeasurePasteArea(std::span<const uint8_t> data, size_t body, int* items, int* width);

// ---- pasting systems and score-parts (emf_clipboard.cpp) --------------------------------

// The systems of a type-3 content (body: just after its type byte) as new systems before the
// system of row 0 when the point lies in its upper half, else after it; their stave templates,
// instruments and part staves merged into the score's. 1; 0 (nothing inserted) when the score
// has several parts and row 0's part has other staves than the copied systems; -1 when an
// insertion failed (what was inserted before stays).
int PasteSystems(CScoreContext& work, std::span<const uint8_t> data, size_t body, Point point,
                 const ClipboardStyles& styles);
// The score-part of a type-5 content (body: just after its type byte) with its pages, before
// (place < 0) or after row 0's part. False when an insertion failed.
bool PastePart(CScoreContext& work, std::span<const uint8_t> data, size_t body, int place,
               const ClipboardStyles& styles);

}  // namespace vuvoze
