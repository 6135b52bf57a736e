#pragma once
// The fields of the VEZ stream, written once for both directions.
//
// Each function below lists the fields of one item of the stream in stream order, with the
// versions that hold them. It is instantiated with VezIn (reading a file of any accepted
// version into the store's layouts, filling absent fields with their defaults) and with
// VezOut (writing the newest version from the store's layouts), so the writer is the exact
// mirror of the reader for version 299 and every version branch of the format sits here.
//
// Internal to the score files (vez_reader.cpp, vez_writer.cpp); not part of the interface.
//
// Index
//   VezDamaged, VezIn, VezOut                 the two directions and the refusal
//   PageFormatFields, StaffListFields         shared small items
//   StaveTemplateFields, InstrumentFields     the score header's tables
//   ScoreFields                               score-wide fields after the page format
//   PartFields, PageFields, SystemFields      the levels
//   StaffHeaderFields                         the staff block's header words
//   RecordHeaderFields, RecordBody            one symbol record

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "scorefile/buffered_file.h"
#include "scorefile/vez_format.h"
#include "scoremidi/score_midi_api.h"
#include "store/score_blocks.h"
#include "store/symbol_kinds.h"
#include "store/text_styles.h"
#include "store/vez_doc_settings.h"

namespace vuvoze::vez {

// A file (or, when writing, a score in memory) that breaks the store's invariants: a count
// beyond its limit, block words that contradict each other, a string without its end. The
// message is shown with the style given; message 0 means it was shown already.
struct VezDamaged {
  uint32_t m_nMessage = kStrFileCorrupted;
  unsigned m_nStyle = 0;
};

// Reading: values from the stream into the store's layouts.
class VezIn {
 public:
  static constexpr bool kReading = true;
  VezIn(CBufferedFile& file, int version) : m_file(file), v(version) {}

  void Byte(void* base, size_t off) { SetRecU8(base, int(off), m_file.ReadByte()); }
  void Byte(uint8_t& b) { b = m_file.ReadByte(); }
  void Word(void* base, size_t off) { SetRecU16(base, int(off), m_file.ReadBE16()); }
  void Word(int16_t& w) { w = int16_t(m_file.ReadBE16()); }
  void Dword(void* base, size_t off) { SetRecU32(base, int(off), m_file.ReadBE32()); }
  void Raw(void* bytes, size_t n) { m_file.ReadBytes(bytes, n); }
  // A 16-bit count that must lie in [low, high].
  void Count(int16_t& n, int low, int high) {
    const auto value = int16_t(m_file.ReadBE16());
    if (value < low || value > high) throw VezDamaged{};
    n = value;
  }
  // A word whose bit 15 fills a flag byte (0 or 1) and whose other bits fill a word.
  void FlagWord(void* flagBase, size_t flagOff, void* wordBase, size_t wordOff) {
    const uint16_t w = m_file.ReadBE16();
    SetRecU8(flagBase, int(flagOff), uint8_t(w >> 15));
    SetRecU16(wordBase, int(wordOff), uint16_t(w & 0x7FFF));
  }
  // A counted string into a field of n bytes. The file must never hold more than n bytes;
  // a field that names text must end with a zero within its n bytes.
  void Text(char* field, int n, bool terminated) {
    const int length = m_file.ReadBE16();
    if (length > n) throw VezDamaged{};
    std::memset(field, 0, size_t(n));
    m_file.ReadBytes(field, size_t(length));
    if (terminated && !std::memchr(field, 0, size_t(n))) throw VezDamaged{};
  }
  // Fields of older versions, read and dropped.
  void DropBytes(size_t n) { m_file.Skip(n); }
  void DropCountedBlock() { m_file.Skip(m_file.ReadBE16()); }
  // The reading side's own values (only called under kReading).
  uint8_t ReadByteValue() { return m_file.ReadByte(); }

 private:
  CBufferedFile& m_file;

 public:
  const int v;  // the version being read
};

// Writing: values of the store's layouts into the stream, version 299.
class VezOut {
 public:
  static constexpr bool kReading = false;
  explicit VezOut(CBufferedFile& file) : m_file(file) {}

  void Byte(void* base, size_t off) { m_file.WriteByte(RecU8(base, int(off))); }
  void Byte(uint8_t& b) { m_file.WriteByte(b); }
  void Word(void* base, size_t off) { m_file.WriteBE16(RecU16(base, int(off))); }
  void Word(int16_t& w) { m_file.WriteBE16(uint16_t(w)); }
  void Dword(void* base, size_t off) { m_file.WriteBE32(RecU32(base, int(off))); }
  void Raw(void* bytes, size_t n) { m_file.Write(bytes, n); }
  // A score whose counts pass their limits is not written: the reader would refuse it.
  void Count(int16_t& n, int low, int high) {
    if (n < low || n > high) throw VezDamaged{};
    m_file.WriteBE16(uint16_t(n));
  }
  void FlagWord(void* flagBase, size_t flagOff, void* wordBase, size_t wordOff) {
    const uint16_t flag = RecU8(flagBase, int(flagOff)) ? 0x8000 : 0;
    m_file.WriteBE16(uint16_t(flag | (RecU16(wordBase, int(wordOff)) & 0x7FFF)));
  }
  void Text(char* field, int n, bool terminated) {
    const size_t length = strnlen(field, size_t(n));
    if (terminated && length == size_t(n)) throw VezDamaged{};
    m_file.WriteBE16(uint16_t(length));
    m_file.Write(field, length);
  }
  // Never reached when writing: the newest version holds no dropped fields.
  void DropBytes(size_t) {}
  void DropCountedBlock() {}

 private:
  CBufferedFile& m_file;

 public:
  static constexpr int v = kVezVersion;
};

// Fills a field that the version being read does not hold (nothing when writing).
template <class IO>
void Default8(void* rec, int off, int value) {
  if constexpr (IO::kReading) SetRecU8(rec, off, uint8_t(value));
}
template <class IO>
void Default16(void* rec, int off, int value) {
  if constexpr (IO::kReading) SetRecU16(rec, off, uint16_t(value));
}

// The VEZDocument settings that stand in for fields of older versions.
inline uint8_t Setting8(size_t off) { return GetVezDocSettings()[off]; }
inline uint16_t Setting16(size_t off) { return RecU16(GetVezDocSettings(), int(off)); }

inline bool TagHasRect(uint32_t tag) {
  const char last = char(tag >> 24);
  return last != '~' && last != '^';
}
inline int RecordHeaderBytes(uint32_t tag) { return TagHasRect(tag) ? kRecordHeaderBytes : 8; }
// The four characters of a tag, for messages.
inline std::string TagText(uint32_t tag) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char(tag >> (8 * i));
  return s;
}

// ---- text styles ---------------------------------------------------------------------------

// One text style as the file holds it (kTextStyleBytes, little-endian inside): the name (64
// bytes, zero-terminated), the font, the colour and one further word.
inline TextStyle DecodeTextStyle(const uint8_t* bytes) {
  TextStyle style;
  if (!ReadTextStyleRecord(bytes, &style)) throw VezDamaged{};
  return style;
}
inline void EncodeTextStyle(const TextStyle& style, uint8_t* bytes) {
  if (!WriteTextStyleRecord(style, bytes)) throw VezDamaged{};
}
static_assert(kTextStyleRecordBytes == kTextStyleBytes);

// ---- shared small items -------------------------------------------------------------------

// Words 1-11 of a PageFormat; word 0 is not in the file and reads as 1.
template <class IO>
void PageFormatFields(IO& io, PageFormat& pf) {
  for (size_t i = 1; i < sizeof(PageFormat) / sizeof(int16_t); ++i) io.Word(&pf, i * sizeof(int16_t));
  if constexpr (IO::kReading) pf.m_nDefined = 1;
}

// A StaffList: words 1 and 2 (word 0 reads as 1), the count, the entries.
template <class IO>
void StaffListFields(IO& io, StaffList& list) {
  io.Word(list.m_nLeftIndent);
  io.Word(list.m_nRightIndent);
  io.Count(list.m_nCount, 0, kMaxStaffListEntries);
  if constexpr (IO::kReading) list.m_nSystemsPerPage = 1;
  for (int i = 0; i < list.m_nCount; ++i) {
    auto* e = reinterpret_cast<uint8_t*>(&list.m_aEntry[i]);
    for (size_t b = offsetof(StaffListEntry, m_nPartStaff); b < offsetof(StaffListEntry, m_nSpacing); ++b)
      io.Byte(e, b);
    if (io.v < 273) io.DropBytes(4);  // 264-272: four bytes of an older layout
    io.Word(e, offsetof(StaffListEntry, m_nSpacing));
    io.FlagWord(e, offsetof(StaffListEntry, m_bKind), e, offsetof(StaffListEntry, m_wGroups));
  }
}

// ---- the score header's tables ------------------------------------------------------------

// The stave templates: the count and the first two words of each; the third is not in the file.
template <class IO>
void StaveTemplateFields(IO& io, StaveTemplateTable& t) {
  io.Count(t.m_nCount, 0, kMaxStaveTemplates);
  for (int i = 0; i < t.m_nCount; ++i) {
    io.Word(t.m_aTemplate[i].m_nLines);
    io.Word(t.m_aTemplate[i].m_nHeight);
  }
}

template <class IO>
void InstrumentFields(IO& io, InstrumentTable& t) {
  auto* tb = reinterpret_cast<uint8_t*>(&t);
  int16_t count = t.m_nCount;
  io.Count(count, 0, kMaxInstruments);
  t.m_nCount = count;
  io.Word(tb, offsetof(InstrumentTable, m_nNameSet));
  for (int i = 0; i < count; ++i) {
    auto* e = reinterpret_cast<uint8_t*>(&t.m_aEntry[i]);
    io.FlagWord(e, offsetof(InstrumentEntry, m_bDrum), e, offsetof(InstrumentEntry, m_nNumber));
    io.Text(reinterpret_cast<char*>(e + offsetof(InstrumentEntry, m_szName)), sizeof(InstrumentEntry::m_szName), true);
    io.Text(reinterpret_cast<char*>(e + offsetof(InstrumentEntry, m_szShortName)),
            sizeof(InstrumentEntry::m_szShortName), true);
    io.Word(e, offsetof(InstrumentEntry, m_nProgram));
    if (io.v < 276) io.DropBytes(4);  // 264-275: two older values
    io.Word(e, offsetof(InstrumentEntry, m_nTransposition));
    io.Dword(e, offsetof(InstrumentEntry, m_dwColor));
  }
}

// ---- score-wide fields (after the page format and, before 276, a dropped staff list) ------

// Everything but the tempo-curve block, which the two directions keep differently
// (ReadTempoCurve / WriteTempoCurve); `tempoCurve` is called at its place.
template <class IO, class TempoCurve>
void ScoreFields(IO& io, ScoreHeader& h, TempoCurve tempoCurve) {
  io.Count(h.m_nPartCount, 1, kMaxParts);
  io.Text(h.m_szTitle, sizeof h.m_szTitle, true);
  io.Text(h.m_szComposer, sizeof h.m_szComposer, true);
  if (io.v >= 286) io.Word(h.m_nMeasureOffset);
  io.Word(h.m_nTempo);
  if (io.v >= 265)
    io.Word(h.m_nTempoNote);
  else if constexpr (IO::kReading)
    h.m_nTempoNote = kTempoNoteDefault;
  if (io.v >= 271) tempoCurve();  // 264-265: no tempo curve
  ScorePlayback& p = h.m_Playback;
  if (io.v >= 276) {  // 264-275: no playback tables
    io.Byte(p.m_nSearchPort);
    io.Byte(p.m_nSearchChannel);
    io.Word(p.m_nSearchStep);
    io.Byte(p.m_nSoloPort);
    io.Byte(p.m_nSoloChannel);
    io.Raw(p.m_aLockCount, sizeof p.m_aLockCount);
  }
  if (io.v >= 287) {
    io.Raw(p.m_aPortVolume, sizeof p.m_aPortVolume);
    io.Byte(p.m_nGeneralTranspose);
  } else if constexpr (IO::kReading) {
    std::memset(p.m_aPortVolume, kMasterLevelDefault, sizeof p.m_aPortVolume);
  }
}

// ---- the levels ---------------------------------------------------------------------------

// The staves of a score-part: its list, each staff's instrument and names, the voice settings.
template <class IO>
void PartStavesFields(IO& io, PartStaves& ps) {
  StaffListFields(io, ps.m_List);
  for (int i = 0; i < ps.m_List.m_nCount; ++i) {
    auto* s = reinterpret_cast<uint8_t*>(&ps.m_aStaff[i]);
    if (io.v >= 276)
      io.Word(s, offsetof(StaffInstrument, m_nInstrument));
    else
      Default16<IO>(s, offsetof(StaffInstrument, m_nInstrument), -1);
    io.Text(reinterpret_cast<char*>(s + offsetof(StaffInstrument, m_szName)), sizeof(StaffInstrument::m_szName), true);
    io.Text(reinterpret_cast<char*>(s + offsetof(StaffInstrument, m_szShortName)),
            sizeof(StaffInstrument::m_szShortName), true);
  }
  if (io.v >= 276) {  // 264-275: no voice settings; 276-287 hold 32 staves of them, later 36
    const int staves = io.v < 288 ? kOldVoiceStaves : kMaxStaffListEntries;
    io.Raw(ps.m_aVoice, size_t(staves) * 4 * kVoiceSettingBytes);
  }
}

// A score-part up to its page count; its pages follow.
template <class IO>
void PartFields(IO& io, ScorePart& p) {
  io.Byte(p.m_bFlags);
  io.Byte(p.m_bKept1);
  io.Byte(p.m_bKept2);
  io.Byte(p.m_bSwitches);
  PageFormatFields(io, p.m_PageFormat);
  if (io.v < 276) {  // 264-275: a staff list of an older layout, read and dropped
    StaffList dropped{};
    StaffListFields(io, dropped);
  }
  PartStavesFields(io, p.m_Staves);
  if (io.v >= 282) {
    io.Word(p.m_nSetting);
    io.Byte(p.m_aSettingBytes[0]);
  }
  if (io.v >= 283) io.Byte(p.m_aSettingBytes[1]);
  io.Text(p.m_szName, sizeof p.m_szName, true);
  io.Text(p.m_szAbbreviation, sizeof p.m_szAbbreviation, true);
  // The part flag byte keeps only its bit 7; its low bits are set, whatever the file held.
  if constexpr (IO::kReading) p.m_aSettingBytes[1] = uint8_t((p.m_aSettingBytes[1] & 0x80) | kPartFlagValue);
  io.Count(p.m_nPageCount, 0, kMaxPages);
}

// A page up to its system count; its systems follow.
template <class IO>
void PageFields(IO& io, ScorePage& pg) {
  io.Byte(pg.m_bFlags);
  io.Byte(pg.m_bKept);
  PageFormatFields(io, pg.m_PageFormat);
  io.Text(pg.m_szImageFile, sizeof pg.m_szImageFile, true);
  io.Word(pg.m_nImageNumber);
  io.Count(pg.m_nSystemCount, 0, kMaxSystems);
}

// A system up to its staff count; its staff blocks follow.
template <class IO>
void SystemFields(IO& io, ScoreSystem& s) {
  io.Byte(s.m_bFlags);
  io.Byte(s.m_bKept);
  StaffListFields(io, s.m_OwnList);
  auto* rect = reinterpret_cast<uint8_t*>(&s.m_rcSystem);
  for (size_t edge = 0; edge < sizeof(Rect16); edge += sizeof(int16_t)) io.Word(rect, edge);
  io.Count(s.m_nStaffCount, 0, kMaxStaves);
}

// The header words of a staff block that the file holds; its records and pool follow.
template <class IO>
void StaffHeaderFields(IO& io, StaffBlock& sb) {
  uint8_t* b = sb.Bytes();
  io.Byte(b, offsetof(StaffBlock, m_bFlags));
  io.Byte(b, offsetof(StaffBlock, m_bKept));
  for (size_t edge = 0; edge < sizeof(Rect16); edge += sizeof(int16_t))
    io.Word(b, offsetof(StaffBlock, m_rcStaff) + edge);
  if (io.v >= 279) io.Word(b, offsetof(StaffBlock, m_nFileValue));  // else 0
  io.Word(b, offsetof(StaffBlock, m_nIdCurrent));
  io.Word(b, offsetof(StaffBlock, m_nIdBase));
  io.Word(b, offsetof(StaffBlock, m_nCapacity));
  io.Word(b, offsetof(StaffBlock, m_nFree));
  io.Word(b, offsetof(StaffBlock, m_nUsed));
  io.Word(b, offsetof(StaffBlock, m_nLastRecord));
  if (io.v >= 270 && io.v <= 272) io.DropCountedBlock();  // 271-272: a block of an older layout
  if (io.v >= 266) {
    io.Word(b, offsetof(StaffBlock, m_nPoolSize));
  } else if constexpr (IO::kReading) {  // 264-265: no text pool; it takes its four bytes from the free ones
    sb.m_nPoolSize = kOldPoolBytes;
    sb.m_nFree = int16_t(sb.m_nFree - kOldPoolBytes);
  }
}

// ---- one symbol record ---------------------------------------------------------------------

// The header of a record after its tag (rec holds the tag already): length, flags, anchor and,
// unless the tag ends in "~" or "^", the rectangle. The length byte is the record's length in
// the layout of the file's version.
template <class IO>
void RecordHeaderFields(IO& io, uint8_t* rec) {
  if (io.v >= 285) {
    io.Byte(rec, kRecordLengthOffset);
    io.Byte(rec, offsetof(SymbolRecord, m_bFlags));
    io.Word(rec, offsetof(SymbolRecord, m_nAnchorOffset));
  } else if constexpr (IO::kReading) {  // 264-284: seven bits of length, a one-byte anchor, no flags
    SetRecU8(rec, kRecordLengthOffset, uint8_t(io.ReadByteValue() & kOldLengthMask));
    SetRecU16(rec, offsetof(SymbolRecord, m_nAnchorOffset), io.ReadByteValue());
  }
  if (TagHasRect(RecU32(rec, 0)))
    for (size_t edge = 0; edge < sizeof(Rect16); edge += sizeof(int16_t))
      io.Word(rec, offsetof(SymbolRecord, m_rcBounds) + edge);
}

// The body of a record of a known kind, after its header, in stream order. `rec` is a
// zero-filled buffer of kMaxRecordBytes + 1 bytes holding the record. Returns the length of
// the kind's layout (its default length), 0 for a kind without layout ("sfzd", "sfz^").
template <class IO>
int RecordBody(IO& io, uint8_t* rec, int kind) {
  const int v = io.v;
  auto B = [&](int off) { io.Byte(rec, size_t(off)); };
  auto W = [&](int off) { io.Word(rec, size_t(off)); };
  auto Bytes = [&](int first, int last) {
    for (int off = first; off <= last; ++off) B(off);
  };
  auto WordIf = [&](bool present, int off, int dflt) {
    if (present)
      W(off);
    else
      Default16<IO>(rec, off, dflt);
  };
  auto ByteIf = [&](bool present, int off, int dflt) {
    if (present)
      B(off);
    else
      Default8<IO>(rec, off, dflt);
  };
  const int length = g_SymbolKinds[kind].m_nLength;
  switch (kind) {
    case SK_CRESCENDO:
    case SK_ACCELERANDO:
    case SK_RITARDANDO:
    case SK_OTTAVA: {  // line markings, begin
      W(16);
      W(18);
      if (v >= 278)
        W(20);
      else
        B(20);
      if (kind == SK_CRESCENDO)
        WordIf(v >= 290, 22, (rec[20] & 1) ? Setting8(53) : Setting8(56));
      else if (kind == SK_ACCELERANDO)
        WordIf(v >= 290, 22, RecU16(rec, 20) == 8 ? Setting16(94) : Setting16(90));
      else if (kind == SK_RITARDANDO)
        WordIf(v >= 297, 22, Setting16(100));
      if (kind == SK_CRESCENDO || kind == SK_OTTAVA)
        WordIf(v >= 291, 24, -1);
      else
        Default16<IO>(rec, 24, -1);
      return length;
    }
    case SK_CRESCENDO_END:
    case SK_ACCELERANDO_END:
    case SK_RITARDANDO_END:
    case SK_OTTAVA_END: {  // line markings, end
      W(8);
      W(10);
      W(12);
      if (v < 278) io.DropBytes(1);
      WordIf(v >= 284, 14, 0);
      if (kind == SK_CRESCENDO_END)
        WordIf(v >= 290, 16, (RecU16(rec, 14) & 1) ? Setting8(54) : Setting8(55));
      else if (kind == SK_ACCELERANDO_END)
        WordIf(v >= 290, 16, (RecU16(rec, 14) & 8) ? Setting16(96) : Setting16(92));
      else if (kind == SK_RITARDANDO_END)
        WordIf(v >= 297, 16, Setting16(102));
      if (kind == SK_CRESCENDO_END || kind == SK_OTTAVA_END)
        WordIf(v >= 291, 18, -1);
      else
        Default16<IO>(rec, 18, -1);
      return length;
    }
    case SK_PEDAL_MARK:
    case SK_FINGERING:
    case SK_BOWING:
    case SK_BREATH:
      B(16);
      return length;
    case SK_GUITAR_CHORD: {
      B(16);
      B(17);
      io.Text(reinterpret_cast<char*>(rec + 18), 4, false);
      io.Text(reinterpret_cast<char*>(rec + 22), 6, false);
      io.Text(reinterpret_cast<char*>(rec + 28), 10, false);
      B(38);
      B(39);
      const int strings = rec[38] >> 4;  // at most 15 words, +40 ... +68
      for (int i = 0; i < strings; ++i) W(40 + 2 * i);
      return length;
    }
    case SK_STAFF_BEGIN:
    case SK_STAFF_END:
    case SK_STDR:
      return length;
    case SK_CLEF:
    case SK_REPEAT_MARK:
      Bytes(16, 17);
      return length;
    case SK_KEY_SIG:
      W(16);
      Bytes(18, 22);
      return length;
    case SK_TIME_SIG:
      W(16);
      Bytes(18, 19);
      return length;
    case SK_ARPEGGIO:
      W(16);
      Bytes(18, 20);
      ByteIf(v >= 299, 22, Setting8(109));
      return length;
    case SK_TEMPO_MARK:
    case SK_TEXT:
      W(16);
      W(18);
      return length;
    case SK_TRILL:
      W(16);
      B(18);
      ByteIf(v >= 292, 19, Setting8(98));
      WordIf(v >= 291, 20, -1);
      return length;
    case SK_TRILL_END:
      W(16);
      B(18);
      WordIf(v >= 291, 20, -1);
      return length;
    case SK_DYNAMIC_LINE:
      W(16);
      B(18);
      ByteIf(v >= 290, 19, (rec[18] & 1) ? Setting8(49) : Setting8(52));
      WordIf(v >= 291, 20, -1);
      return length;
    case SK_DYNAMIC_LINE_END:
      W(16);
      B(18);
      ByteIf(v >= 290, 19, (rec[18] & 1) ? Setting8(50) : Setting8(51));
      WordIf(v >= 291, 20, -1);
      return length;
    case SK_REPT:
    case SK_REPT_END:
      W(16);
      B(18);
      return length;
    case SK_PEDAL_LINE:
      W(16);
      if (v >= 275)
        W(18);
      else
        B(18);
      B(20);
      return length;
    case SK_PEDAL_LINE_END:  // also the older tag "ped~"
      if (v >= 275) {
        W(8);
        W(10);
        W(12);
        B(14);
      } else {  // 264-274: another order and a one-byte +12
        W(10);
        B(12);
        B(14);
        W(8);
      }
      return length;
    case SK_TUPLET:
      W(16);
      Bytes(18, 19);
      if (v >= 280) {
        W(20);
        W(22);
      }
      Bytes(24, 29);
      return length;
    case SK_TUPLET_CONT:
      W(8);
      Bytes(10, 15);
      return length;
    case SK_BEAM:
      W(16);
      Bytes(18, 19);
      if (v >= 280) {
        W(20);
        W(22);
      }
      return length;
    case SK_BEAM_CONT:
      W(8);
      Bytes(10, 11);
      return length;
    case SK_BARLINE:  // +16, +17 (the MIDI link) and +26 ... +31 are not in the file
      W(18);
      W(20);
      Bytes(22, 25);
      return length;
    case SK_STEM:
      Bytes(16, 21);  // +19 is the voice byte
      if (v >= 273) {
        Bytes(22, 26);
        if (v >= 289) {
          Bytes(27, 28);
          B(30);
          B(29);
        } else {  // 273-288: +27, +28 and +30 stay 0
          B(29);
        }
      } else if constexpr (IO::kReading) {  // 264-272: two fields packed in one byte
        const uint8_t packed = io.ReadByteValue();
        rec[22] = uint8_t(packed & 0xC0);
        rec[23] = uint8_t((packed & 0x30) << 2);
        B(26);
        B(25);
      }
      ByteIf(v >= 293, 31, 0);
      for (int off = 32; off <= 35; ++off) ByteIf(v >= 296, off, Setting8(size_t(104 + off - 32)));
      return length;
    case SK_CHORD_COLUMN:
    case SK_GRACE_COLUMN:  // +20, +21 are not in the file
      io.Dword(rec, 18);
      Bytes(16, 17);
      WordIf(v >= 266, 22, 0);
      return length;
    case SK_TEMPO_WORD:
      Bytes(16, 17);
      if (v >= 290)
        io.Dword(rec, 18);
      else if constexpr (IO::kReading)
        SetRecU32(rec, 18, uint32_t(ScoreMidi().GetTempoMarkBpm(rec[16])));
      return length;
    case SK_DYNAMIC:
      Bytes(16, 17);
      if constexpr (IO::kReading)
        if (v < 290) rec[17] = uint8_t(ScoreMidi().GetDynamicsVelocity(rec[16]));
      return length;
    case SK_SLUR:
    case SK_SLUR_END:
    case SK_TIE:
    case SK_TIE_END: {
      const bool slur = kind == SK_SLUR || kind == SK_SLUR_END;
      W(16);
      B(18);
      for (int off = 22; off <= 40; off += 2) W(off);  // four points, then +38 and +40
      WordIf(v >= (slur ? 291 : 294), 20, -1);
      if (slur)
        ByteIf(v >= 295, 19, Setting8(99));
      else
        Default8<IO>(rec, 19, Setting8(99));
      return length;
    }
    case SK_NOTE:
      Bytes(8, 12);
      if (v >= 290)
        W(16);
      else
        B(16);
      if (v >= 274) {
        Bytes(14, 15);
        Default8<IO>(rec, 13, rec[14]);
      } else {  // 264-273
        Default8<IO>(rec, 13, 85);
        Default8<IO>(rec, 14, 85);
      }
      return length;
    default:  // "sfzd", "sfz^": no layout, kept as raw bytes
      return 0;
  }
}

}  // namespace vuvoze::vez
