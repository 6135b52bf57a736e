/*
 * Turns a loaded NIFF file into pages, systems, staves and symbols of the score. Both entry points
 * load the reader and call Run, which checks the limits, adds instruments and text styles, builds
 * the whole page structure, and then fills it staff by staff. Nearly all of it works through row 0
 * of the store, so each step relies on where the step before left that row. EnterStaff sets the
 * staff rectangle and page ratio that the coordinate helpers use. Ties, slurs, trills and pedal
 * lines are gathered while chunks are read and written once the chords they need exist.
 */
#include "document/niff_import.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <limits>

#include "editor/barline_endings.h"
#include "editor/barline_layout.h"
#include "editor/chord_layout.h"
#include "editor/curve_layout.h"
#include "editor/guitar_chord.h"
#include "editor/mark_layout.h"
#include "editor/palette_symbols.h"
#include "editor/record_ops.h"
#include "editor/score_layout.h"
#include "editor/signature_layout.h"
#include "editor/store_services.h"
#include "editor/tie_insertion.h"
#include "notation/symbol_extents.h"
#include "notation/symbol_tables.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "platform/gfx/font_faces.h"
#include "recognition/driver/arpeggio_collector.h"
#include "scorecontext/lyric_text.h"
#include "scorecontext/score_context.h"
#include "scoremidi/score_midi_api.h"
#include "store/arpeggios.h"
#include "store/barlines.h"
#include "store/chord_cursors.h"
#include "store/chord_insertion.h"
#include "store/line_groups.h"
#include "store/markings.h"
#include "store/record_stream.h"
#include "store/record_walk.h"
#include "store/signatures.h"
#include "store/staff_scanners.h"
#include "store/stem_groups.h"
#include "store/stem_layout.h"
#include "store/store.h"
#include "store/store_blocks.h"
#include "store/store_structure.h"
#include "store/symbol_kinds.h"
#include "store/system_spacing.h"
#include "store/tagged_cursors.h"
#include "store/tempo_marks.h"
#include "store/text_pool.h"
#include "store/vez_doc_settings.h"

namespace vuvoze {

namespace {

constexpr uint32_t kStrUnsupportedLayout = 57368;  // "Not supported number of pages/systems/..."

// What the score holds at most.
constexpr int kMaxImportPages = 64;
constexpr int kMaxImportSystems = 36;
constexpr int kMaxImportStaves = 36;
// A staff with another number of lines makes CheckLimits refuse the whole file, so the step
// arithmetic further down can count on four spaces between the outer lines.
constexpr int kImportStaffLines = 5;
constexpr int kMaxStaveTemplatesUsed = 16;
// Page resolutions used as they are; others are scaled to kImportDpi.
constexpr int kImportDpi = 300;
constexpr int kMaxUnscaledDpi = 400;
// A stave template fits a staff within 5 % of its height.
constexpr double kTemplateTolerance = 0.05;
constexpr int kTitleChars = 47;
constexpr int kInstrumentNameChars = 25;
constexpr int kInstrumentShortChars = 11;
// Page extents the score's 16-bit coordinates hold.
constexpr int kMaxPageExtent = 32000;

// Stem flags of InsertChord.
constexpr int kStemAsGiven = 0x01;
// Values rise by one for each halving: the tempo code has 3 for a half, 4 for a quarter and 5 for
// an eighth. A quarter head with two flags therefore comes to 4 + 2 = 6, and larger sums are cut
// to this limit.
constexpr int kMaxValue = 9;
// Voices from the file are reduced modulo 4, so 255 cannot be mistaken for one. It is turned into
// kAnyVoice when the chord or rest is inserted.
constexpr int kNoVoice = 255;
// Stem and note fields written here.
constexpr int kStemTremoloOffset = 26;
constexpr int kStemArticulationOffset = 21;
constexpr int kStemFermataOffset = 25;
constexpr int kStemStaccatoPercentOffset = 32;
constexpr int kStemTenutoPercentOffset = 33;
constexpr int kStemFermataPercentOffset = 34;
constexpr int kStemAccentPercentOffset = 35;
constexpr int kNoteAccidentalOffset = 12;
constexpr int kMarkAbove = 2, kMarkBelow = 3;
// Ornament bytes of a stem (mordent, inverted mordent, turn): 0x80 above, 0xC0 below, and the
// small accidental drawn with it.
constexpr int kStemMordentOffset = 22, kStemInvertedMordentOffset = 23, kStemTurnOffset = 24;
constexpr uint8_t kOrnamentAbove = 0x80, kOrnamentBelow = 0xC0;
constexpr uint8_t kOrnamentSharp = 0x02, kOrnamentFlat = 0x04, kOrnamentNatural = 0x08;
// Accidental bits of a note, and the bit that puts it in brackets.
constexpr uint8_t kAccidentalSharp = 0x80, kAccidentalFlat = 0x20, kAccidentalNatural = 0x08;
constexpr uint8_t kAccidentalBracketed = 0x04;
constexpr int kParenthesesShape = 7;
// Grouping bits of staff-list entries: the brackets (bits 4-6) and braces (8-10).
constexpr uint16_t kBracketGroupBits = 0x770;
// Kinds of a staff group ("sgrp").
constexpr int kNiffGroupBrace = 2;
constexpr int kNiffGroupBracket = 3;
// Trill kinds: plain, and with a sharp, flat or natural over it.
constexpr int kTrillPlain = 1, kTrillSharp = 2, kTrillFlat = 4, kTrillNatural = 6;

// Sign codes of key signatures.
constexpr int kKeySharps = 16;
constexpr int kKeyFlats = 1;

// Time signatures of common and cut time.
constexpr int kCommonTimeCode = 255;
constexpr int kCutTimeCode = 254;

constexpr uint8_t kBarlineEndingByte = 24;
constexpr uint8_t kBarlineEndingCountByte = 25;
// This one sign code belongs to ConvertBarlines, where it adds a repeat to a barline. The other
// repeat signs become marks of their own in ConvertMarkings.
constexpr int kRepeatSignBarline = 10;

// Hairpins: the begin kind of "dyna".
constexpr int kHairpinKind = 25;

// A metronome mark outside this range is dropped as a whole rather than clamped.
constexpr int kTempoBeatsLow = 30, kTempoBeatsHigh = 200;
constexpr int kBoldWeight = 700;
// Palette tools of the marks the import places: bowings, breath mark, pedal signs, and the
// fingerings 1-10 (kToolFingering + n).
constexpr int kToolUpBow = 16549, kToolDownBow = 16550, kToolBreath = 16551;
constexpr int kToolPedalDown = 16532, kToolPedalUp = 16533;
constexpr int kToolFingering = 16535;
constexpr int kNormalWeight = 400;
// 260 is 256 + 4: the quarter's value 4 with a further bit set. The score's own tempo note stores
// the plain 4 instead, with the beats converted to quarters.
constexpr int kDottedQuarter = 260;

// The product is formed in 64 bits, so a large coordinate times the ratio does not overflow.
// Division cuts toward zero, and a zero denominator gives the value back unscaled. For example,
// 1000 at 300/600 gives 500.
int64_t ScaleBy(int64_t v, int num, int den) { return den == 0 ? v : v * num / den; }

// The presence of the tag is what counts; its contents are not read.
bool Hidden(const CNiffReader& r, uint32_t chunk) { return r.FindTagInChunk(chunk, kNiffTagHidden) != 0; }

// The record at an offset of row 0's staff; null when the offset holds none.
SymbolRecord* RecordAt(ScoreHeader* h, int offset) { return RecordAt(RowStaffBlock(h, kEditRow), offset); }

// Sets the flag but does not clear it, so passing false leaves a record that is already hidden as
// it was. A null record is accepted, which lets callers pass the result of RecordAt directly.
void SetHidden(SymbolRecord* r, bool hidden) {
  if (r && hidden) r->m_bFlags |= kRecordHidden;
}

// Selects the chord columns of row 0's staff whose rectangles (staff-relative) `pick` takes,
// and only those; with no `pick` none.
void SelectColumns(ScoreHeader* h, const std::function<bool(const Rect16&)>& pick) {
  // Columns that are not picked lose the flag in the same walk, so a selection left from an
  // earlier marking cannot widen the next one. Records that are not chord columns keep their
  // flags.
  for (SymbolRecord* rec = FirstRecord(h, kEditRow); rec; rec = NextRecord(h, kEditRow)) {
    if (!IsColumnTag(rec->m_dwTag)) continue;
    if (pick && pick(rec->m_rcBounds))
      rec->m_bFlags |= kRecordSelected;
    else
      rec->m_bFlags &= uint8_t(~kRecordSelected);
  }
}

// The points may come in either order, as a slur or trill can rise or fall; the corners are
// sorted. The narrowing to 16 bits relies on page coordinates staying within kMaxPageExtent.
Rect16 RectOfPoints(Point a, Point b) {
  return Rect16(int16_t(std::min(a.x, b.x)), int16_t(std::min(a.y, b.y)), int16_t(std::max(a.x, b.x)),
                int16_t(std::max(a.y, b.y)));
}

// A string of nothing but blanks gives an empty one, as both ends meet. The characters are cast to
// unsigned because the character tests are undefined for negative values, which plain char can
// yield for accented letters.
std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

bool EqualNoCase(const std::string& a, const char* b) { return a.size() == std::strlen(b) && StartsWithNoCase(a, b); }

// Step 2 of the chord-name parse: a root letter and its sign, taken off the front.
int TakeRoot(std::string* text) {
  if (text->empty()) return 0;
  // The position in this string, counted from 1, is the root number, and a sign adds 0x40 for a
  // sharp or 0x80 for a flat. "F#m7" gives 4 + 0x40 = 0x44 and leaves "m7"; "Bb" gives 7 + 0x80 =
  // 0x87 and leaves nothing.
  const char* letters = "CDEFGAB";
  const char* at = std::strchr(letters, std::toupper(static_cast<unsigned char>((*text)[0])));
  // strchr also finds the string's closing zero when asked for a zero character, hence the second
  // test. With no root the text stays untouched and 0 is returned.
  if (!at || !*at) return 0;
  int root = int(at - letters) + 1;
  text->erase(0, 1);
  if (!text->empty() && (*text)[0] == '#') {
    root += 0x40;
    text->erase(0, 1);
  } else if (!text->empty() && (*text)[0] == 'b') {
    root += 0x80;
    text->erase(0, 1);
  }
  return root;
}

}  // namespace

// ---- NiffScale ----

void NiffScale::Init(const NiffRect& source, int targetLeft, int targetTop, int targetRight, int targetBottom) {
  // Keeps sizes and drops the origins, so the scale maps distances from a staff's corner, not page
  // positions. Callers add the target's left or top themselves.
  sourceWidth = source.right - source.left;
  sourceHeight = source.bottom - source.top;
  targetWidth = targetRight - targetLeft;
  targetHeight = targetBottom - targetTop;
}

int NiffScale::ScaleX(int x) const {
  // An empty source returns the value as it is, which also avoids dividing by zero. Otherwise a
  // distance of 1000 on a source 2000 wide becomes 750 on a target 1500 wide.
  if (sourceWidth == targetWidth || sourceWidth == 0) return x;
  return int(int64_t(x) * targetWidth / sourceWidth);
}

int NiffScale::ScaleY(int y) const {
  if (sourceHeight == targetHeight || sourceHeight == 0) return y;
  return int(int64_t(y) * targetHeight / sourceHeight);
}

// ---- chord names, barline codes, endings ----

NiffChordName ParseChordName(const std::string& input) {
  // Takes the name apart from left to right, each step removing what it recognised. "F#m7b5/A"
  // yields root 0x44, quality "m", extension "7", alteration "b5" and bass 6. A part that is
  // absent stays empty, or 0 for root and bass.
  NiffChordName name;
  std::string text = Trim(input);
  // A flat may be written '@' in the file; turning it into 'b' first lets TakeRoot and the
  // alteration see one spelling.
  std::replace(text.begin(), text.end(), '@', 'b');
  name.root = TakeRoot(&text);
  // The order matters: a longer word must come before its own beginning. Were "m" tried first,
  // "maj7" would give the quality "m" and leave "aj7" behind. The match ignores case, but the
  // quality keeps the spelling of the input.
  for (const char* q : {"maj", "ma", "min", "mi", "m", "dim", "aug"}) {
    if (StartsWithNoCase(text, q)) {
      name.quality = text.substr(0, std::strlen(q));
      text.erase(0, std::strlen(q));
      break;
    }
  }
  // Only the three letters become the extension here, so "sus4" splits into the extension "sus"
  // and the alteration "4".
  if (StartsWithNoCase(text, "sus")) {
    name.extension = text.substr(0, 3);
    text.erase(0, 3);
  } else {
    size_t n = 0;
    while (n < text.size() && std::isdigit(static_cast<unsigned char>(text[n]))) ++n;
    name.extension = text.substr(0, n);
    text.erase(0, n);
  }
  // Without a slash the rest is all alteration and the text is emptied, so that the bass comes out
  // as 0. If the rest were left in place, an alteration such as "add9" would be read as a bass
  // note A.
  const size_t slash = text.find('/');
  if (slash == std::string::npos) {
    name.alteration = text;
    text.clear();
  } else {
    name.alteration = text.substr(0, slash);
    text.erase(0, slash + 1);
  }
  name.bass = TakeRoot(&text);
  return name;
}

int BarlineTypeOfCode(int code) {
  // The codes are sums built by ConvertBarlines: 1 for a repeat before the lines, 2, 8 and 32 for
  // a thin first, second and third line, 4, 16 and 64 for a thick one, and 128 for a repeat after
  // them. So 18 = 2 + 16 is thin then thick, and 140 = 128 + 4 + 8 is thick, thin and a repeat. A
  // sum that is not listed gets the type of a single thin line.
  static constexpr std::pair<int, int> kTypes[] = {
      {2, 0x81},  {4, 0x82},  {10, 0x83},  {11, 0x87},  {12, 0x85},  {133, 0x8A}, {18, 0x84},  {19, 0x89}, {20, 0x8E},
      {21, 0x90}, {42, 0x92}, {179, 0x8C}, {138, 0x86}, {139, 0x8B}, {140, 0x88}, {148, 0x8F}, {149, 0x91}};
  for (auto [c, type] : kTypes)
    if (c == code) return type;
  return 0x81;
}

void EndingNumbers(const std::string& text, int* first, int* last) {
  *first = 0;
  *last = 0;
  // Takes the first and the last digit from 1 to 9 and ignores everything between. "1.-3." gives 1
  // and 3, "2." gives 2 and 2, and a text without such a digit gives 1 and 1. A descending text
  // such as "3,1" is reduced to 3 and 3, so the caller's last - first + 1 is at least 1.
  for (char ch : text) {
    if (ch < '1' || ch > '9') continue;
    if (*first == 0) *first = ch - '0';
    *last = ch - '0';
  }
  if (*first == 0) *first = 1;
  if (*last < *first) *last = *first;
}

// ---- the import ----

bool CNiffImport::Import(const std::string& path, NiffFileInfo* info) {
  // The path is kept for the message ConvertBarlines shows. The wait cursor is switched off again
  // whether or not the import succeeds, and the file info is filled in only after success.
  m_strPath = path;
  Ui().WaitCursor(true);
  bool ok = m_reader.Load(path) && Run();
  Ui().WaitCursor(false);
  if (ok && info) m_reader.GetFileInfo(info);
  return ok;
}

bool CNiffImport::ImportBytes(std::span<const uint8_t> bytes, const std::string& path, NiffFileInfo* info) {
  m_strPath = path;
  // Runs the same conversion on bytes already in memory; the path serves the reader and messages,
  // and no wait cursor is set.
  bool ok = m_reader.LoadBytes(bytes, path) && Run();
  if (ok && info) m_reader.GetFileInfo(info);
  return ok;
}

bool CNiffImport::Run() {
  m_pHeader = m_score.GetScore();
  // The limits are checked before anything is added, so a file refused here leaves no instruments,
  // part or pages in the score.
  if (!m_pHeader || !CheckLimits()) return false;
  ImportParts();
  // The sequence is not kept up to date during the many single insertions; ConvertStaff switches
  // it on briefly once per staff instead. The earlier state is kept and put back at the end.
  const bool sync = EnableMidiSync(StoreOf(m_pHeader), false);
  LeaveToHeader(m_pHeader, kEditRow);
  bool ok = m_score.InsertPart(0x7FFF, "", "") != 0;
  ScorePart* part = ok ? m_score.GetPartBlock(kEditRow) : nullptr;
  ok = part != nullptr;
  uint8_t switches = 0;
  if (ok) {
    // The part's kind, and the headings the score can show.
    part->m_bFlags = 1;
    // Bit 0 says that there is a title and bit 1 a composer. ImportParts has filled both texts by
    // now, which is why it must run before this.
    part->m_aSettingBytes[0] = uint8_t((m_pHeader->m_szTitle[0] ? 1 : 0) | (m_pHeader->m_szComposer[0] ? 2 : 0));
    // Signatures entered one by one do not realign the measures after each of them.
    switches = part->m_bSwitches;
    part->m_bSwitches |= kPartHoldAlignment;
    ImportFonts();
    // Two voices of a file may share their unison heads: the layout (which reads the
    // score's own settings) lets them while the chords are written, whatever the option.
    uint8_t* settings = ScoreDocSettings(StoreOf(m_pHeader));
    const uint16_t options = settings ? RecU16(settings, int(kVezScoreOptions)) : 0;
    if (settings) SetRecU16(settings, int(kVezScoreOptions), uint16_t(options | kScoreOptionOverlapNotes));
    ok = ConvertStructure() && ConvertContent();
    // Put back after a failed conversion as well, so the user's own choice about overlapping notes
    // survives the import.
    if (settings) SetRecU16(settings, int(kVezScoreOptions), options);
  }
  // The conversion leaves row 0 wherever it stopped, so the row goes back to the header and into
  // part 0 before the part's block is asked for again and its switches are restored.
  EnableMidiSync(StoreOf(m_pHeader), sync);
  LeaveToHeader(m_pHeader, kEditRow);
  if (GoToPart(m_pHeader, kEditRow, 0))
    if (ScorePart* p = m_score.GetPartBlock(kEditRow)) p->m_bSwitches = switches;
  return ok;
}

bool CNiffImport::CheckLimits() {
  // The flag stands in every loop condition, so the first count out of range ends all the loops
  // and the message appears once. A page without systems or a system without staves is refused
  // too, which lets later code take the first system of a page and the first staff of a system for
  // granted.
  bool ok = m_reader.CountPages() >= 1 && m_reader.CountPages() <= kMaxImportPages;
  for (int p = 0; ok && p < m_reader.CountPages(); ++p) {
    const int systems = m_reader.CountSystems(p);
    ok = systems >= 1 && systems <= kMaxImportSystems;
    for (int s = 0; ok && s < systems; ++s) {
      const int staves = m_reader.CountStaves(p, s);
      ok = staves >= 1 && staves <= kMaxImportStaves;
      for (int t = 0; ok && t < staves; ++t) ok = m_reader.CountStaffLines(p, s, t) == kImportStaffLines;
    }
  }
  if (!ok) Ui().MessageBox(LoadString(kStrUnsupportedLayout), ProgramName(), kMbOk | kMbIconInformation);
  return ok;
}

void CNiffImport::ImportParts() {
  InstrumentTable& table = m_pHeader->m_Instruments;
  // The long layout stores string offsets in four bytes instead of two, so the fields behind a
  // string offset move: the abbreviation goes from byte 4 to byte 6, for instance.
  const bool wide = m_reader.LongLayout();
  for (uint32_t part : m_reader.Parts()) {
    const std::string name = m_reader.GetString(m_reader.StringOffset(part, 2));
    const std::string abbreviation = m_reader.GetString(m_reader.StringOffset(part, wide ? 6 : 4));
    const int setting = m_reader.DataU8(part, wide ? 13 : 9);
    const int index = table.Add();
    // An entry is added even when the table is full and the index is negative. Staves refer to
    // parts by position in this list, so a gap would shift the instruments of all later parts.
    m_instruments.push_back(index);
    if (index < 0) continue;
    table.SetName(index, name.substr(0, kInstrumentNameChars));
    table.SetAbbreviation(index, abbreviation.substr(0, kInstrumentShortChars));
    table.m_aEntry[index].m_nTransposition = int16_t(setting);
  }
  for (uint32_t c = m_reader.NextChild(m_reader.InfoList(), 0); c; c = m_reader.NextChild(m_reader.InfoList(), c)) {
    // The INFO texts are NUL-terminated strings inside their chunks.
    std::string text;
    // Reads at most 256 bytes and not past the chunk, so a text without its closing zero still
    // ends.
    for (int i = 0; i < int(m_reader.ChunkSize(c)) && i < 256; ++i) {
      const int ch = m_reader.DataU8(c, i);
      if (ch == 0) break;
      text += char(ch);
    }
    // These are the standard RIFF INFO chunks for name and artist. Each text is cut to 47
    // characters before it goes to the score.
    if (m_reader.IsChunk(c, "INAM")) m_score.SetTitle(text.substr(0, kTitleChars).c_str());
    if (m_reader.IsChunk(c, "IART")) m_score.SetComposer(text.substr(0, kTitleChars).c_str());
  }
  m_pHeader->m_PageFormat.m_nDefined = 1;
}

void CNiffImport::ImportFonts() {
  // Finds or adds a text style for each font of the file. The list m_fontStyles has one entry per
  // font in file order, because text chunks name their font by that position.
  CTextStyleLib& styles = m_score.m_TextStyles;
  const bool wide = m_reader.LongLayout();
  for (uint32_t font : m_reader.Fonts()) {
    const std::string face = m_reader.GetString(m_reader.StringOffset(font, 0));
    const int size = m_reader.DataS16(font, wide ? 4 : 2);
    const int style = m_reader.DataU8(font, wide ? 10 : 8);
    // Sizes are in twentieths of a point; the style keeps a character height.
    const int height = int(size * -0.05);
    const bool bold = style & 1, italic = style & 2, underline = style & 4;
    int index = -1;
    for (int i = 0; i < styles.Count() && index < 0; ++i) {
      const LogFont lf = ReadLogFont(styles.Get(i)->m_aFont.data());
      if (lf.m_nHeight == height && (lf.m_nWeight == kBoldWeight) == bold && bool(lf.m_bItalic) == italic &&
          bool(lf.m_bUnderline) == underline && face == lf.m_szFaceName)
        index = i;
    }
    if (index < 0) {
      TextStyle added;
      // One byte of the name field is left for the closing zero. The full face name still goes
      // into the font record itself.
      added.m_strName = face.substr(0, kTextStyleNameBytes - 1);
      LogFont lf = MakeLogFont(face.c_str(), height, bold ? kBoldWeight : kNormalWeight, italic);
      lf.m_bUnderline = underline ? 1 : 0;
      WriteLogFont(lf, added.m_aFont.data());
      index = styles.Add(added);
    }
    m_fontStyles.push_back(index);
  }
}

// ---- structure ----

bool CNiffImport::ConvertStructure() {
  // Each page is finished before the next is inserted, since LayOutPageStaves leaves row 0 on the
  // page it laid out and the next page is inserted after that position. The groupings wait until
  // all systems exist, because the part's staff list is built up from all of them.
  const auto& pages = m_reader.PageTable();
  for (int p = 0; p < int(pages.size()); ++p) {
    if (!SetUpPage(p)) return false;
    const NiffPageEntry& page = pages[size_t(p)];
    for (int s = page.firstSystem; s < page.firstSystem + page.systemCount; ++s)
      if (!SetUpSystem(s, s - page.firstSystem)) return false;
    LayOutPageStaves(p);
  }
  ImportGroupings();
  return true;
}

bool CNiffImport::SetUpPage(int p) {
  ScoreHeader* h = m_pHeader;
  // Row 0 stands on the part (first page) or on the last page made.
  if (!InsertPage(m_score.m_pStore, h, p == 0 ? 0 : kStepNext)) return false;
  PageFormat* pf = GetLevelPageFormat(h, kEditRow);
  if (!pf) return false;
  // The format's own resolution is the starting value, used when the file's unit code is none of
  // those handled below.
  int dpi = pf->m_nResolution;
  // Each case converts to units per inch: as given, per centimetre times 2.54, or per point times
  // 72. With 118 units per centimetre, 299.72 is cut to 299, which is just below the lower limit
  // and so is scaled by 300/299.
  switch (m_reader.StandardUnits()) {
    case 1:
      dpi = m_reader.AbsoluteUnits();
      break;
    case 2:
      dpi = int(m_reader.AbsoluteUnits() * 2.54);
      break;
    case 3:
      dpi = m_reader.AbsoluteUnits() * 72;
      break;
    default:
      break;
  }
  m_nRatioNum = m_nRatioDen = 1;
  // At 600 units per inch the ratio is 300/600, and a page 5100 wide becomes 2550. Between 300 and
  // 400 the ratio stays 1/1. A resolution of 1 or less uses a denominator of 1, so the ratio has
  // no zero or negative part.
  if (dpi < kImportDpi || dpi > kMaxUnscaledDpi) {
    m_nRatioNum = kImportDpi;
    m_nRatioDen = dpi <= 1 ? 1 : dpi;
    dpi = kImportDpi;
  }
  // Kept for each page, because the content is converted after all pages exist and EnterStaff must
  // bring back the ratio of the page it enters.
  m_pageRatios.push_back({m_nRatioNum, m_nRatioDen});
  const NiffPageEntry& page = m_reader.PageTable()[size_t(p)];
  const int width = Scaled(page.width), height = Scaled(page.height);
  // Widths, heights and rectangles are stored in 16 bits. A page that would not fit even after
  // scaling ends the import with the same message as an unsupported layout.
  if (width < 1 || height < 1 || width > kMaxPageExtent || height > kMaxPageExtent) {
    Ui().MessageBox(LoadString(kStrUnsupportedLayout), ProgramName(), kMbOk | kMbIconInformation);
    return false;
  }
  // Margins: above the first system, and the narrowest gap beside the systems.
  int top = kMaxPageExtent, left = kMaxPageExtent, right = kMaxPageExtent;
  // The top margin comes from the first system only. The side gaps are minima over all systems of
  // the page, with the right one measured from the page's right edge. For a width of 2550 and a
  // system ending at 2400, that gap is 150.
  for (int s = page.firstSystem; s < page.firstSystem + page.systemCount; ++s) {
    const NiffRect& r = m_reader.SystemTable()[size_t(s)].rect;
    if (s == page.firstSystem) top = Scaled(r.top);
    left = std::min(left, Scaled(r.left));
    right = std::min(right, width - Scaled(r.right));
  }
  *pf = PageFormat{1,
                   4,
                   0,
                   3,
                   int16_t(dpi),
                   4,
                   int16_t(width),
                   int16_t(height),
                   int16_t(std::clamp(top, 0, height)),
                   0,
                   int16_t(std::clamp(std::min(left, right), 0, width)),
                   int16_t(std::clamp(right, 0, width))};
  // The score's general format is taken from the first page that finds it without a resolution;
  // later pages leave it alone.
  if (m_pHeader->m_PageFormat.m_nResolution == 0) m_pHeader->m_PageFormat = *pf;
  return true;
}

bool CNiffImport::SetUpSystem(int s, int pageIndex) {
  (void)pageIndex;
  ScoreHeader* h = m_pHeader;
  const NiffSystemEntry& system = m_reader.SystemTable()[size_t(s)];
  const PageFormat* pf = GetLevelPageFormat(h, kEditRow);
  // The rectangle is in score units with the current page's ratio, so SetUpPage must have run for
  // this page first.
  const Rect16 rect(int16_t(Scaled(system.rect.left)), int16_t(Scaled(system.rect.top)),
                    int16_t(Scaled(system.rect.right)), int16_t(Scaled(system.rect.bottom)));
  if (!InsertSystem(m_score.m_pStore, h, kStepNext, rect)) return false;
  StaffList* list = GetOwnStaffList(h, kEditRow);
  if (!list || !pf) return false;
  // The new system's list is cleared so that its count starts at 0; SetUpStaff then fills one
  // entry per staff and raises the count.
  std::memset(list, 0, sizeof *list);
  list->m_nSystemsPerPage = 1;
  // Indents are distances from the page margins, not from the page edges. With a width of 2550, a
  // right margin of 150 and a system ending at 2350, the right indent is 50.
  list->m_nLeftIndent = int16_t(rect.left - pf->m_nMarginLeft);
  list->m_nRightIndent = int16_t(pf->m_nWidth - pf->m_nMarginRight - rect.right);
  for (int t = system.firstStaff; t < system.firstStaff + system.staffCount; ++t)
    if (!SetUpStaff(t, s)) return false;
  // The system's rectangle covers its staves as the store made them.
  if (StoreCursor* c = GetStoreCursor(h, kEditRow); c && c->m_pSystem) c->m_pSystem->m_rcSystem = rect;
  return true;
}

bool CNiffImport::SetUpStaff(int t, int s) {
  ScoreHeader* h = m_pHeader;
  const NiffStaffEntry& staff = m_reader.StaffTable()[size_t(t)];
  const NiffSystemEntry& system = m_reader.SystemTable()[size_t(s)];
  // The index within the system, counted from 0, as opposed to the index t into the file's table
  // of all staves.
  const int n = t - system.firstStaff;
  const Rect r{Scaled(staff.rect.left), Scaled(staff.rect.top), Scaled(staff.rect.right), Scaled(staff.rect.bottom)};
  const int height = std::max(1, r.bottom - r.top);
  // A stave template of the staff's height: an existing one within 5 %, else a new one while
  // the table has room, else the nearest.
  StaveTemplateTable* templates = GetStaveTemplates(h);
  int tpl = templates->FindNearest(height, kImportStaffLines);
  const int tplHeight = tpl >= 0 ? templates->HeightOf(tpl) : 0;
  // A template 80 high fits staves from 76 to 84. This keeps small rounding differences between
  // staves from using up the template table.
  const bool fits =
      tpl >= 0 && height >= (1 - kTemplateTolerance) * tplHeight && height <= (1 + kTemplateTolerance) * tplHeight;
  if (!fits && templates->Count() < kMaxStaveTemplatesUsed) {
    const int added = templates->Add(kImportStaffLines, height, 0);
    if (added >= 0) tpl = added;
  }
  if (tpl < 0) tpl = 0;
  // From here on the template's height counts, not the file's. The block's bottom follows from it,
  // and ConvertStaff later scales vertical positions from the one height to the other.
  const int staffHeight = templates->HeightOf(tpl) > 0 ? templates->HeightOf(tpl) : height;
  const Rect16 block(int16_t(r.left), int16_t(r.top), int16_t(r.right), int16_t(r.top + staffHeight));
  if (!InsertStaffBlock(h, kStepNext, block)) return false;
  // A staff narrower than its system keeps its own indents.
  if (StaffBlock* b = GetStoreCursor(h, kEditRow)->m_pStaff) {
    b->m_nLayout1 = int16_t(std::max(0, r.left - Scaled(system.rect.left)));
    b->m_nLayout2 = int16_t(std::max(0, Scaled(system.rect.right) - r.right));
  }

  // The staff's entry in its system's list and in the part's list.
  StoreCursor* c = GetStoreCursor(h, kEditRow);
  StaffList* list = c && c->m_pSystem ? &c->m_pSystem->m_OwnList : nullptr;
  ScorePart* part = c ? c->m_pPart : nullptr;
  if (!list || !part) return false;
  // The file's staff id ties together the same staff in different systems. If it is missing or out
  // of range, the position within the system is used.
  int number = staff.id >= 0 && staff.id < kMaxStaffListEntries ? staff.id : n;
  number = std::clamp(number, 0, kMaxStaffListEntries - 1);
  StaffListEntry entry{};
  entry.m_nPartStaff = uint8_t(number);
  entry.m_nIndex = uint8_t(n);
  entry.m_nTemplate = uint8_t(tpl);
  // Stays -1 when the file names no part or the instrument table was full. The list entry then
  // falls back to instrument 0, as its bytes cannot hold a negative number, while the part's staff
  // keeps the -1.
  const int instrument =
      staff.partRef >= 0 && size_t(staff.partRef) < m_instruments.size() ? m_instruments[size_t(staff.partRef)] : -1;
  std::fill(std::begin(entry.m_aInstrument), std::end(entry.m_aInstrument), uint8_t(std::max(0, instrument)));
  // Down to the next staff of the system, else the next system's first staff, else the page's
  // foot.
  int below;
  if (n + 1 < system.staffCount)
    below = Scaled(m_reader.StaffTable()[size_t(t + 1)].rect.top);
  else if (size_t(s + 1) < m_reader.SystemTable().size() && m_reader.SystemTable()[size_t(s + 1)].page == system.page)
    below = Scaled(m_reader.StaffTable()[size_t(m_reader.SystemTable()[size_t(s + 1)].firstStaff)].rect.top);
  else
    below = Scaled(m_reader.PageTable()[size_t(system.page)].height) - 1;
  // The gap runs from this staff's template bottom to the top of what follows. Overlapping staves
  // would make it negative, so it is held at 0 or more.
  entry.m_nSpacing = int16_t(std::clamp(below - r.top - staffHeight, 0, kMaxPageExtent));
  if (n < kMaxStaffListEntries) {
    list->m_aEntry[n] = entry;
    list->m_nCount = int16_t(n + 1);
  }
  StaffList& partList = part->m_Staves.m_List;
  StaffListEntry& old = partList.m_aEntry[number];
  // Read before the entry is overwritten, as old is a reference into the list. The part keeps the
  // narrowest positive spacing met: systems with 120 and then 90 leave 90. A staff number not seen
  // before simply takes the new spacing.
  const int16_t oldSpacing = old.m_nSpacing;
  const bool had = number < partList.m_nCount;
  old = entry;
  old.m_nIndex = uint8_t(number);
  if (had && oldSpacing > 0) old.m_nSpacing = std::min(oldSpacing, entry.m_nSpacing);
  part->m_Staves.m_aStaff[number].m_nInstrument = int16_t(instrument);
  // Staff numbers may arrive out of order or with gaps, so the count is the highest number plus
  // one rather than the number of staves added.
  partList.m_nCount = int16_t(std::max<int>(partList.m_nCount, number + 1));
  partList.m_nSystemsPerPage = 1;
  return true;
}

void CNiffImport::LayOutPageStaves(int p) {
  // The systems and staves of the page as the score lays them out from its page format, staff
  // lists and stave templates, from the top of the page's first system down.
  ScoreHeader* h = m_pHeader;
  // Row 0 still stands inside the last system made, so it goes back to the header and down to this
  // page before its systems are visited from the first.
  const NiffPageEntry& page = m_reader.PageTable()[size_t(p)];
  if (page.systemCount < 1 || !LeaveToHeader(h, kEditRow) || !GoToPart(h, kEditRow, 0) || !GoToPage(h, kEditRow, p))
    return;
  PageFormat* format = GetLevelPageFormat(h, kEditRow);
  if (!format) return;
  // This y runs on through the whole page: PlaceStaff returns the position for the next staff, and
  // the next system starts from where the last staff left it.
  int y = Scaled(m_reader.SystemTable()[size_t(page.firstSystem)].rect.top);
  for (int s = 0; s < page.systemCount && GoToSystem(h, kEditRow, s); ++s) {
    Rect rect;
    m_score.PlaceSystem(&rect, y, m_score.GetRowStaffList(kEditRow), format);
    int bottom = rect.top;
    for (int t = 0; GoToStaff(h, kEditRow, t); ++t) {
      Rect staff;
      y = m_score.PlaceStaff(&staff, y, t, kEditRow);
      m_score.SetStaffRect(kEditRow, &staff);
      bottom = staff.bottom;
      LeaveStaff(h, kEditRow);
    }
    // The system is stretched to hold its lowest staff, but is not shrunk if PlaceSystem made it
    // taller.
    rect.bottom = std::max(rect.bottom, bottom);
    m_score.SetSystemRect(kEditRow, &rect);
    LeaveSystem(h, kEditRow);
  }
  // Template heights and spacings can add up to more than the file's page, so the page grows to
  // hold them, up to the limit of the 16-bit coordinates.
  if (y > format->m_nHeight) format->m_nHeight = int16_t(std::min(y, kMaxPageExtent));
  // The next page goes after this one.
  LeaveToHeader(h, kEditRow);
  // Without this return to the page, the following InsertPage would start from the header.
  GoToPart(h, kEditRow, 0);
  GoToPage(h, kEditRow, p);
}

void CNiffImport::ImportGroupings() {
  // Barlines joining staves: a "barl" of extent e on staff i joins staves i to i + e - 1
  // (grouping bits 0-2 of each entry: member, first, last). A staff no barline joins to
  // another is a group of its own.
  ScoreHeader* h = m_pHeader;
  // Works on the walking row, so row 0 keeps its place. A first loop sets the barline groups and
  // gathers braces and brackets in the part's list; a second copies those marks back to each
  // system. They must be separate, as a later system can still add to the part's marks.
  const auto& systems = m_reader.SystemTable();
  for (size_t s = 0; s < systems.size(); ++s) {
    const NiffSystemEntry& system = systems[s];
    if (!LeaveToHeader(h, kWalkRow) || !GoToPart(h, kWalkRow, 0) || !GoToPage(h, kWalkRow, system.page)) continue;
    const int systemIndex = int(s) - m_reader.PageTable()[size_t(system.page)].firstSystem;
    if (!GoToSystem(h, kWalkRow, systemIndex)) continue;
    StoreCursor* c = GetStoreCursor(h, kWalkRow);
    StaffList* list = c && c->m_pSystem ? &c->m_pSystem->m_OwnList : nullptr;
    if (!list) continue;
    const int count = std::min<int>(system.staffCount, list->m_nCount);
    // An end of -1 means that no barline was found on that staff, which leaves it a group of its
    // own.
    std::vector<int> groupEnd(size_t(count), -1);
    for (int i = 0; i < count; ++i) {
      const uint32_t staffList = m_reader.StaffTable()[size_t(system.firstStaff + i)].list;
      for (uint32_t o = m_reader.NextChild(staffList, 0); o; o = m_reader.NextChild(staffList, o)) {
        // The staff's first barline decides for the whole staff; the loop stops after it.
        if (m_reader.TypeOf(o) != kNiffBarline) continue;
        int extent = m_reader.DataU16(o, 2);
        int end = i + std::max(1, extent) - 1;
        // With 2 in byte 1 and an extent reaching the system's last staff, the group ends one
        // staff sooner. On staff 0 of three staves, an extent of 3 then ends at staff 1 instead of
        // 2. The clamp keeps the end between the staff itself and the last one.
        if (m_reader.DataU8(o, 1) == 2 && i + extent >= count) end = i + extent - 2;
        groupEnd[size_t(i)] = std::clamp(end, i, count - 1);
        break;
      }
    }
    for (int i = 0; i < count; ++i) list->m_aEntry[i].m_wGroups &= uint16_t(~0x7);
    // Groups cannot overlap here, since the walk jumps behind each group's end and passes over
    // barlines of the staves inside. Two joined staves get 0x3 and 0x5, while a single staff gets
    // 0x6: first and last, but not a member.
    for (int i = 0; i < count;) {
      const int end = std::max(i, groupEnd[size_t(i)]);
      for (int k = i; k <= end; ++k) {
        uint16_t bits = end > i ? 0x1 : 0;
        if (k == i) bits |= 0x2;
        if (k == end) bits |= 0x4;
        list->m_aEntry[k].m_wGroups |= bits;
      }
      i = end + 1;
    }
    // The part's list takes the groups of its staves from the systems.
    if (c->m_pPart) {
      for (int i = 0; i < count; ++i) {
        // System staves are matched to the part's by part staff number, not by position, as a
        // system may show only some of the staves. A later system's barline groups replace those
        // of an earlier one.
        StaffListEntry& e = c->m_pPart->m_Staves.m_List.m_aEntry[list->m_aEntry[i].m_nPartStaff];
        e.m_wGroups = uint16_t((e.m_wGroups & ~0x7) | (list->m_aEntry[i].m_wGroups & 0x7));
      }
      ImportStaffGroups(int(s), list, &c->m_pPart->m_Staves.m_List);
    }
  }
  // Every system shows the braces and brackets of the part's staves it shows; the barline
  // groups stay each system's own.
  for (size_t s = 0; s < systems.size(); ++s) {
    const NiffSystemEntry& system = systems[s];
    const int systemIndex = int(s) - m_reader.PageTable()[size_t(system.page)].firstSystem;
    if (!LeaveToHeader(h, kWalkRow) || !GoToPart(h, kWalkRow, 0) || !GoToPage(h, kWalkRow, system.page) ||
        !GoToSystem(h, kWalkRow, systemIndex))
      continue;
    StoreCursor* c = GetStoreCursor(h, kWalkRow);
    if (!c || !c->m_pSystem || !c->m_pPart) continue;
    StaffList& list = c->m_pSystem->m_OwnList;
    const StaffList& part = c->m_pPart->m_Staves.m_List;
    for (int i = 0; i < list.m_nCount && i < kMaxStaffListEntries; ++i) {
      // Only the brace and bracket bits are exchanged, so the barline bits 0 to 2 set above
      // survive.
      const uint16_t marks = part.m_aEntry[list.m_aEntry[i].m_nPartStaff].m_wGroups & kBracketGroupBits;
      list.m_aEntry[i].m_wGroups = uint16_t((list.m_aEntry[i].m_wGroups & ~kBracketGroupBits) | marks);
    }
  }
  LeaveToHeader(h, kWalkRow);
}

// ---- content ----

int CNiffImport::Scaled(int v) const { return int(ScaleBy(v, m_nRatioNum, m_nRatioDen)); }

bool CNiffImport::EnterStaff(int page, int system, int staff) {
  // Starts from the header each time, so it works from any earlier position of row 0. On success
  // it stores the staff's rectangle and the page's ratio; on failure these members still describe
  // the previous staff, so callers must not convert coordinates after a false result.
  ScoreHeader* h = m_pHeader;
  if (!LeaveToHeader(h, kEditRow) || !GoToPart(h, kEditRow, 0) || !GoToPage(h, kEditRow, page) ||
      !GoToSystem(h, kEditRow, system) || !GoToStaff(h, kEditRow, staff))
    return false;
  StaffBlock* block = GetStoreCursor(h, kEditRow)->m_pStaff;
  if (!block) return false;
  m_nStaffLeft = block->m_rcStaff.left;
  m_nStaffTop = block->m_rcStaff.top;
  m_nStaffRight = block->m_rcStaff.right;
  m_nStaffBottom = block->m_rcStaff.bottom;
  const auto [num, den] = m_pageRatios[size_t(page)];
  m_nRatioNum = num;
  m_nRatioDen = den;
  return true;
}

// Two scales follow each other: the page ratio brings the file's units to score units, then
// m_scale fits them to the staff as the score laid it out. The input counts from the staff's left
// edge. ConvertStaff must have set m_scale for the current staff.
int CNiffImport::PageX(int x) const { return m_scale.ScaleX(Scaled(x)) + m_nStaffLeft; }
int CNiffImport::PageY(int y) const { return m_scale.ScaleY(Scaled(y)) + m_nStaffTop; }

// Steps count lines and spaces upward from the bottom line, eight to the staff's height. In a
// staff 80 high, step 4 lies 40 above the bottom line, and step -2 lies 20 below it.
int CNiffImport::StaffStepY(int step) const { return m_nStaffBottom - (((m_nStaffBottom - m_nStaffTop) * step) >> 3); }

void CNiffImport::StepTimeSlice(uint32_t chunk, int* measureX, Position* at) const {
  // A slice of kind 1 starts a measure, and its offset adds to the running measure position. Other
  // slices count from that start and do not add up. A measure at 500 with events at 120 and 240
  // gives 620 and 740, and a next measure offset of 600 then gives 1100.
  int x = 0, y = 0;
  m_reader.Placement(chunk, &x, &y);
  if (m_reader.DataU8(chunk, 0) == 1) {
    *measureX += x;
    *at = {*measureX, y};
  } else {
    *at = {*measureX + x, y};
  }
}

bool CNiffImport::ConvertContent() {
  // Works one system at a time: barlines first, read from the top staff alone, then each staff's
  // symbols. What reaches beyond a system, such as ending numbers and ties into the next one,
  // waits until all systems are filled.
  const auto& pages = m_reader.PageTable();
  for (int p = 0; p < int(pages.size()); ++p) {
    for (int s = 0; s < pages[size_t(p)].systemCount; ++s) {
      const int systemIndex = pages[size_t(p)].firstSystem + s;
      const NiffSystemEntry& system = m_reader.SystemTable()[size_t(systemIndex)];
      if (!EnterStaff(p, s, 0)) return false;
      if (!ConvertBarlines(systemIndex)) return false;
      // Reset for each system, so the joining pass runs only where ConvertChords has written an
      // arpeggio.
      m_bArpeggios = false;
      for (int t = 0; t < system.staffCount; ++t) {
        if (!EnterStaff(p, s, t)) return false;
        ConvertStaff(system.firstStaff + t);
      }
      // Arpeggios of one id on neighbouring staves become one over both.
      if (m_bArpeggios) JoinArpeggioPairs(m_score.GetScore(), kEditRow);
    }
  }
  NumberEndings(m_score);
  // Runs after all staves, since the second note of a tie may stand in the next system, which is
  // not filled when the first note is read.
  ResolveTies();
  // Once every tie, slur and trill stands, the first chords of each staff move clear of the
  // signatures before them where the file put them over those.
  for (int p = 0; p < int(pages.size()); ++p)
    for (int sys = 0; sys < pages[size_t(p)].systemCount; ++sys) {
      const NiffSystemEntry& system = m_reader.SystemTable()[size_t(pages[size_t(p)].firstSystem + sys)];
      for (int t = 0; t < system.staffCount; ++t)
        if (EnterStaff(p, sys, t)) KeepChordsClearOfLeadingSignatures();
      EndStavesAtFinalBarline(p, sys, system.staffCount);
    }
  return true;
}

void CNiffImport::EndStavesAtFinalBarline(int page, int system, int staves) {
  // A staff whose last symbol is a barline with room after it: the file's staff rectangle ran on
  // to the margin (as programs write a short last system). Its lines stop at that barline, as
  // printed music does; a staff with anything after its last barline keeps its length.
  int finalBarline = std::numeric_limits<int>::min();
  // Looks at each staff for its last symbol and keeps the rightmost barline. One staff that ends
  // in something else, or cannot be entered, leaves the whole system at its full length.
  for (int t = 0; t < staves; ++t) {
    if (!EnterStaff(page, system, t)) return;
    // The records stand in x order: the staff's last symbol is its last record.
    int barlineRight = -1;
    bool lastIsBarline = false;
    WalkRecords(RowStaffBlock(m_pHeader, kEditRow), 0, [&](int at, SymbolRecord* r) {
      // The record at offset 0, the staff's end record and continuation records are not symbols,
      // so they do not count as something after the barline.
      if (at == 0 || r->m_dwTag == kTagStaffEnd || IsContinuationTag(r->m_dwTag)) return true;
      lastIsBarline = GetKindOfTag(r) == SK_BARLINE;
      // A barline whose box has no width still counts as one unit wide, so the staff lines reach
      // across it.
      if (lastIsBarline) barlineRight = std::max<int>(r->m_rcBounds.right, r->m_rcBounds.left + 1);
      return true;
    });
    if (!lastIsBarline) return;
    finalBarline = std::max(finalBarline, m_nStaffLeft + barlineRight);
  }
  // The staff ends with the barline's right edge.
  const int right = finalBarline;
  // A barline at or beyond the top staff's right edge leaves nothing to shorten.
  if (!EnterStaff(page, system, 0) || right >= m_nStaffRight) return;
  const PageFormat* format = GetLevelPageFormat(m_pHeader, kEditRow);
  StaffList* list = GetOwnStaffList(m_pHeader, kEditRow);
  Rect systemRect;
  if (!format || !list || !m_score.GetSystemRect(kEditRow, &systemRect)) return;
  // The indent is worked out from the page width and margin so that a new layout from the page
  // format arrives at the same right edge. The rectangles are then set directly, as nothing here
  // lays the system out again.
  list->m_nRightIndent = int16_t(format->m_nWidth - format->m_nMarginRight - right);
  systemRect.right = right;
  m_score.SetSystemRect(kEditRow, &systemRect);
  for (int t = 0; t < staves; ++t) {
    if (!EnterStaff(page, system, t)) continue;
    StaffBlock* block = RowStaffBlock(m_pHeader, kEditRow);
    block->m_nLayout2 = 0;  // no staff of the system reaches past the barline
    Rect staff;
    if (!m_score.GetStaffRect(kEditRow, &staff)) continue;
    staff.right = right;
    m_score.SetStaffRect(kEditRow, &staff);
  }
}

void CNiffImport::ConvertStaff(int staffIndex) {
  const NiffStaffEntry& staff = m_reader.StaffTable()[size_t(staffIndex)];
  // Kept in the file's own units, because it serves for default distances that are added to file
  // coordinates before scaling.
  m_nNiffStaffHeight = staff.rect.bottom - staff.rect.top;
  m_scale.Init(
      NiffRect{Scaled(staff.rect.left), Scaled(staff.rect.top), Scaled(staff.rect.right), Scaled(staff.rect.bottom)},
      m_nStaffLeft, m_nStaffTop, m_nStaffRight, m_nStaffBottom);
  // The order matters. Signatures stand before the chords are inserted, and markings come after
  // the chords are laid out, because hairpins look for the columns beneath them by rectangle.
  // Slurs and trills are written last from what ConvertChords gathered.
  ConvertSignatures(staffIndex);
  ConvertChords(staffIndex);
  // The staff's sequence is brought up to date (it writes the times, voices and beam counts
  // back into the chords), and the chords of its measures are laid out with them.
  if (const StoreCursor* c = GetStoreCursor(m_pHeader, kEditRow)) {
    // The sequence update is wanted just here, so the switch is turned on for this one call and
    // the layout, then put back to what it was.
    const bool sync = EnableMidiSync(StoreOf(m_pHeader), true);
    ScoreMidi().UpdateMidiForStaff(m_pHeader, kEditRow, c->m_nStaff, c->m_nSystem, c->m_nPage, c->m_nPart, 0);
    LayoutMeasureChords(m_score, true, kChordModeAuto, 0);
    EnableMidiSync(StoreOf(m_pHeader), sync);
  }
  ConvertMarkings(staffIndex);
  ResolveSlurs();
  ResolveTrills();
}

void CNiffImport::KeepChordsClearOfLeadingSignatures() {
  // The signatures before the staff's first chord, and that chord: a file may place its
  // first notes where the staff's own clef stands (its x counted from the staff's left edge).
  ScoreHeader* h = m_pHeader;
  StaffBlock* block = RowStaffBlock(h, kEditRow);
  int lastSignature = -1, firstChord = -1;
  // Stops at the first chord or at a barline, so only signatures before the first chord of the
  // first measure count. Either offset stays -1 if nothing is found.
  WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
    const int kind = GetKindOfTag(r);
    if (kind == SK_CLEF || kind == SK_KEY_SIG || kind == SK_TIME_SIG) lastSignature = at;
    if (IsColumnTag(r->m_dwTag)) firstChord = at;
    return firstChord < 0 && kind != SK_BARLINE;
  });
  const SymbolRecord* signature = RecordAt(block, lastSignature);
  const SymbolRecord* chord = RecordAt(block, firstChord);
  // A chord that begins right of the last signature needs no move. A staff without a leading
  // signature, or with no chord before its first barline, is left alone too.
  if (!signature || !chord || chord->m_rcBounds.left > signature->m_rcBounds.right) return;
  // What follows the signature moves clear of it, up to the measure's end.
  if (SeekRecord(h, kEditRow, lastSignature) < 0) return;
  if (GetKindOfTag(signature) == SK_CLEF)
    MakeRoomAfterClef(m_score);
  else
    AlignStaffStarts(m_score);
  // The barline closing the measure stays after its chords when they were moved onto it.
  block = RowStaffBlock(h, kEditRow);
  int right = std::numeric_limits<int>::min(), barline = -1;
  WalkRecords(block, firstChord, [&](int at, SymbolRecord* r) {
    if (GetKindOfTag(r) == SK_BARLINE) {
      barline = at;
      return false;
    }
    if (IsColumnTag(r->m_dwTag)) right = std::max<int>(right, r->m_rcBounds.right);
    return true;
  });
  SymbolRecord* bar = RecordAt(block, barline);
  // A quarter of the staff's height is one line space. If the chords now end at 400 and the
  // barline begins at 390 in a staff 80 high, the barline moves by 400 + 20 - 390 = 30 and begins
  // at 420.
  const int gap = (m_nStaffBottom - m_nStaffTop) / 4;
  if (bar && bar->m_rcBounds.left <= right) bar->m_rcBounds.Offset(right + gap - bar->m_rcBounds.left, 0);
}

void CNiffImport::ConvertSignatures(int staffIndex) {
  ScoreHeader* h = m_pHeader;
  const NiffStaffEntry& staff = m_reader.StaffTable()[size_t(staffIndex)];
  const NiffSystemEntry& system = m_reader.SystemTable()[size_t(staff.system)];
  const bool lastStaff = staffIndex == system.firstStaff + system.staffCount - 1;
  // Half a staff height in file units, used as the distance from the time slice for signatures
  // without a placement.
  const int half = m_nNiffStaffHeight / 2;
  int measureX = 0;
  Position at;
  // The right edge (page x) of the signatures of the time slice so far: one without a
  // placement of its own goes after them rather than onto them.
  int sliceRight = std::numeric_limits<int>::min();
  const int gap = (m_nStaffBottom - m_nStaffTop) / 4;
  // Record rectangles count from the staff's left edge, so that edge is added to compare them with
  // page positions.
  auto rightOf = [&](int offset) {
    if (const SymbolRecord* r = RecordAt(h, offset))
      sliceRight = std::max(sliceRight, r->m_rcBounds.right + m_nStaffLeft);
  };
  for (uint32_t o = m_reader.NextChild(staff.list, 0); o; o = m_reader.NextChild(staff.list, o)) {
    const int type = m_reader.TypeOf(o);
    if (type == kNiffTimeSlice) {
      StepTimeSlice(o, &measureX, &at);
      // The minimum value means that the slice has no signature yet, so the first one keeps its
      // computed position.
      sliceRight = std::numeric_limits<int>::min();
      continue;
    }
    if (type != kNiffClef && type != kNiffKeySig && type != kNiffTimeSig) continue;
    int px = 0, py = 0;
    int x;
    const bool placed = m_reader.Placement(o, &px, &py);
    // Without a placement, a clef goes before its slice and a key or time signature after it. With
    // a staff height of 80 and a slice at 300, the clef stands at 260 and the others at 340. A
    // clef at slice 0 goes to 40, as it has no room in front.
    if (placed)
      x = at.x + px;
    else if (type == kNiffClef)
      x = at.x == 0 ? half : at.x - half;
    else
      x = at.x + half;
    const bool hidden = Hidden(m_reader, o);
    int pageX = PageX(x);
    // Only unplaced signatures are pushed on; one that the file placed stays there even if it
    // overlaps. The shift goes a line space past the rightmost signature of the slice.
    if (!placed && pageX <= sliceRight) pageX = sliceRight + gap;
    int offset = -1;
    if (type == kNiffClef) {
      // Shapes 1 and 2 choose their octave variant from the third byte. Shape 3 is told apart by
      // the staff step it sits on: step 2 gives clef 3, step 4 gives clef 4 and any other step
      // clef 5.
      const int shape = m_reader.DataU8(o, 0), step = m_reader.DataS8(o, 1), octave = m_reader.DataU8(o, 2);
      int clef;
      switch (shape) {
        case 1:
          clef = octave == 1 ? 6 : octave == 2 ? 7 : 1;
          break;
        case 2:
          clef = octave == 1 ? 8 : octave == 2 ? 9 : 2;
          break;
        case 3:
          clef = step == 2 ? 3 : step == 4 ? 4 : 5;
          break;
        case 4:
          clef = kClefPercussion;
          break;
        default:
          continue;  // a clef the score has no shape for
      }
      offset = InsertClef(m_score, {pageX, m_nStaffTop}, clef);
      if (offset >= 0) {
        SetHidden(RecordAt(h, offset), hidden);
        LayoutClef(m_score, offset, pageX - m_nStaffLeft, kEditRow);
        rightOf(offset);
      }
    } else if (type == kNiffKeySig) {
      const int code = m_reader.DataS8(o, 0);
      if (code < 0) continue;
      // Codes 0 to 7 count sharps, and higher ones count flats from 8 on, so 10 means three flats.
      // A negative code is passed over.
      const int sign = code <= 7 ? kKeySharps : kKeyFlats;
      const int count = code <= 7 ? code : code - 7;
      offset = InsertKeySignatureRecord(m_score, pageX - m_nStaffLeft, sign, count);
      if (offset >= 0) {
        SetHidden(RecordAt(h, offset), hidden);
        LayoutKeySignature(m_score, offset, pageX - m_nStaffLeft, kEditRow);
        rightOf(offset);
      }
    } else if (lastStaff) {
      // Time signatures go onto every staff of the system at once: entered from its last.
      int num = m_reader.DataU8(o, 0), den = m_reader.DataU8(o, 1);
      // The score writes both signs with a numerator of 0 and tells them apart by the denominator:
      // 4 for common time and 2 for cut time.
      if (num == kCommonTimeCode)
        num = 0, den = 4;
      else if (num == kCutTimeCode)
        num = 0, den = 2;
      offset = InsertTimeSignature(m_score, {pageX, m_nStaffTop}, num, den, hidden ? kRecordHidden : 0);
      if (offset >= 0) {
        LayoutTimeSignature(m_score, offset, pageX - m_nStaffLeft, kEditRow);
        rightOf(offset);
      }
    }
  }
}

void CNiffImport::ConvertChords(int staffIndex) {
  ScoreHeader* h = m_pHeader;
  const NiffStaffEntry& staff = m_reader.StaffTable()[size_t(staffIndex)];
  CStaffGeometry geometry;
  m_score.GetStaffGeometry(kEditRow, &geometry);
  // The first pass writes ordinary stems and rests, the second grace notes, which are thus
  // inserted between chords that already stand. Each pass reads the whole chunk list again,
  // because the time slices are needed for positions in both.
  for (int pass = 0; pass < 2; ++pass) {
    bool graceMet = false;
    // Chunks after a stem belong to that stem until the next one, so the state here carries the
    // current stem along. With skip set, the notes and attachments of a stem that belongs to the
    // other pass, or of a rest that was refused, are ignored.
    bool skip = true, newSlice = true, firstNote = true, up = true, placed = false;
    int flags = 0, voice = kNoVoice;
    uint32_t beam = 0, tremolo = 0;
    // Offsets of the current column, stem and note within the staff's records. Insertions and
    // layout shift records, so they are read again from row 0 after each such step. A value of -1
    // means that there is no such record.
    int column = -1, stem = -1, note = -1;
    int measureX = 0;
    Position at, stemAt;
    int prevStemLeft = 0;
    // Chunks that wait for the stem's first note; an ornament with the chunk after it.
    std::vector<uint32_t> articulations, lyrics, slurs;
    std::vector<std::pair<uint32_t, uint32_t>> ornaments;
    // The offset just behind the column record that took the chord's arpeggio (-1 none): the
    // stems of that column are covered by it.
    int arpeggioMark = -1;
    bool glissandoOpen = false;
    int previousType = kNiffNone;
    const int staffInSystem = staffIndex - m_reader.SystemTable()[size_t(staff.system)].firstStaff;
    // Tuplet numbering counts the stems written, so each pass starts it afresh.
    m_tuplets.clear();
    m_tupletStack.clear();
    for (uint32_t o = m_reader.NextChild(staff.list, 0); o; o = m_reader.NextChild(staff.list, o)) {
      const int type = m_reader.TypeOf(o);
      const bool hidden = Hidden(m_reader, o);
      const int typeBefore = previousType;
      previousType = type;
      switch (type) {
        case kNiffTimeSlice:
          StepTimeSlice(o, &measureX, &at);
          newSlice = true;
          break;
        case kNiffStem: {
          const bool grace = m_reader.FindTagInChunk(o, kNiffTagGrace) != 0;
          graceMet = graceMet || grace;
          // Passes over grace stems in the first pass and ordinary stems in the second.
          if (grace != (pass == 1)) {
            skip = true;
            break;
          }
          skip = false;
          beam = tremolo = 0;
          firstNote = true;
          articulations.clear();
          slurs.clear();
          ornaments.clear();
          const uint32_t dir = m_reader.FindTagInChunk(o, kNiffTagDirection);
          // Without a direction tag, the first stem of a time slice points up and a further one
          // down, as two voices sharing a beat usually do.
          up = dir ? m_reader.TagU8(dir, 1) == 1 : newSlice;
          const uint32_t f = m_reader.FindTagInChunk(o, kNiffTagFlags);
          flags = f ? m_reader.TagU8(f, 0) : 0;
          const uint32_t v = m_reader.FindTagInChunk(o, kNiffTagVoice);
          // The score's four voices are numbered from 0, so voice 5 of the file becomes voice 1.
          voice = v ? m_reader.TagS16(v, 0) % 4 : kNoVoice;
          int px = 0, py = 0;
          placed = m_reader.Placement(o, &px, &py);
          stemAt = {at.x + px, at.y + py};
          // Cleared here so that if the chord cannot be inserted, chunks that follow do not change
          // the stem before it.
          column = stem = note = -1;
          break;
        }
        case kNiffNote: {
          if (skip) break;
          const int y = StaffStepY(m_reader.DataS8(o, 1));
          if (firstNote) {
            // The first note creates the chord, and later notes join it. The shape gives a base
            // value of 1 to 4, and any other shape counts as 4.
            int value = m_reader.DataU8(o, 0);
            if (value < 1 || value > 4) value = 4;
            int stemFlags;
            int beamCode = 0;
            // The two beam counts are packed into one byte, and the larger one shortens the note.
            // Counts of 1 and 2 on a quarter head give the code 0x12 and the value 4 + 2 = 6. When
            // both counts are 0, the stem's flags are used instead.
            const int code = beam ? (m_reader.DataU8(beam, 0) << 4 | m_reader.DataU8(beam, 1)) : 0;
            if (code != 0) {
              value += std::max(m_reader.DataU8(beam, 0), m_reader.DataU8(beam, 1));
              stemFlags = (up ? kStemUp : kStemDown) | kStemBeamed;
              beamCode = code & 0xFF;
            } else {
              value += flags;
              // Values 1 and 2 are drawn without a stem and so get no direction. From 3 on, the
              // file's direction is kept as given.
              stemFlags = value > 2 ? ((up ? kStemUp : kStemDown) | kStemAsGiven) : 0;
            }
            value = std::min(value, kMaxValue);
            int headX;
            if (newSlice || pass == 1) {
              // A placed stem x is the line of the stem, so the head's centre lies half a head to
              // its left for an upward stem and to its right for a downward one. With a head 20
              // wide at 500, that is 490 or 510. Without a placement, x is taken as the head's
              // left edge, which also gives 510.
              const int head = GetNoteHeadWidth(geometry, value, pass == 1);
              const int x = PageX(stemAt.x);
              headX = placed && up ? x - head / 2 : x + head / 2;
            } else {
              // A second stem of the slice is aimed at the stem written before it, so that both
              // voices share one column.
              headX = prevStemLeft + m_nStaffLeft;
            }
            const int v = voice == kNoVoice ? kAnyVoice : voice;
            const int result = pass == 0
                                   ? InsertChord(m_score, {headX, y}, value, 0, stemFlags, true, beamCode, v, false)
                                   : InsertGraceNote(h, {headX, y}, value, 0, stemFlags, true, beamCode);
            // firstNote stays set after a failure, so the stem's next note tries again to create
            // the chord, and the waiting chunks stay queued for it.
            if (result < 0) break;
            column = GetColumnOffset(h, kEditRow);
            stem = GetStemOffset(h, kEditRow);
            note = GetRecordOffset(h, kEditRow);
            const bool stemHidden = hidden || Hidden(m_reader, o);
            SetHidden(RecordAt(h, stem), stemHidden);
            SetHidden(RecordAt(h, note), stemHidden);
            // The mark lies just behind its column's record. It is therefore larger than that
            // column's offset but not larger than the offset of a later column, so this catches
            // further stems of the same column.
            if (arpeggioMark > column)
              if (SymbolRecord* s = RecordAt(h, stem))
                SetRecU8(s, kStemArpeggioOffset, uint8_t(RecU8(s, kStemArpeggioOffset) | kStemArpeggioMark));
            // The stem's record exists now, so everything read between the stem chunk and this
            // note is written to it. This happens before the layout below, which then makes room
            // for it.
            WriteStemTuplets(stem);
            for (uint32_t a : articulations) ApplyArticulation(a, RecordAt(h, stem));
            articulations.clear();
            for (auto [chunk, next] : ornaments) ApplyOrnament(chunk, next, column, stem);
            ornaments.clear();
            for (uint32_t l : lyrics) ApplyLyric(l, GetColumnOffset(h, kEditRow));
            lyrics.clear();
            if (tremolo)
              if (SymbolRecord* s = RecordAt(h, stem))
                SetRecU8(s, kStemTremoloOffset, uint8_t(RecU8(s, kStemTremoloOffset) | m_reader.DataU8(tremolo, 0)));
            LayoutChord(m_score, column, 1, kEditRow, 0);
            // The layout may move records, so the offsets are taken afresh before anything else
            // uses them.
            column = GetColumnOffset(h, kEditRow);
            stem = GetStemOffset(h, kEditRow);
            if (const SymbolRecord* s = RecordAt(h, stem); s && s->m_dwTag == kTagStem)
              prevStemLeft = s->m_rcBounds.left;
            // Slur ends come after the layout, because they record the stem's final rectangle and
            // may measure their anchor from it.
            for (uint32_t chunk : slurs) ApplySlurEnd(chunk, stem, placed ? &stemAt : nullptr);
            slurs.clear();
            newSlice = false;
            firstNote = false;
          } else {
            const SymbolRecord* s = RecordAt(h, stem);
            if (!s || s->m_dwTag != kTagStem) break;
            // One unit inside the right edge of the stem's box, so the point falls on the existing
            // chord and the note joins it.
            const int x = s->m_rcBounds.right + m_nStaffLeft - 1;
            if (AddNoteToChord(m_score, {x, y}, 0) < 0) break;
            note = GetRecordOffset(h, kEditRow);
            SetHidden(RecordAt(h, note), hidden);
            LayoutChord(m_score, GetColumnOffset(h, kEditRow), 1, kEditRow, 0);
            column = GetColumnOffset(h, kEditRow);
            stem = GetStemOffset(h, kEditRow);
            note = GetRecordOffset(h, kEditRow);
          }
          break;
        }
        case kNiffRest: {
          // Rests belong to the first pass. Setting skip keeps the chunks after the rest from
          // being attached to the grace stem before it.
          if (pass == 1) {
            skip = true;
            break;
          }
          skip = false;
          const int shape = m_reader.DataU8(o, 0);
          int value;
          bool measureRest = false;
          // Shape 12 is a measure rest, and its count is stored in the value itself, 1 if the tag
          // is missing. Shapes 1 to 9 serve directly as values. Other shapes write nothing here;
          // shape 14 is picked up by ConvertMarkings.
          if (shape == 12) {
            const uint32_t m = m_reader.FindTagInChunk(o, kNiffTagRestMeasures);
            value = kValueRest | (m ? m_reader.TagU8(m, 1) : 1);
            measureRest = true;
          } else if (shape >= 1 && shape <= 9) {
            value = shape;
          } else {
            skip = true;
            break;
          }
          const int y = StaffStepY(m_reader.DataS8(o, 1));
          const uint32_t v = m_reader.FindTagInChunk(o, kNiffTagVoice);
          const int restVoice = v ? m_reader.TagS16(v, 0) % 4 : kNoVoice;
          int px = 0, py = 0;
          const bool restPlaced = m_reader.Placement(o, &px, &py);
          // The first rest of a time slice stands where the file puts it: its glyph centred on
          // a placed x, else beginning there. A further one shares the chord before it.
          int insertX, left = 0, top = 0, width = 0;
          if (newSlice) {
            // With a glyph 20 wide at 500, a placed rest is inserted at 500 with its left edge at
            // 490. An unplaced one has its left edge at 500 and is inserted at 510.
            int32_t glyph = 0;
            LookupSymbolColumn(measureRest ? kValueRest : value, RestGlyphLookup, &glyph);
            CSymbolExtents metrics;
            metrics.Attach(&geometry);
            width = metrics.GetWidth(glyph, 0);
            const int height = metrics.GetHeight(glyph, 0);
            const int x = PageX(at.x + px);
            left = restPlaced ? x - width / 2 : x;
            insertX = restPlaced ? x : x + width / 2;
            top = y - height / 2;
          } else {
            insertX = prevStemLeft + m_nStaffLeft;
          }
          const int insertVoice = restVoice == kNoVoice ? kAnyVoice : restVoice;
          // Shared by both kinds of rest. The record's point must be set before LayoutChord runs,
          // as the glyph is placed from it, and prevStemLeft is read after the layout.
          auto finish = [&] {
            column = GetColumnOffset(h, kEditRow);
            stem = GetStemOffset(h, kEditRow);
            SymbolRecord* s = RecordAt(h, stem);
            // A rest written at its own time slice keeps its place: its record is the point
            // the layout places the glyph from.
            if (s && newSlice && !measureRest) SetRecordPoint(s, left - m_nStaffLeft, top - m_nStaffTop, 0, 0, 0);
            SetHidden(s, hidden);
            for (uint32_t l : lyrics) ApplyLyric(l, column);
            lyrics.clear();
            LayoutChord(m_score, column, 1, kEditRow, 0);
            if (const SymbolRecord* laid = RecordAt(h, GetStemOffset(h, kEditRow)); laid && laid->m_dwTag == kTagStem)
              prevStemLeft = laid->m_rcBounds.left;
          };
          if (measureRest) {
            // A measure rest is placed by the measure it fills; the row comes back afterwards.
            CRowPosition keep(&m_score, kEditRow, true);
            if (InsertChord(m_score, {insertX, y}, value, width / 2, 0, false, 0, insertVoice, false) < 0) break;
            finish();
          } else {
            if (InsertChord(m_score, {insertX, y}, value, 0, 0, false, 0, insertVoice, false) < 0) break;
            finish();
          }
          newSlice = false;
          // A rest has no note, so a tie or accidental that follows finds nothing to act on. The
          // stem offset stays valid, so a dot still reaches the rest.
          note = -1;
          break;
        }
        case kNiffBeam:
          // A hidden beam is ignored, and the note then falls back to the flags of its stem.
          if (!hidden) beam = o;
          break;
        case kNiffLyric:
          // Lyrics go in once, during the first pass. One that comes before the slice's first
          // chord waits for it, and later ones go straight to the current column.
          if (pass != 0 || hidden) break;
          if (newSlice)
            lyrics.push_back(o);
          else if (column >= 0)
            ApplyLyric(o, column);
          break;
        case kNiffTuplet: {
          if (skip) break;
          const uint32_t id = m_reader.FindTagInChunk(o, kNiffTagId),
                         ratio = m_reader.FindTagInChunk(o, kNiffTagTupletRatio),
                         start = m_reader.FindTagInChunk(o, kNiffTagMultiStart);
          // Without an id the tuplet covers a single note and is kept under -1. With an id, the
          // start chunk gives the number of notes, and later chunks with the same id carry it on.
          if (!id) {
            if (ratio) AddTupletStart(ratio, 1, -1, hidden);
          } else if (start) {
            if (ratio) AddTupletStart(ratio, m_reader.TagS16(start, 0), m_reader.TagS16(id, 0), hidden);
          } else {
            ContinueTuplet(m_reader.TagS16(id, 0));
          }
          break;
        }
        case kNiffTremolo:
          if (!hidden) tremolo = o;
          break;
        case kNiffTie: {
          // Only the starting side is recorded; ResolveTies finds the second note itself.
          if (skip || !m_reader.FindTagInChunk(o, kNiffTagMultiStart) || note < 0) break;
          const SymbolRecord* n = RecordAt(h, note);
          if (!n || n->m_dwTag != kTagNote) break;
          const uint32_t d = m_reader.FindTagInChunk(o, kNiffTagTieDirection);
          const int direction = d ? (m_reader.TagU8(d, 0) == 1 ? -1 : 1) : 0;
          StoreCursor* c = GetStoreCursor(h, kEditRow);
          const SymbolRecord* s = RecordAt(h, stem);
          const int headY =
              StaffStepY(0) -
              (((m_nStaffBottom - m_nStaffTop) * (RecU8(n, kNotePositionOffset) - kPositionBottomLine)) >> 3);
          const int headX = s ? (s->m_rcBounds.left + s->m_rcBounds.right) / 2 + m_nStaffLeft : 0;
          // The note is kept as a page position, not as a record offset, because every later
          // insertion into the staff would shift the offset before ResolveTies runs. Direction 0
          // leaves the side to the tie code.
          m_tieStarts.push_back({c->m_nPage, c->m_nSystem, c->m_nStaff, headX, headY, direction, hidden});
          break;
        }
        case kNiffAccidental: {
          // An accidental with an anchor belongs to an ornament and is read by ApplyOrnament.
          if (skip || hidden || note < 0 || m_reader.FindTagInChunk(o, kNiffTagAnchor)) break;
          SymbolRecord* n = RecordAt(h, note);
          if (!n || n->m_dwTag != kTagNote) break;
          static constexpr uint8_t kAccidentals[] = {0,   0x30, kAccidentalFlat, kAccidentalNatural, kAccidentalSharp,
                                                     0xC0};
          const int shape = m_reader.DataU8(o, 0);
          const uint8_t bits = shape >= 1 && shape <= 5 ? kAccidentals[shape] : 0;
          // The two lowest bits are kept, and all the others are replaced, including the bracket
          // bit. The parenthesis chunk can therefore set that bit only after the accidental.
          SetRecU8(n, kNoteAccidentalOffset, uint8_t((RecU8(n, kNoteAccidentalOffset) & 0x03) | bits));
          break;
        }
        case kNiffAugDot: {
          if (skip || hidden || stem < 0) break;
          SymbolRecord* s = RecordAt(h, stem);
          if (!s || s->m_dwTag != kTagStem || (RecU8(s, kStemNotesOffset) >> 4) >= 2) break;
          SetRecU8(s, kStemDotsOffset, uint8_t((RecU8(s, kStemDotsOffset) & 0x0F) + 1));
          break;
        }
        case kNiffArticulation:
          if (skip || hidden) break;
          // Before the stem's first note it waits for the stem record.
          if (firstNote)
            articulations.push_back(o);
          else
            ApplyArticulation(o, RecordAt(h, stem));
          break;
        case kNiffOrnament:
          if (skip) break;
          // The following chunk is kept as well, since it may be the ornament's own accidental and
          // would be hard to find once the queue is emptied.
          if (firstNote)
            ornaments.push_back({o, m_reader.NextChild(staff.list, o)});
          else if (stem >= 0 && column >= 0)
            ApplyOrnament(o, m_reader.NextChild(staff.list, o), column, stem);
          break;
        case kNiffSlur:
          if (skip) break;
          if (firstNote)
            slurs.push_back(o);
          else if (stem >= 0)
            ApplySlurEnd(o, stem, placed ? &stemAt : nullptr);
          break;
        case kNiffArpeggio: {
          if (skip) break;
          // The first arpeggio chunk of a chord puts an arpeggio before its stems, the second
          // ends it; the staves' arpeggios of one id are joined once the system is read.
          const uint32_t idTag = m_reader.FindTagInChunk(o, kNiffTagId);
          const SymbolRecord* c = RecordAt(h, column);
          if (!idTag || !c || !IsColumnTag(c->m_dwTag)) break;
          // The arpeggio record goes right behind the column record, ahead of all its stems. A
          // second arpeggio chunk for the same column finds the mark at this offset and closes it,
          // so later stems are not flagged.
          const int behind = column + c->m_nLength;
          if (arpeggioMark == behind) {
            arpeggioMark = -1;
            break;
          }
          if (SeekRecord(h, kEditRow, behind) < 0) break;
          SymbolRecord* r = InsertKindRecord(h, kEditRow, kArpeggioBytes, SK_ARPEGGIO);
          if (!r) {
            // Row 0 was moved for the insertion, so it must return to the chord, or the next note
            // would be added at the wrong place.
            SeekRecord(h, kEditRow, note >= 0 ? note : column);
            break;
          }
          arpeggioMark = behind;
          r->m_rcBounds = RecordAt(h, column)->m_rcBounds;
          r->m_nAnchorOffset = 0;
          // The file's id as it stands: it only has to match the other staff's.
          SetRecU8(r, kArpeggioIdOffset, uint8_t(m_reader.TagU8(idTag, 0)));
          SetRecU8(r, kArpeggioIdOffset + 1, uint8_t(m_reader.TagU8(idTag, 1)));
          // At first the arpeggio covers its own staff alone. JoinArpeggioPairs extends it when a
          // neighbouring staff has the same id.
          SetRecU8(r, kArpeggioFirstStaffOffset, uint8_t(staffInSystem));
          SetRecU8(r, kArpeggioLastStaffOffset, uint8_t(staffInSystem));
          SetRecU8(r, kArpeggioStyleOffset, 0);
          SetRecU8(r, kArpeggioPlaybackOffset, GetVezDocSettings()[kArpeggioPlaybackSetting]);
          // The new record was put in front of the stems, so their offsets grow by its size. The
          // column's own offset lies before it and stays.
          if (stem >= 0) stem += kArpeggioBytes;
          if (note >= 0) note += kArpeggioBytes;
          if (SymbolRecord* s = RecordAt(h, stem); s && s->m_dwTag == kTagStem)
            SetRecU8(s, kStemArpeggioOffset, uint8_t(RecU8(s, kStemArpeggioOffset) | kStemArpeggioMark));
          m_bArpeggios = true;
          SeekRecord(h, kEditRow, note >= 0 ? note : stem >= 0 ? stem : column);
          break;
        }
        case kNiffGlissando:
          // Glissandos come in pairs: the first chunk starts one at its chord, the second
          // ends it at its own.
          if (SymbolRecord* s = RecordAt(h, stem); !skip && s && s->m_dwTag == kTagStem) {
            SetRecU8(s, kStemLinkOffset, glissandoOpen ? kStemLinkPrevious : kStemLinkNext);
            glissandoOpen = !glissandoOpen;
          }
          break;
        case kNiffParenthesis: {
          // Parentheses (shape 7) right after an accidental put it in brackets.
          if (skip || hidden || m_reader.DataU8(o, 0) != kParenthesesShape || typeBefore != kNiffAccidental) break;
          SymbolRecord* n = RecordAt(h, note);
          if (n && n->m_dwTag == kTagNote)
            SetRecU8(n, kNoteAccidentalOffset, uint8_t(RecU8(n, kNoteAccidentalOffset) | kAccidentalBracketed));
          break;
        }
        default:
          break;
      }
    }
    // Without a grace stem, the second pass would find nothing to write.
    if (!graceMet) break;
  }
}

bool CNiffImport::ConvertBarlines(int systemIndex) {
  ScoreHeader* h = m_pHeader;
  // The system's first staff speaks for all of them. Its chunks are turned into a list of barlines
  // with position, line code and ending, which is corrected if needed and then inserted. Positions
  // stay in the file's units until that last step.
  const NiffSystemEntry& system = m_reader.SystemTable()[size_t(systemIndex)];
  const NiffStaffEntry& staff = m_reader.StaffTable()[size_t(system.firstStaff)];
  std::vector<BarlineItem> items;
  int measureX = 0, x = 0;
  // An event at the very start of its measure: the file put the barlines onto the notes.
  bool adjust = false, afterMeasureStart = false;  // the last time slice started a measure
  bool groupOpen = false;                          // a group has its first barline
  bool pendingRepeat = false;
  int pendingFlags = 0, pendingCount = 0;
  int lines = 0;
  // The x of the last time slice that holds a chord or rest: a barline the file puts into that
  // slice would stand on it (a chord with its accidental, dots and flag is about a staff
  // height wide), and goes a staff height after it.
  int chordX = std::numeric_limits<int>::min();
  const int clearance = staff.rect.bottom - staff.rect.top;
  for (uint32_t o = m_reader.NextChild(staff.list, 0); o; o = m_reader.NextChild(staff.list, o)) {
    switch (m_reader.TypeOf(o)) {
      case kNiffStem:
      case kNiffRest:
        chordX = x;
        break;
      case kNiffTimeSlice: {
        int px = 0, py = 0;
        // Time slices without a position leave nothing to place the barlines by, so the user is
        // told and the import ends.
        if (!m_reader.Placement(o, &px, &py)) {
          Ui().MessageBox(FormatString(57364, {m_strPath}), ProgramName(), kMbOk | kMbIconInformation);
          return false;
        }
        // The start of a measure moves x on but leaves an open group open; an ordinary slice
        // closes the group and drops any ending that found no barline.
        if (m_reader.DataU8(o, 0) == 1) {
          measureX += px;
          x = measureX;
          afterMeasureStart = true;
        } else {
          if (afterMeasureStart && px == 0) adjust = true;
          afterMeasureStart = false;
          x = measureX + px;
          groupOpen = false;
          lines = 0;
          pendingFlags = pendingCount = 0;
        }
        break;
      }
      case kNiffBarline: {
        const bool thick = m_reader.DataU8(o, 0) == 2;
        if (!groupOpen) {
          // If the last chord or rest stands at 900, a barline at 900 or before goes to 980 in a
          // staff 80 high. A repeat sign met before the lines adds 1 to the code, and one met
          // after them adds 128.
          items.push_back({x <= chordX ? chordX + clearance : x, pendingRepeat ? 1 : 0, pendingFlags, pendingCount});
          pendingRepeat = false;
          groupOpen = true;
          lines = 0;
        }
        static constexpr int kThin[] = {2, 8, 32}, kThick[] = {4, 16, 64};
        // Each line adds a value by its place and thickness, so thin then thick gives 2 + 16 = 18.
        // Lines beyond the third are counted but add nothing, which keeps the sum within the codes
        // BarlineTypeOfCode compares.
        if (lines < 3) items.back().code += thick ? kThick[lines] : kThin[lines];
        ++lines;
        break;
      }
      case kNiffRepeatSign:
        if (m_reader.DataU16(o, 0) != kRepeatSignBarline) break;
        if (groupOpen)
          items.back().code += 128;
        else
          pendingRepeat = true;
        break;
      case kNiffEnding: {
        const std::string text = m_reader.GetString(m_reader.StringOffset(o, 1));
        int first = 0, last = 0;
        EndingNumbers(text, &first, &last);
        const int kind = m_reader.DataU8(o, 0);
        const int flags = kind == 1 ? 0x01 : kind == 2 ? 0x10 : kind == 3 ? 0x11 : 0;
        if (groupOpen) {
          items.back().endingFlags |= flags;
          // The number of passes the ending covers: "1.-3." gives 3 and "2." gives 1. An ending
          // read before its barline waits in the pending fields.
          items.back().endingCount = last - first + 1;
        } else {
          pendingFlags |= flags;
          pendingCount = last - first + 1;
        }
        break;
      }
      default:
        break;
    }
  }
  if (items.size() >= 2 && adjust) CentreBarlines(systemIndex, &items);
  // A scale of its own is needed because m_scale is set by ConvertStaff, which runs after the
  // barlines of the system.
  NiffScale scale;
  scale.Init(
      NiffRect{Scaled(staff.rect.left), Scaled(staff.rect.top), Scaled(staff.rect.right), Scaled(staff.rect.bottom)},
      m_nStaffLeft, m_nStaffTop, m_nStaffRight, m_nStaffBottom);
  for (const BarlineItem& item : items) {
    // The limit of one unit before the right edge keeps a closing barline inside the staff even
    // when scaling rounds it outwards.
    const int px = std::clamp(scale.ScaleX(Scaled(item.x)) + m_nStaffLeft, 0, m_nStaffRight - 1);
    const int offset = InsertBarline(h, {px, m_nStaffTop + 1}, BarlineTypeOfCode(item.code));
    if (offset < 0) continue;
    if (SymbolRecord* r = RecordAt(h, offset)) {
      SetRecU8(r, kBarlineEndingByte, uint8_t(item.endingFlags));
      SetRecU8(r, kBarlineEndingCountByte, uint8_t(item.endingCount));
    }
    LayoutBarline(m_score, offset);
  }
  return true;
}

void CNiffImport::ConvertMarkings(int staffIndex) {
  ScoreHeader* h = m_pHeader;
  // Walks the same chunks as ConvertChords but takes only what stands free of a stem. Each case
  // leaves the new record's offset in a common variable, so hiding is handled in one place after
  // the switch. Negative default heights lie above the staff, as y counts down from its top line.
  const NiffStaffEntry& staff = m_reader.StaffTable()[size_t(staffIndex)];
  const int H = m_nNiffStaffHeight;
  int measureX = 0;
  Position at;
  int lastGrid = -1;  // the staff's last guitar grid, which a chord symbol may name
  m_pedals.clear();
  for (uint32_t o = m_reader.NextChild(staff.list, 0); o; o = m_reader.NextChild(staff.list, o)) {
    const int type = m_reader.TypeOf(o);
    if (type == kNiffTimeSlice) {
      StepTimeSlice(o, &measureX, &at);
      continue;
    }
    const bool hidden = Hidden(m_reader, o);
    int px = 0, py = 0;
    const bool placed = m_reader.Placement(o, &px, &py);
    // The point of a marking: its placement, else a default height above the staff.
    auto point = [&](int defaultHeight) { return Point{PageX(at.x + px), PageY(placed ? at.y + py : defaultHeight)}; };
    int offset = -1;
    switch (type) {
      case kNiffRepeatSign: {
        static constexpr std::pair<int, int> kCodes[] = {{1, 6},  {2, 8},  {7, 10}, {12, 3}, {13, 4},
                                                         {16, 7}, {17, 5}, {19, 9}, {20, 1}, {21, 2}};
        // Codes missing from the table place nothing, among them 10, which ConvertBarlines has
        // already used for a repeat barline.
        const int code = m_reader.DataU16(o, 0);
        int mark = 0;
        for (auto [c, m] : kCodes)
          if (c == code) mark = m;
        if (mark == 0) break;
        const Point p = point(-H / 2);
        offset = InsertRepeatMark(h, p, mark);
        if (offset < 0) break;
        // Centred on the point and hanging from it: the glyph's box is made from the point.
        LayoutRepeatMark(m_score, kEditRow, offset);
        if (SymbolRecord* r = RecordAt(h, offset)) {
          // The first layout is needed only to learn the glyph's width. The record is then moved
          // left by half of it, and the second layout places the glyph from the new point.
          const int w = r->m_rcBounds.right - r->m_rcBounds.left;
          SetRecordPoint(r, p.x - w / 2 - m_nStaffLeft, p.y - m_nStaffTop, 0, 0, w / 2);
          LayoutRepeatMark(m_score, kEditRow, offset);
        }
        break;
      }
      case kNiffDynamic: {
        static constexpr int kCodes[20] = {0, 13, 3, 4, 5, 6, 7, 8, 9, 10, 14, 0, 11, 12, 0, 15, 1, 1, 2, 2};
        const int code = m_reader.DataU8(o, 0);
        // Zero stands for a sign the score does not have, and codes of 20 and above are treated
        // the same way.
        const int dynamic = code < 20 ? kCodes[code] : 0;
        if (dynamic == 0) break;
        const Point p = point(-H / 4);
        offset = InsertDynamic(h, p, dynamic);
        if (offset < 0) break;
        // Standing on the point, beginning at its x.
        LayoutDynamic(m_score, kEditRow, offset);
        if (SymbolRecord* r = RecordAt(h, offset)) {
          SetRecordPoint(r, p.x - m_nStaffLeft, p.y - (r->m_rcBounds.bottom - r->m_rcBounds.top) - m_nStaffTop, 0, 0,
                         0);
          LayoutDynamic(m_score, kEditRow, offset);
        }
        break;
      }
      case kNiffHairpin: {
        const uint32_t w = m_reader.FindTagInChunk(o, kNiffTagWidth), ht = m_reader.FindTagInChunk(o, kNiffTagHeight);
        if (!placed || !w || !ht) break;
        const int x0 = PageX(at.x + px), y0 = PageY(at.y + py);
        const int x1 = PageX(at.x + px + m_reader.TagS16(w, 0)), y1 = PageY(at.y + py + m_reader.TagS16(ht, 0));
        const Rect16 r(int16_t(std::min(x0, x1)), int16_t(std::min(y0, y1)), int16_t(std::max(x0, x1)),
                       int16_t(std::max(y0, y1)));
        // A hairpin spans the chord columns under it: they are selected while it is made.
        SelectColumns(
            h, [&](const Rect16& c) { return c.right + m_nStaffLeft >= r.left && c.left + m_nStaffLeft <= r.right; });
        const int result =
            InsertMarking(m_score, r, kHairpinKind,
                          m_reader.DataU8(o, 0) == 1 ? kHairpinDecrescendo : kHairpinCrescendo, true, false, true);
        SelectColumns(h, nullptr);
        // InsertMarking packs two offsets into its result, with the begin record in the low 16
        // bits. That is the one to hide if the chunk is hidden.
        if (result >= 0) offset = result & 0xFFFF;
        break;
      }
      case kNiffText: {
        const std::string text = m_reader.GetString(m_reader.StringOffset(o, 0));
        if (m_reader.FindTagInChunk(o, kNiffTagStaffName)) {
          // The text names the staff.
          StoreCursor* c = GetStoreCursor(h, kEditRow);
          if (!c || !c->m_pPart || text.empty()) break;
          const int number = GetStaffNumber(h, kEditRow);
          PartStaves& staves = c->m_pPart->m_Staves;
          // The names are written only if they differ, so the staff of each further system does
          // not repeat the change. The same text serves as the full and the short name.
          if (number >= 0 && staves.GetStaffName(number, &h->m_Instruments) != text)
            staves.SetStaffNames(number, text.c_str(), text.c_str(), &h->m_Instruments);
          break;
        }
        // Hidden text without a position is dropped, while hidden text with one is kept as a
        // hidden record.
        if (text.empty() || (hidden && !placed)) break;
        const Point p = point(-H / 4);
        CTextCursor cursor(&m_score, kEditRow, -1);
        offset = cursor.Insert(Rect{p.x, p.y - 1, p.x + 1, p.y}, text.c_str());
        // Its style: the one made for its font, else the default.
        const uint32_t fontTag = m_reader.FindTagInChunk(o, kNiffTagFont);
        const int font = fontTag ? m_reader.TagS16(fontTag, 0) : -1;
        if (offset >= 0)
          CTextCursor(&m_score, kEditRow, offset)
              .SetStyleIndex(font >= 0 && size_t(font) < m_fontStyles.size() ? m_fontStyles[size_t(font)] : 0);
        break;
      }
      case kNiffTempo: {
        const bool wide = m_reader.LongLayout();
        const int textAt = m_reader.StringOffset(o, 0);
        // The numbers follow the text's offset, which takes four bytes in the long layout and two
        // otherwise, so all three move by two.
        const int num = m_reader.DataU16(o, wide ? 4 : 2), den = m_reader.DataU16(o, wide ? 6 : 4);
        int beats = m_reader.DataU16(o, wide ? 8 : 6);
        const Point p = point(-H / 4);
        if (textAt < 0) {
          if (num == 0 || den == 0 || beats == 0) break;
          if (beats < kTempoBeatsLow || beats > kTempoBeatsHigh) beats = 0;
          int value = 0;
          // Only an eighth, quarter, half or dotted quarter can carry a metronome mark; any other
          // fraction places nothing.
          if (num == 1)
            value = den == 8 ? 5 : den == 4 ? 4 : den == 2 ? 3 : 0;
          else if (num == 3 && den == 8)
            value = kDottedQuarter;
          if (value == 0 || beats == 0) break;
          // The first tempo of the score is the score's own.
          const int quarters = value == kDottedQuarter ? beats * 3 / 2
                               : value == 5            ? beats / 2
                               : value == 3            ? beats * 2
                                                       : beats;
          // The score's own tempo counts in quarters: a dotted quarter at 80 becomes 120, an
          // eighth at 120 becomes 60 and a half at 60 becomes 120. It writes no symbol, and later
          // tempi become marks on their staff.
          if (m_pHeader->m_nTempoNote == 0 || !m_bTempoSet) {
            m_pHeader->m_nTempo = int16_t(quarters);
            m_pHeader->m_nTempoNote = int16_t(value == kDottedQuarter ? 4 : value);
            m_bTempoSet = true;
            break;
          }
          // Later tempi are marks of the staff: laid out at the point, standing on it.
          CTemkCursor mark(&m_score, kEditRow, -1);
          offset = mark.Insert(Rect{p.x, p.y - 1, p.x + 1, p.y}, value, beats);
          if (offset < 0) break;
          LayoutTempoMark(m_score, kEditRow, offset, p.x - m_nStaffLeft, true);
          if (SymbolRecord* r = RecordAt(h, offset)) {
            // The height from the layout is kept, while the box is moved so that its bottom rests
            // on the point.
            const int height = r->m_rcBounds.bottom - r->m_rcBounds.top;
            r->m_rcBounds.bottom = int16_t(p.y - m_nStaffTop);
            r->m_rcBounds.top = int16_t(p.y - m_nStaffTop - height);
          }
          break;
        }
        const std::string text = Trim(m_reader.GetString(textAt));
        static constexpr const char* kWords[] = {"Lento",   "Largo",      "Adagio", "Andante",
                                                 "Allegro", "Allegretto", "Presto", "Prestissimo"};
        bool word = false;
        for (int i = 0; i < 8 && !word; ++i) {
          // The whole text must match apart from case and outer blanks, so "Allegro" does not
          // catch "Allegretto". The position in the list plus one is the word's number: "Andante"
          // is 4.
          if (!EqualNoCase(text, kWords[i])) continue;
          word = true;
          offset = InsertTempoWord(h, p, i + 1);
          if (offset < 0) break;
          // Standing on the point, beginning at its x.
          LayoutTempoWord(m_score, kEditRow, offset);
          if (SymbolRecord* r = RecordAt(h, offset)) {
            SetRecordPoint(r, p.x - m_nStaffLeft, p.y - (r->m_rcBounds.bottom - r->m_rcBounds.top) - m_nStaffTop, 0, 0,
                           0);
            LayoutTempoWord(m_score, kEditRow, offset);
          }
        }
        if (word) break;
        // Gradual changes of tempo: a line a staff height long.
        const int S = m_nStaffBottom - m_nStaffTop;
        // A text that is neither a tempo word nor one of these changes places nothing.
        if (EqualNoCase(text, "Rit.") || EqualNoCase(text, "Ritenuto"))
          offset = InsertLine("ritt", 16, p.x, p.y - S / 2, p.x + S, p.y);
        else if (EqualNoCase(text, "Accel.") || EqualNoCase(text, "Accelerando"))
          offset = InsertLine("acct", 4, p.x, p.y - S / 2, p.x + S, p.y);
        else if (EqualNoCase(text, "Decel."))
          offset = InsertLine("acct", 8, p.x, p.y - S / 2, p.x + S, p.y);
        break;
      }
      case kNiffOttava: {
        const uint32_t w = m_reader.FindTagInChunk(o, kNiffTagWidth);
        if (!placed || !w || m_reader.DataU8(o, 0) == 0) break;
        const int x0 = PageX(at.x + px), x1 = PageX(at.x + px + m_reader.TagS16(w, 0));
        // The line's box is half a staff height tall, with its lower edge on the placement.
        const int y0 = PageY(at.y + py - H / 2), y1 = PageY(at.y + py);
        offset = InsertLine("all8", m_reader.DataU8(o, 1) == 1 ? 4096 : 8192, std::min(x0, x1), std::min(y0, y1),
                            std::max(x0, x1), std::max(y0, y1));
        break;
      }
      case kNiffRest:
        // A rest of shape 14 is a breath mark.
        if (m_reader.DataU8(o, 0) == 14 && placed) {
          const Point q = point(0);
          offset = PlacePaletteSymbol(kToolBreath, q.x, q.y, true);
        }
        break;
      case kNiffArticulation: {
        const int code = m_reader.DataU16(o, 0);
        // Bowings are placed here when they are anchored to a time slice. ApplyArticulation
        // handles the codes that are stored in the stem instead.
        if ((code != 5 && code != 6) || !placed ||
            !m_reader.TagNames(m_reader.FindTagInChunk(o, kNiffTagAnchor), "tmsl"))
          break;
        const Point q = point(0);
        offset = PlacePaletteSymbol(code == 5 ? kToolDownBow : kToolUpBow, q.x, q.y, true);
        break;
      }
      case kNiffFingering: {
        const int n = m_reader.DataU8(o, 0);
        if (n < 1 || n > 10 || !placed || !m_reader.TagNames(m_reader.FindTagInChunk(o, kNiffTagAnchor), "tmsl")) break;
        const Point q = point(0);
        offset = PlacePaletteSymbol(kToolFingering + n, q.x, q.y, false);
        break;
      }
      case kNiffPedalPiano: {
        const int kind = m_reader.DataU8(o, 0);
        const Point q = point(-H / 2);
        // Kinds 1 and 2 are single signs. The rest are parts of a pedal line, whose points are
        // gathered under the line's id until ResolvePedals writes it.
        if (kind == 1 || kind == 2) {
          offset = PlacePaletteSymbol(kind == 1 ? kToolPedalDown : kToolPedalUp, q.x, q.y, false);
          break;
        }
        const int code = kind == 4 || kind == 5 || kind == 8 ? 16 : kind == 6 || kind == 7 ? 32 : 0;
        const uint32_t id = m_reader.FindTagInChunk(o, kNiffTagId);
        if (code == 0 || !id) break;
        PedalLine& line = m_pedals[m_reader.TagS16(id, 0)];
        // The start chunk replaces whatever an earlier line left under the same id. Without a
        // height tag, the line is half a staff high.
        if (m_reader.FindTagInChunk(o, kNiffTagMultiStart)) {
          const uint32_t ht = m_reader.FindTagInChunk(o, kNiffTagHeight);
          line = PedalLine{};
          line.code = code;
          line.height = ht ? m_scale.ScaleY(Scaled(m_reader.TagS16(ht, 0))) : (m_nStaffBottom - m_nStaffTop) / 2;
          line.hidden = hidden;
        }
        // A continuation whose line has no code adds no point, so a line without its start is not
        // drawn.
        if (line.code != 0) line.points.push_back({q.x, q.y});
        break;
      }
      case kNiffGuitarGrid: {
        const int frets = m_reader.DataU8(o, 0), strings = std::min(m_reader.DataU8(o, 1), kChordMaxStrings);
        const std::string text = m_reader.GetString(m_reader.StringOffset(o, 2));
        const Point q = point(-H / 4);
        offset = InsertGuitarChord(q.x, q.y);
        if (offset < 0) break;
        if (SymbolRecord* r = RecordAt(h, offset)) {
          uint8_t* b = r->Bytes();
          SetRecU8(b, 39, 0);
          // Strings go into the high half of the byte and frets into the low half: 4 frets and 6
          // strings give 4 + 96 = 100.
          SetRecU8(b, 38, uint8_t((frets + 16 * strings) & 0xFF));
          // One character a string: '0' leaves it, '9' a marker above the nut, else the fret.
          for (int i = 0; i < strings && i < int(text.size()); ++i) {
            const char c = text[size_t(i)];
            if (c == '0') continue;
            // A fret is stored as 16 plus its number, so '3' becomes 19, while the marker above
            // the nut is the bare 16.
            SetRecU16(b, 40 + 2 * i, uint16_t(c == '9' ? 16 : 16 + (c - '0')));
          }
        }
        FinishGuitarChord(offset, q.x, q.y);
        lastGrid = offset;
        break;
      }
      case kNiffChordSymbol: {
        const NiffChordName name = ParseChordName(m_reader.GetString(m_reader.StringOffset(o, 0)));
        const uint32_t anchor = m_reader.FindTagInChunk(o, kNiffTagAnchor);
        // A symbol anchored to a grid names the last grid read on this staff. One anchored to a
        // time slice gets a chord record of its own, named before it is laid out so that its size
        // takes in the name.
        if (m_reader.TagNames(anchor, "gtgr")) {
          if (lastGrid >= 0) SetChordName(lastGrid, name);
        } else if (m_reader.TagNames(anchor, "tmsl")) {
          const Point q = point(-H / 4);
          offset = InsertGuitarChord(q.x, q.y);
          if (offset < 0) break;
          SetChordName(offset, name);
          FinishGuitarChord(offset, q.x, q.y);
        }
        break;
      }
      default:
        break;
    }
    if (offset > 0 && hidden) SetHidden(RecordAt(h, offset), true);
  }
  // Must follow the whole walk, as a pedal line's points are spread over several chunks.
  ResolvePedals();
}

int CNiffImport::PlacePaletteSymbol(int command, int x, int y, bool centred) {
  const CPaletteSymbolTable table(g_MarkSymbols);
  // The palette table supplies the glyph, the record tag and the subtype for a tool number. An
  // unknown number gives -1 and nothing is inserted.
  const int row = table.FindCommand(command);
  if (row < 0) return -1;
  const PaletteSymbol& symbol = table.GetEntry(row);
  // The mark's box: its glyph on this staff.
  CStaffGeometry geometry;
  m_score.GetStaffGeometry(kEditRow, &geometry);
  CSymbolExtents metrics;
  metrics.Attach(&geometry);
  const int w = std::max(1, metrics.GetWidth(symbol.symbol, 0)), ht = std::max(1, metrics.GetHeight(symbol.symbol, 0));
  // The cursor is given the middle of the glyph. If the mark is not centred, its lower left corner
  // stands on the point, so the middle lies half a width to the right and half a height up.
  const Point at = centred ? Point{x, y} : Point{x + w / 2, y - ht / 2};
  CTaggedCursor cursor(symbol.tag, &m_score, kEditRow, -1);
  const int offset = cursor.Insert(Rect{at.x, at.y, at.x, at.y}, symbol.subtype);
  SymbolRecord* r = offset >= 0 ? RecordAt(m_pHeader, offset) : nullptr;
  if (!r) return -1;
  // Centred: half the glyph's height left of the point as well as above it.
  const int left = centred ? x - ht / 2 - m_nStaffLeft : x - m_nStaffLeft;
  const int top = centred ? y - ht / 2 - m_nStaffTop : y - ht - m_nStaffTop;
  // The box is written directly from the glyph's size, replacing what the insertion set. The
  // anchor is half the width, the middle of the glyph.
  r->m_rcBounds = Rect16(int16_t(left), int16_t(top), int16_t(left + w), int16_t(top + ht));
  r->m_nAnchorOffset = int16_t(w / 2);
  return offset;
}

int CNiffImport::InsertGuitarChord(int x, int y) {
  CGuchCursor chord(&m_score, kEditRow, -1, kChordDefaultFlags, kChordDefaultScale);
  return chord.InsertRecord(Rect{x, y, x, y}, kTagGuitarChord, kGuitarChordBytes);
}

void CNiffImport::SetChordName(int offset, const NiffChordName& name) {
  CGuchCursor(&m_score, kEditRow, offset)
      .SetLabel(name.root, name.bass, name.quality.c_str(), name.extension.c_str(), name.alteration.c_str());
}

void CNiffImport::FinishGuitarChord(int offset, int x, int y) {
  LayoutGuitarChord(m_score, kEditRow, offset, x - m_nStaffLeft, true, true);
  // Laid out, the chord keeps its height and stands with its bottom on the point.
  if (SymbolRecord* r = RecordAt(m_pHeader, offset); r && r->m_dwTag == kTagGuitarChord) {
    const int height = r->m_rcBounds.bottom - r->m_rcBounds.top;
    r->m_rcBounds.bottom = int16_t(y - m_nStaffTop);
    r->m_rcBounds.top = int16_t(y - m_nStaffTop - height);
  }
}

// The array reference takes exactly four characters and their closing zero, so a tag of another
// length does not compile.
int CNiffImport::InsertLine(const char (&tag)[5], int style, int left, int top, int right, int bottom) {
  CLineGroup line(&m_score, kEditRow);
  const Rect r{left, top, right, bottom};
  return line.Create(MakeTag(tag), style, -1, &r);
}

void CNiffImport::ResolvePedals() {
  for (auto& [id, line] : m_pedals) {
    // A line needs a start and an end point; with fewer it is dropped.
    if (line.points.size() < 2) continue;
    const auto [x0, y0] = line.points.front();
    // The line is level: the last point gives the end's x, while its y is ignored in favour of the
    // first point's.
    const int x1 = line.points.back().first;
    CPedalGroup pedal(&m_score, kEditRow);
    const int offset = pedal.Create(Rect{x0, y0 - line.height, x1, y0}, line.code);
    if (offset < 0) continue;
    // The points between the ends become marks on the line, but only in the style that shows them.
    if (line.code == kPedalStyleWithMarks)
      for (size_t i = 1; i + 1 < line.points.size(); ++i)
        pedal.InsertMark(Point{line.points[i].first, line.points[i].second}, line.code);
    if (line.hidden) SetHidden(RecordAt(m_pHeader, offset), true);
  }
  m_pedals.clear();
}

void CNiffImport::ApplyArticulation(uint32_t chunk, SymbolRecord* s) {
  if (!s || s->m_dwTag != kTagStem) return;
  const int code = m_reader.DataU16(chunk, 0);
  const uint32_t d = m_reader.FindTagInChunk(chunk, kNiffTagDirection);
  const int said = d ? m_reader.TagU8(d, 1) : 0;
  const bool down = (RecU8(s, kStemFlagsOffset) & kStemDown) != 0;
  // A side given by the file wins. Otherwise a fermata goes above, and the other marks go to the
  // side away from the stem, so above when the stem points down.
  const bool above = said == 1 || said == 2 ? said == 1 : (code == 8 || down);
  const uint8_t mark = above ? kMarkAbove : kMarkBelow;
  // Codes 1 to 4 share one byte, two bits each. Code 3 above the chord is 2 shifted by 4, or 0x20,
  // and below it 0x30, so different marks can stand on one stem.
  if (code >= 1 && code <= 4)
    SetRecU8(s, kStemArticulationOffset, uint8_t(RecU8(s, kStemArticulationOffset) | mark << (2 * (code - 1))));
  else if (code == 8)
    SetRecU8(s, kStemFermataOffset, uint8_t(RecU8(s, kStemFermataOffset) | mark));
  else
    return;
  // The marks play by the percentages in force when they are written.
  IScoreMidi& midi = ScoreMidi();
  SetRecU8(s, kStemStaccatoPercentOffset, midi.GetStaccatoShortenPercent());
  SetRecU8(s, kStemTenutoPercentOffset, midi.GetTenutoLengthenPercent());
  SetRecU8(s, kStemFermataPercentOffset, midi.GetFermataTempoPercent());
  SetRecU8(s, kStemAccentPercentOffset, midi.GetAccentVelocityPercent());
}

void CNiffImport::AddTupletStart(uint32_t ratioTag, int notes, int id, bool hidden) {
  // The ratio: the low bytes of the first and third values of the tag (3 in the time of 2).
  TupletState state{NextGroupId(m_pHeader),
                    std::max(1, notes),
                    0,
                    uint8_t(m_reader.TagU8(ratioTag, 1)),
                    uint8_t(m_reader.TagU8(ratioTag, 5)),
                    hidden};
  // A new start under an id in use replaces the old tuplet. The id then waits on the stack until
  // the stem's first note has made a record to write to.
  m_tuplets[id] = state;
  m_tupletStack.push_back(id);
}

void CNiffImport::ContinueTuplet(int id) {
  auto it = m_tuplets.find(id);
  if (it == m_tuplets.end()) return;
  // The start chunk counts as note 0. With three notes, the next two chunks write numbers 1 and 2,
  // and a further one finds 2 + 1 >= 3 and closes the tuplet without writing. An unknown id is
  // ignored.
  if (it->second.seen + 1 >= it->second.notes) {
    m_tuplets.erase(it);
    return;
  }
  ++it->second.seen;
  m_tupletStack.push_back(id);
}

void CNiffImport::WriteStemTuplets(int stem) {
  ScoreHeader* h = m_pHeader;
  // The stack is emptied from its top, so the tuplet entered last is written first. An id whose
  // tuplet has ended in the meantime is passed over.
  while (!m_tupletStack.empty()) {
    const int id = m_tupletStack.back();
    m_tupletStack.pop_back();
    auto it = m_tuplets.find(id);
    if (it == m_tuplets.end()) continue;
    const TupletState& t = it->second;
    StoreCursor* c = GetStoreCursor(h, kEditRow);
    if (!c || !c->m_pStaff) return;
    // The first stem gets the head record and the others a continuation record. The two kinds hold
    // the ratio at different offsets, so each is written through its own constants.
    const bool head = t.seen == 0;
    const int record =
        InsertStemGroupRecord(h, kEditRow, c->m_pStaff, stem, head ? 13 : 14, t.group, t.notes, t.seen, 0);
    if (record < 0) continue;
    // The cursor is fetched again after the insertion, before its staff block is used to reach the
    // new record.
    c = GetStoreCursor(h, kEditRow);
    uint8_t* r = c->m_pStaff->RecordArea() + record;
    SetRecU8(r, head ? kTupletCountOffset : kTupletContCountOffset, t.ratio);
    SetRecU8(r, head ? kTupletInTimeOfOffset : kTupletContInTimeOfOffset, t.inTimeOf);
    if (t.hidden) reinterpret_cast<SymbolRecord*>(r)->m_bFlags |= kRecordHidden;
    // A tuplet of one note ends with it.
    if (id == -1) m_tuplets.erase(it);
  }
}

void CNiffImport::ApplyLyric(uint32_t chunk, int column) {
  const bool wide = m_reader.LongLayout();
  const std::string text = m_reader.GetString(m_reader.StringOffset(chunk, 0));
  const int verse = m_reader.DataU8(chunk, wide ? 4 : 2);
  std::string syllable = text;
  bool hyphen = false;
  if (const uint32_t idTag = m_reader.FindTagInChunk(chunk, kNiffTagId)) {
    // A lyric with an id holds its word whole; its syllables ("\-" between them) go to the
    // chords one by one.
    const int id = m_reader.TagS16(idTag, 0);
    // A chunk with text stores the whole word under its id, and later chunks with an empty text
    // draw on what is left of it. An id with nothing left places no syllable.
    if (!text.empty()) m_lyricRest[id] = text;
    auto it = m_lyricRest.find(id);
    if (it == m_lyricRest.end()) return;
    // The mark is two characters long, hence the cut of two. The word "Al\-le\-lu" gives "Al" and
    // "le" with a hyphen, then "lu" without one, after which the entry is removed.
    const size_t cut = it->second.find("\\-");
    if (cut == std::string::npos) {
      syllable = it->second;
      m_lyricRest.erase(it);
    } else {
      syllable = it->second.substr(0, cut);
      it->second.erase(0, cut + 2);
      hyphen = true;
    }
  }
  if (syllable.empty() || column < 0) return;
  const uint32_t line = m_reader.FindTagInChunk(chunk, kNiffTagLyricLine);
  // The base code is 29 when the second byte of the line tag is 1 and 13 otherwise; a syllable
  // with a hyphen after it uses the next higher code.
  const uint8_t format = uint8_t((line && m_reader.TagU8(line, 1) == 1 ? 29 : 13) + (hyphen ? 1 : 0));
  // The column's lyric holds all its verses in one text. It is read, changed in one verse and
  // written back whole, so verses already there are kept.
  CVrteCursor cursor(&m_score, kEditRow, column);
  CLyricText lyric(cursor.GetLyric(), ScoreVerseFormat(m_score.GetScore()));
  // A verse number past the last verse adds the syllable as a further verse.
  const bool stored = verse < kMaxVerses ? lyric.SetVerse(verse, syllable.c_str(), format) != 0
                                         : lyric.AddVerse(syllable.c_str(), format) >= 0;
  if (!stored) return;
  cursor.SetLyric(lyric.GetText().c_str());
  cursor.SetLyricStyleIndex(1);
}

void CNiffImport::ResolveTies() {
  for (const TieStart& t : m_tieStarts) {
    // Each tie may lie on another page, so its staff is entered first. The note is then found
    // again at the stored point, and the tie is passed over if no note is there.
    if (!EnterStaff(t.page, t.system, t.staff)) continue;
    CNoteLocator first;
    if (!first.InitAtPoint(&m_score, kEditRow, t.x, t.y)) continue;
    // No second note: the tie goes to the next note of the pitch, in this system or the next.
    CNoteLocator second;
    TieIds ids;
    if (!InsertTie(m_score, first, second, t.direction, &ids, t.direction == 0)) continue;
    if (t.hidden && ids.begin >= 0) SetHidden(RecordAt(m_pHeader, ids.begin), true);
  }
  m_tieStarts.clear();
}

// ---- slurs ----

void CNiffImport::ApplySlurEnd(uint32_t chunk, int stem, const Position* stemAt) {
  ScoreHeader* h = m_pHeader;
  const uint32_t idTag = m_reader.FindTagInChunk(chunk, kNiffTagId);
  const SymbolRecord* s = RecordAt(h, stem);
  if (!idTag || !s || s->m_dwTag != kTagStem) return;
  const bool up = (RecU8(s, kStemFlagsOffset) & kStemUp) != 0;
  const uint32_t d = m_reader.FindTagInChunk(chunk, kNiffTagTieDirection);
  // Without a direction of its own a slur bends away from the stems.
  const int direction = d ? (m_reader.TagU8(d, 0) == 1 ? -1 : 1) : (up ? 1 : -1);
  // The point the file's offsets count from (staff-relative): the stem's own position, else
  // the end of the stem over the heads.
  Point anchor;
  // The anchor must be the point the file measured from. A stem x already is the stem's line,
  // while the computed one adds a head's width for an upward stem, which stands at the head's
  // right side.
  if (stemAt) {
    anchor = {PageX(stemAt->x) - m_nStaffLeft, PageY(stemAt->y) - m_nStaffTop};
  } else {
    CStaffGeometry geometry;
    m_score.GetStaffGeometry(kEditRow, &geometry);
    const int value = RecU8(s, kStemValueOffset) & 0x0F;
    anchor = {s->m_rcBounds.left + s->m_nAnchorOffset + (up ? GetNoteHeadWidth(geometry, value, false) : 0),
              up ? s->m_rcBounds.top : s->m_rcBounds.bottom};
  }
  // The tag holds two signed 16-bit distances, x and then y. They are scaled like positions, but
  // no staff edge is added, since they count from the given point.
  auto offsetBy = [&](int tagId, Point from, Point* out) {
    const uint32_t t = m_reader.FindTagInChunk(chunk, tagId);
    if (!t) return false;
    *out = {from.x + m_scale.ScaleX(Scaled(m_reader.TagS16(t, 0))),
            from.y + m_scale.ScaleY(Scaled(m_reader.TagS16(t, 2)))};
    return true;
  };
  SlurEnds::End half;
  // The middle of the stem's box in page coordinates identifies the column: ResolveSlurs looks for
  // the column rectangle that holds it.
  half.column = {(s->m_rcBounds.left + s->m_rcBounds.right) / 2 + m_nStaffLeft,
                 (s->m_rcBounds.top + s->m_rcBounds.bottom) / 2 + m_nStaffTop};
  half.hasColumn = true;
  half.hasPoint = offsetBy(kNiffTagPlacement, anchor, &half.point);
  const bool start = m_reader.FindTagInChunk(chunk, kNiffTagMultiStart) != 0;
  // A control point is measured from the end's own point, so without that point it cannot be
  // placed.
  half.hasControl =
      half.hasPoint && offsetBy(start ? kNiffTagSlurStartControl : kNiffTagSlurEndControl, half.point, &half.control);
  // Either half may come first; the entry keeps the other half as it is.
  SlurEnds& slur = m_slurs[m_reader.TagS16(idTag, 0)];
  // The start decides the bend and whether the slur is hidden; the end chunk adds only its own
  // position.
  if (start) {
    slur.start = half;
    slur.direction = direction;
    slur.hidden = Hidden(m_reader, chunk);
  } else {
    slur.end = half;
  }
}

void CNiffImport::ResolveSlurs() {
  ScoreHeader* h = m_pHeader;
  for (const auto& entry : m_slurs) {
    const SlurEnds& slur = entry.second;
    // The list is emptied after each staff, so a slur needs both of its ends on the same staff of
    // the same system.
    if (!slur.start.hasColumn || !slur.end.hasColumn) continue;
    // A slur spans the chord columns between the ones at its ends: those are selected while
    // it is made.
    auto holds = [&](const Rect16& c, Point p) {
      return p.x >= c.left + m_nStaffLeft && p.x <= c.right + m_nStaffLeft && p.y >= c.top + m_nStaffTop &&
             p.y <= c.bottom + m_nStaffTop;
    };
    SelectColumns(h, [&](const Rect16& c) { return holds(c, slur.start.column) || holds(c, slur.end.column); });
    const int result =
        InsertMarking(m_score, RectOfPoints(slur.start.column, slur.end.column), SK_SLUR, 0, true, false, false);
    SelectColumns(h, nullptr);
    if (result < 0) continue;
    // A result of 0x01200040 means a begin record at 0x40 and an end record at 0x120.
    const int begin = result & 0xFFFF, end = int(uint32_t(result) >> 16);
    SymbolRecord* b = RecordAt(h, begin);
    if (!b) continue;
    b->m_nAnchorOffset = 0;
    SetHidden(b, slur.hidden);
    SetHidden(RecordAt(h, end), slur.hidden);
    // The box the insertion gave the begin record is saved before ShapeSlur is called. It is made
    // one unit taller at the top and at the bottom.
    Rect chords;
    b->m_rcBounds.ToRect(&chords);
    chords.top -= 1;
    chords.bottom += 1;
    const Rect ends{slur.start.point.x, slur.start.point.y, slur.end.point.x, slur.end.point.y};
    const Rect controls{slur.start.control.x, slur.start.control.y, slur.end.control.x, slur.end.control.y};
    // Points and controls are handed over only if both ends have them, as half a curve from the
    // file cannot be combined with a computed half. If the shape fails, the marking is deleted
    // again so that no unshaped slur stays.
    const bool bothEnds = slur.start.hasPoint && slur.end.hasPoint,
               bothControls = slur.start.hasControl && slur.end.hasControl;
    if (ShapeSlur(m_score, kEditRow, begin, end, chords, slur.direction, bothEnds ? &ends : nullptr,
                  bothControls ? &controls : nullptr) < 0)
      DeleteMarking(h, Rect16(-1, -1, -1, int16_t(begin)), SK_SLUR, 0);
  }
  m_slurs.clear();
}

// ---- ornaments and trills ----

void CNiffImport::ApplyOrnament(uint32_t chunk, uint32_t next, int column, int stem) {
  ScoreHeader* h = m_pHeader;
  SymbolRecord* s = RecordAt(h, stem);
  if (!s || s->m_dwTag != kTagStem) return;
  const int code = m_reader.DataU16(chunk, 0);
  const uint32_t d = m_reader.FindTagInChunk(chunk, kNiffTagDirection);
  const int said = d ? m_reader.TagU8(d, 1) : 0;
  const bool placedBySide = said == 1 || said == 2;
  // An accidental of the ornament follows it, anchored to it.
  uint8_t accidental = 0;
  if (next && m_reader.TypeOf(next) == kNiffAccidental &&
      m_reader.TagNames(m_reader.FindTagInChunk(next, kNiffTagAnchor), "ornm")) {
    // The note's accidental bits serve as neutral codes here; they are translated below into the
    // trill's subtype or the ornament's sign bits.
    switch (m_reader.DataU8(next, 0)) {
      case 2:
        accidental = kAccidentalFlat;
        break;
      case 3:
        accidental = kAccidentalNatural;
        break;
      case 4:
        accidental = kAccidentalSharp;
        break;
      default:
        break;
    }
  }
  const bool hidden = Hidden(m_reader, chunk);
  if (code == 7 || code == 10) {
    const int subtype = accidental == kAccidentalFlat      ? kTrillFlat
                        : accidental == kAccidentalNatural ? kTrillNatural
                        : accidental == kAccidentalSharp   ? kTrillSharp
                                                           : kTrillPlain;
    // The trill sign stands centred over (or under) the laid-out stem, a line space away.
    LayoutChord(m_score, column, 1, kEditRow, 0);
    // The layout may have rearranged the records, so the stem is looked up again before its
    // rectangle is used.
    s = RecordAt(h, stem);
    if (!s || s->m_dwTag != kTagStem) return;
    CStaffGeometry geometry;
    m_score.GetStaffGeometry(kEditRow, &geometry);
    CSymbolExtents extents;
    extents.Attach(&geometry);
    int32_t glyph[kMaxLookupColumns] = {};
    LookupSymbolColumn(subtype, TrillGlyphLookup, glyph);
    const Size size = extents.GetSize(glyph[0]);
    const int x = m_nStaffLeft + (s->m_rcBounds.left + s->m_rcBounds.right - size.cx) / 2;
    const bool above = !placedBySide || said == 1;
    const int spacing = geometry.m_nLogSpacing;
    // The y is the top edge of the sign, so above the stem both the space and the glyph's own
    // height are taken off. Without a given side, the trill goes above.
    const int y =
        above ? m_nStaffTop + s->m_rcBounds.top - spacing - size.cy : m_nStaffTop + s->m_rcBounds.bottom + spacing;
    const uint32_t start = m_reader.FindTagInChunk(chunk, kNiffTagMultiStart),
                   id = m_reader.FindTagInChunk(chunk, kNiffTagId),
                   width = m_reader.FindTagInChunk(chunk, kNiffTagWidth);
    // A chunk without a start but with an id ends an earlier trill, and one with neither covers
    // just its sign. A start with a width is complete at once, while a start with only an id waits
    // for AddTrillEnd.
    if (!start) {
      if (id)
        AddTrillEnd(x, subtype, m_reader.TagS16(id, 0));
      else  // a trill sign spans its chord
        m_trills.push_back({{x, y}, {x + size.cx, y}, true, subtype, -1, hidden});
    } else if (width) {
      m_trills.push_back(
          {{x, y}, {x + m_scale.ScaleX(Scaled(m_reader.TagS16(width, 0))), y}, true, subtype, -1, hidden});
    } else if (id) {
      m_trills.push_back({{x, y}, {}, false, subtype, m_reader.TagS16(id, 0), hidden});
    }
    return;
  }
  // Small ornaments live in bytes of the stem and have no flag of their own to hide them, so
  // hidden ones are left out. Trills are records and were handled above.
  if (hidden) return;
  const int at = code == 1   ? kStemMordentOffset
                 : code == 2 ? kStemInvertedMordentOffset
                 : code == 5 ? kStemTurnOffset
                             : 0;
  if (at == 0) return;
  const bool above = placedBySide ? said == 1 : (RecU8(s, kStemFlagsOffset) & kStemDown) != 0;
  const uint8_t sign = accidental == kAccidentalFlat      ? kOrnamentFlat
                       : accidental == kAccidentalNatural ? kOrnamentNatural
                       : accidental == kAccidentalSharp   ? kOrnamentSharp
                                                          : 0;
  // An ornament above with a flat is stored as 0x80 + 0x04 = 0x84, and the same one below as 0xC4.
  SetRecU8(s, at, uint8_t((above ? kOrnamentAbove : kOrnamentBelow) | sign));
}

void CNiffImport::AddTrillEnd(int x, int subtype, int id) {
  for (const TrillSpan& t : m_trills) {
    if (t.id != id) continue;
    // The start stays in the list (it has no end) and is passed over when they are written.
    TrillSpan span = t;
    // Works on a copy, because adding to the list may move its elements and leave t dangling;
    // returning straight afterwards also ends the loop before it uses the list again. The end's y
    // is one below the start's, so the span has some height.
    span.end = {x, t.start.y + 1};
    span.complete = true;
    span.subtype = (t.subtype & 0xFF00) | (subtype & 0xFF);
    m_trills.push_back(span);
    return;
  }
}

void CNiffImport::ResolveTrills() {
  ScoreHeader* h = m_pHeader;
  const int H = m_nStaffBottom - m_nStaffTop;
  for (const TrillSpan& t : m_trills) {
    // Starts that waited for an end are passed over, whether the end came, as a separate complete
    // entry, or not.
    if (!t.complete) continue;
    const int result = InsertMarking(m_score, RectOfPoints(t.start, t.end), SK_TRILL, t.subtype, true, false, false);
    if (result < 0) continue;
    const int begin = result & 0xFFFF, end = int(uint32_t(result) >> 16);
    LayoutTrill(m_score, kEditRow, begin, end);
    SymbolRecord* b = RecordAt(h, begin);
    SymbolRecord* e = RecordAt(h, end);
    if (!b || !e) continue;
    // Laid out, it is moved to its start point, then clear of the staff: above its top line
    // when it stands in the upper half, else below its bottom line.
    Rect16 r = b->m_rcBounds;
    // The moves are summed in dx and dy, as the stored box is still at its first place and is
    // shifted once at the end.
    int dx = t.start.x - m_nStaffLeft - r.left, dy = t.start.y - m_nStaffTop - r.top;
    r.Offset(dx, dy);
    // Comparing top plus bottom with the height tests on which side of the middle the box lies. In
    // a staff 80 high, a box from -10 to 10 moves up by 30, so its bottom is at -20; one from 70
    // to 90 moves down by 30, so its top is at 100.
    if (r.top + r.bottom <= H && r.bottom > -H / 4) {
      dy += -H / 4 - r.bottom;
    } else if (r.top + r.bottom > H && r.top < H + H / 4) {
      dy += H + H / 4 - r.top;
    }
    b->m_rcBounds.Offset(dx, dy);
    // The end record shares the begin record's box, so both describe the same trill.
    e->m_rcBounds = b->m_rcBounds;
    SetHidden(b, t.hidden);
    SetHidden(e, t.hidden);
  }
  m_trills.clear();
}

// ---- barline positions and staff groups ----

void CNiffImport::CentreBarlines(int systemIndex, std::vector<BarlineItem>* items) const {
  const NiffSystemEntry& system = m_reader.SystemTable()[size_t(systemIndex)];
  // For the barline before each measure after the first: the latest note before it and the
  // earliest start of the measure after it, over all staves.
  std::vector<int> latest(items->size(), 0), earliest(items->size(), std::numeric_limits<int>::max());
  for (int t = system.firstStaff; t < system.firstStaff + system.staffCount; ++t) {
    const uint32_t list = m_reader.StaffTable()[size_t(t)].list;
    int measureX = 0, last = 0, measures = 0;
    Position at;
    for (uint32_t o = m_reader.NextChild(list, 0); o; o = m_reader.NextChild(list, o)) {
      const int type = m_reader.TypeOf(o);
      if (type == kNiffTimeSlice) {
        const bool measureStart = m_reader.DataU8(o, 0) == 1;
        StepTimeSlice(o, &measureX, &at);
        if (!measureStart) continue;
        // The first measure start has no barline to correct. The second one closes barline 0, the
        // third barline 1 and so on; starts beyond the list are ignored.
        if (measures > 0 && size_t(measures - 1) < items->size()) {
          latest[size_t(measures - 1)] = std::max(latest[size_t(measures - 1)], last);
          earliest[size_t(measures - 1)] = std::min(earliest[size_t(measures - 1)], measureX);
        }
        ++measures;
      } else if (type == kNiffStem || type == kNiffRest) {
        // Positions are in the file's units, as are the barline items at this point. A rest counts
        // as much as a chord.
        int px = 0, py = 0;
        m_reader.Placement(o, &px, &py);
        last = at.x + px;
      }
    }
  }
  // The last barline has no measure after it and keeps its place, as does one that no staff gave a
  // following measure. With the latest note at 900 and the next measure starting at 1000, the
  // barline goes to 950.
  for (size_t i = 0; i + 1 < items->size(); ++i)
    if (earliest[i] != std::numeric_limits<int>::max()) (*items)[i].x = (earliest[i] + latest[i]) >> 1;
}

void CNiffImport::ImportStaffGroups(int systemIndex, StaffList* list, StaffList* partList) {
  // A "grup" list right after the system header: each child a kind and the first and last
  // staff of the group. Braces (kind 2) and brackets (kind 3) mark the part's staves.
  const NiffSystemEntry& system = m_reader.SystemTable()[size_t(systemIndex)];
  // The grouping list is looked for only as the second child of the system's list, right behind
  // its header.
  const uint32_t header = m_reader.NextChild(system.list, 0);
  const uint32_t groups = header ? m_reader.NextChild(system.list, header) : 0;
  const int count = std::min<int>(system.staffCount, list->m_nCount);
  auto mark = [&](int kind, int firstStaff, int lastStaff) {
    const int shift = kind == kNiffGroupBrace ? 8 : kind == kNiffGroupBracket ? 4 : -1;
    // A group of another kind, one with its ends reversed or one reaching beyond the system's
    // staves is ignored as a whole.
    if (shift < 0 || firstStaff > lastStaff || lastStaff >= count) return;
    // The file counts staves within the system, while the part's list goes by part staff number,
    // so both ends are translated first.
    const int first = list->m_aEntry[firstStaff].m_nPartStaff, last = list->m_aEntry[lastStaff].m_nPartStaff;
    for (int k = first; k <= last && k < kMaxStaffListEntries; ++k) {
      const uint16_t word = partList->m_aEntry[k].m_wGroups;
      int bits = word >> shift & 0x7;
      // A group met again in another system is merged with the one already there. If staves 0 and
      // 1 hold 0x3 and 0x5 and a group over 0 to 2 follows, staff 1 loses its last bit and staff 2
      // gets 0x5, so one group spans all three.
      if (bits & 0x1) {
        if (k != first) bits &= ~0x2;
        if (k != last) bits &= ~0x4;
      } else {
        bits = 0x1 | (k == first ? 0x2 : 0) | (k == last ? 0x4 : 0);
      }
      partList->m_aEntry[k].m_wGroups = uint16_t((word & ~(0x7 << shift)) | bits << shift);
    }
  };
  // A file with a grouping list is taken at its word: the return keeps the automatic braces below
  // from being added to it.
  if (groups && m_reader.IsList(groups, "grup")) {
    for (uint32_t g = m_reader.NextChild(groups, 0); g; g = m_reader.NextChild(groups, g))
      mark(m_reader.DataU8(g, 0), m_reader.DataU16(g, 1), m_reader.DataU16(g, 3));
    return;
  }
  // A file that groups nothing: the staves of one part that follow each other (a keyboard's
  // grand staff) are braced, as the part's own staves are in a score.
  for (int i = 0; i < count;) {
    // A run needs at least two neighbouring staves of the same part to be braced. Staves that name
    // no part have a negative number and do not form a run.
    const int part = m_reader.StaffTable()[size_t(system.firstStaff + i)].partRef;
    int end = i;
    while (part >= 0 && end + 1 < count && m_reader.StaffTable()[size_t(system.firstStaff + end + 1)].partRef == part)
      ++end;
    if (end > i) mark(kNiffGroupBrace, i, end);
    i = end + 1;
  }
}

}  // namespace vuvoze
