/*
 * Builds the bytes of one small score for a given file version. Encode appends the file front to
 * back through big-endian helpers, and tests of the version number decide which fields go in, how
 * wide they are and in what order. The staff comes last: its records are written to a side buffer,
 * because the header in front of them states their summed lengths. Each record is also noted with
 * its stated length, so Records() describes the latest Encode and is empty before the first. Both
 * buffers are members that Encode starts afresh, so one encoder can write several versions in
 * turn.
 */
#pragma once
// A test-side writer of VEZ files of any version, written from the format's per-version
// rules independently of the program's own reader and writer: one small score (one part,
// page, system and staff) holding the records whose layouts changed between versions, with
// the values below. The tests load these files and check the conversions; the fuzz seeds
// use them as well. Free of any test framework.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace vuvoze::test {

// Values the encoder writes (the tests expect them back, converted where the version asks).
namespace old_vez {
constexpr int16_t kTempo = 96;
constexpr int16_t kTempoNote = 3;
constexpr int16_t kMeasureOffset = 5;
constexpr int kStyleCountOld = 4;  // files 267-297
constexpr int kStyleCountNew = 6;  // files from 298
constexpr uint16_t kStaffIdCurrent = 0x0400;
constexpr uint16_t kStaffWord16 = 0x1234;
constexpr int kCapacity = 2048;
constexpr uint8_t kPartFlagByte = 0xFF;
constexpr uint8_t kVoiceByte = 0x41;  // voice 1 (bit 6 is no part of the voice)
constexpr uint16_t kHighestId = 77;   // the highest id in word +16 of the records
constexpr uint8_t kTempoWordCode = 3;
constexpr uint8_t kDynamicsCode = 5;
constexpr uint8_t kStemPacked = 0xF0;  // files before 273: +22 = 0xC0, +23 = 0xC0
}  // namespace old_vez

class OldVezEncoder {
 public:
  // The whole file of version v. `magic` is "VEZ " or "EMNF".
  inline std::string Encode(int v, const char* magic = "VEZ ");
  // Records in the order they are written (their tags), and the length byte each one states.
  struct Written {
    std::string tag;
    int fileLength;
  };
  const std::vector<Written>& Records() const { return m_records; }

 private:
  // Only the low 8 bits are kept, so W can hand over its value unmasked and negative numbers come
  // out in two's complement: -2 as FF FE.
  void B(int b) { m_out.push_back(char(uint8_t(b))); }
  void W(int w) {
    B(w >> 8);
    B(w);
  }
  void D(uint32_t d) {
    W(int(d >> 16));
    W(int(d & 0xFFFF));
  }
  void Text(const std::string& s) {
    W(int(s.size()));
    m_out += s;
  }
  void Tag(const char* t) { m_out.append(t, 4); }
  inline void PageFormat();
  inline void StaffList(int v, int entries);
  // One record: its tag, header and body in the layout of version v; the body is written by
  // `body`, and the record states `length` as its length in that version's layout.
  template <class Body>
  void Record(int v, const char* tag, int length, Body body);
  inline void StaffRecords(int v);
  // The pool of the staff (files from 266): three lyrics and a text string; their ids.
  inline std::string Pool(int* lyricIds, int* textId);

  std::string m_out;
  std::vector<Written> m_records;
};

// ---- the encoder ---------------------------------------------------------------------------

inline void OldVezEncoder::PageFormat() {
  for (int w : {1, 2, 3, 300, 5, 2550, 3300, 100, 100, 100, 100}) W(w);
}

inline void OldVezEncoder::StaffList(int v, int entries) {
  W(10);
  W(20);
  W(entries);
  for (int i = 0; i < entries; ++i) {
    B(0);  // part staff
    B(i);  // own index
    B(0);  // stave template
    for (int k = 0; k < 4; ++k) B(1);
    if (v < 273)
      for (int k = 0; k < 4; ++k) B(0xEE);
    W(100);
    W(0x8000 | 0x0111);
  }
}

template <class Body>
void OldVezEncoder::Record(int v, const char* tag, int length, Body body) {
  Tag(tag);
  // From version 285 the header after the tag is a length byte, one more byte and a word; before,
  // it is two bytes, which puts every later field of the record two bytes earlier.
  if (v >= 285) {
    B(length);
    B(std::string(tag) == "clef" ? 1 : 0);
    W(3);
  } else {
    B(length);
    B(3);
  }
  const char last = tag[3];
  if (last != '~' && last != '^') {
    // The record is noted only after its body, so the size is its own index: x is 0 for the first
    // record, 10 for the second, and no two rectangles are alike.
    const int x = 10 * int(m_records.size());
    for (int w : {x, 10, x + 8, 40}) W(w);
  }
  body();
  m_records.push_back({tag, length});
}

inline std::string OldVezEncoder::Pool(int* lyricIds, int* textId) {
  struct Entry {
    std::string text;
    int style;
  };
  // A hex escape swallows every hex digit after it, so the syllable following one must not begin
  // with 0 to 9 or a to f; "la" and "ho" do not.
  const Entry entries[] = {{"\x04\x0Dla", 1}, {"\x04\x0Ela", 1}, {"\x04\x0Dho", 1}, {"Andante", 2}};
  int size = 4;
  for (const Entry& e : entries) size += int(e.text.size()) + 5;
  std::string pool(size_t(size), '\0');
  int id = 4;
  for (size_t i = 0; i < 4; ++i) {
    const Entry& e = entries[i];
    const int s = int(e.text.size()) + 5;
    // Entries fill the pool from its end, and an id is the distance of the entry's header from
    // that end. The header, with the length low byte first, follows the text and its zero byte.
    // The sizes are 9, 9, 9 and 12, the pool has 43 bytes and the ids are 4, 13, 22 and 31; the
    // first header is at 43 - 4 = 39, its text at 34.
    const int header = size - id;
    pool.replace(size_t(header - s + 4), e.text.size(), e.text);
    pool[size_t(header)] = char(s & 0xFF);
    pool[size_t(header + 1)] = char(s >> 8);
    pool[size_t(header + 2)] = char(e.style);
    if (i < 3)
      lyricIds[i] = id;
    else
      *textId = id;
    id += s;
  }
  return pool;
}

inline void OldVezEncoder::StaffRecords(int v) {
  using namespace old_vez;
  int lyric[3] = {0, 0, 0}, text = 0;
  const std::string pool = v >= 266 ? Pool(lyric, &text) : std::string();
  // The records go to a side buffer first: the staff's header words count them.
  std::string saved;
  saved.swap(m_out);
  m_records.clear();
  auto column = [&](const char* tag, int lyricId) {
    Record(v, tag, 24, [&] {
      D(0x00010203);
      B(1);
      B(0);
      if (v >= 266) W(lyricId);
    });
  };
  auto line = [&](const char* tag, int id, int w20, int w22, int w24) {  // cres acct ritt all8
    Record(v, tag, 26, [&] {
      W(id);
      W(2);
      // One byte before 278, a word from then on. The later words depend on the tag as well:
      // "cres" adds 77 at 290 and 77, 5 from 291, "all8" only the last word from 291.
      if (v >= 278)
        W(w20);
      else
        B(w20);
      const std::string t = tag;
      if (((t == "cres" || t == "acct") && v >= 290) || (t == "ritt" && v >= 297)) W(w22);
      if ((t == "cres" || t == "all8") && v >= 291) W(w24);
    });
  };
  auto lineEnd = [&](const char* tag, int id, int w14, int w16, int w18) {  // cre^ acc^ rit^ all^
    Record(v, tag, 20, [&] {
      W(10);
      W(id);
      W(1);
      // This byte ends with 277 and w14 begins with 284, so versions 278 to 283 have neither.
      if (v < 278) B(0xEE);
      if (v >= 284) W(w14);
      const std::string t = tag;
      if (((t == "cre^" || t == "acc^") && v >= 290) || (t == "rit^" && v >= 297)) W(w16);
      if ((t == "cre^" || t == "all^") && v >= 291) W(w18);
    });
  };
  auto curve = [&](const char* tag, int id, bool slur) {
    Record(v, tag, 42, [&] {
      W(id);
      B(1);
      // Both branches write eight words. The old one has four zeros first and then the two end
      // points, the new one puts two more points between the same ends.
      if (v < 266) {  // only the two end points
        for (int i = 0; i < 4; ++i) W(0);
        for (int w : {100, 10, 200, 30}) W(w);
      } else {
        for (int w : {100, 10, 120, 0, 180, 0, 200, 30}) W(w);
      }
      W(5);
      W(6);
      if (v >= (slur ? 291 : 294)) W(slur ? 2 : 3);
      if (slur && v >= 295) B(33);
    });
  };
  auto oneByte = [&](const char* tag, int value) { Record(v, tag, 18, [&] { B(value); }); };

  Record(v, "sbeg", 18, [] {});
  Record(v, "clef", 18, [&] {
    B(1);
    B(2);
  });
  Record(v, "kysg", 24, [&] {
    W(0x0102);
    for (int b = 3; b <= 7; ++b) B(b);
  });
  Record(v, "tmsg", 20, [&] {
    W(0x0304);
    B(4);
    B(4);
  });
  column("vrte", lyric[0]);
  // The body has 9 bytes before 273, then 12, 15 from 289, 16 from 293 and 20 from 296. The last
  // four match the rise of the stated length from 32 to 36.
  Record(v, "stem", v >= 296 ? 36 : 32, [&] {
    for (int b : {4, 0, 0x18, int(kVoiceByte), 1, 2}) B(b);
    if (v >= 273) {
      for (int b = 0x22; b <= 0x26; ++b) B(b);
      if (v >= 289) {
        for (int b : {0x27, 0x28, 0x30, 0x29}) B(b);
      } else {
        B(0x29);
      }
    } else {
      B(kStemPacked);
      B(0x26);
      B(0x25);
    }
    if (v >= 293) B(0x31);
    if (v >= 296)
      for (int b = 1; b <= 4; ++b) B(b);
  });
  Record(v, "not~", 18, [&] {
    for (int b = 8; b <= 12; ++b) B(b);
    if (v >= 290)
      W(0x0140);
    else
      B(0x40);
    if (v >= 274) {
      B(90);
      B(1);
    }
  });
  column("vrte", lyric[1]);
  column("vrte", lyric[2]);
  Record(v, "text", 20, [&] {
    W(text);
    W(1);
  });
  // Records of one curve or line share an id, which joins a start to its continuation or end: 70
  // for the slur, 71 for the tie, 72 to 75 for the lines.
  curve("slur", 70, true);
  curve("slu-", 70, true);
  curve("tieb", 71, false);
  curve("tie-", 71, false);
  line("cres", 72, 1, 77, 5);
  lineEnd("cre^", 72, 1, 66, 4);
  line("acct", 73, 8, 88, 0);
  lineEnd("acc^", 73, 8, 44, 0);
  line("ritt", 74, 0, 99, 0);
  lineEnd("rit^", 74, 0, 55, 0);
  line("all8", 75, 0, 0, 6);
  lineEnd("all^", 75, 0, 0, 7);
  for (const char* tag : {"dyna", "dyn-"}) {
    Record(v, tag, 22, [&] {
      W(76);
      B(std::string(tag) == "dyna" ? 1 : 0);
      if (v >= 290) B(9);
      if (v >= 291) W(8);
    });
  }
  Record(v, "tril", 22, [&] {
    W(kHighestId);
    B(2);
    if (v >= 292) B(11);
    if (v >= 291) W(9);
  });
  Record(v, "tri-", 22, [&] {
    W(kHighestId);
    B(2);
    if (v >= 291) W(9);
  });
  Record(v, "arpg", 24, [&] {
    W(60);
    for (int b : {0, 0, 1}) B(b);
    if (v >= 299) B(12);
  });
  Record(v, "temp", 22, [&] {
    B(kTempoWordCode);
    B(1);
    if (v >= 290) D(150);
  });
  Record(v, "dyns", 18, [&] {
    B(kDynamicsCode);
    B(77);
  });
  Record(v, "pedd", 22, [&] {
    W(61);
    if (v >= 275)
      W(0x0203);
    else
      B(3);
    B(4);
  });
  // At 275 the tag changes and so does the order: 11, 61, 12, 13 instead of 61, 12, 13, 11, with
  // 12 as a word in the new form.
  Record(v, v >= 275 ? "ped^" : "ped~", 16, [&] {
    if (v >= 275) {
      W(11);
      W(61);
      W(12);
      B(13);
    } else {
      W(61);
      B(12);
      B(13);
      W(11);
    }
  });
  Record(v, "tupl", 30, [&] {
    W(62);
    B(2);
    B(3);
    if (v >= 280) {
      W(0x0405);
      W(0x0607);
    }
    for (int b = 1; b <= 6; ++b) B(b);
  });
  Record(v, "tup~", 16, [&] {
    W(62);
    for (int b = 1; b <= 6; ++b) B(b);
  });
  Record(v, "beam", 24, [&] {
    W(63);
    B(2);
    B(3);
    if (v >= 280) {
      W(0x0405);
      W(0x0607);
    }
  });
  Record(v, "bea~", 12, [&] {
    W(63);
    B(1);
    B(2);
  });
  Record(v, "barl", 32, [&] {
    W(0x0101);
    W(2);
    for (int b = 129; b <= 132; ++b) B(b);
  });
  for (const char* tag : {"rept", "rep-"}) {
    Record(v, tag, 20, [&] {
      W(64);
      B(1);
    });
  }
  Record(v, "repe", 18, [&] {
    B(1);
    B(2);
  });
  Record(v, "guch", 72, [&] {
    B(1);
    B(2);
    Text("m7");
    Text("9");
    Text("b5");
    B(0x21);
    B(0);
    W(3);
    W(5);
  });
  for (const char* tag : {"pedl", "fing", "bowg", "brth"}) oneByte(tag, 5);
  Record(v, "temk", 20, [&] {
    W(0x0201);
    W(0x0403);
  });
  Record(v, "stdr", 16, [] {});
  column("grcn", 0);
  Record(v, "send", 18, [] {});

  std::string records;
  records.swap(m_out);
  m_out.swap(saved);
  // Offsets count the stated lengths, not the bytes written, and `last` is where "send" begins. In
  // version 295 `used` comes to 1158 and `last` to 1140.
  int used = 0, last = 0;
  for (const Written& r : m_records) {
    if (r.tag == "send") last = used;
    used += r.fileLength;
  }
  const int poolSize = int(pool.size());
  B(0x80);
  B(0);
  for (int w : {0, 100, 2000, 140}) W(w);
  if (v >= 279) W(kStaffWord16);
  W(kStaffIdCurrent);
  W(kStaffIdCurrent);
  W(kCapacity);
  // What is left of the capacity after 44 bytes, the records and the pool; in version 295 that is
  // 2048 - 44 - 1158 - 43 = 803.
  W(kCapacity - 44 - used - poolSize);
  W(used);
  W(last);
  if (v >= 270 && v <= 272) {
    W(3);
    for (int b = 0; b < 3; ++b) B(0xEE);
  }
  if (v >= 266) W(poolSize);
  m_out += records;
  m_out += pool;
}

inline std::string OldVezEncoder::Encode(int v, const char* magic) {
  using namespace old_vez;
  m_out.clear();
  Tag(magic);
  W(v);
  if (v >= 267) {
    const int n = v >= 298 ? kStyleCountNew : kStyleCountOld;
    W(n);
    for (int i = 0; i < n; ++i) {
      std::string style(132, '\0');
      style[0] = 'S';
      style[1] = char('0' + i);
      // Style i holds k + i at byte k, so a wrong style or a shifted read shows in the values.
      for (int k = 64; k < 124; ++k) style[size_t(k)] = char(k + i);
      style[124] = char(0x10 + i);
      style[128] = char(0x20 + i);
      m_out += style;
    }
  }
  W(1);  // stave templates
  W(5);
  W(40);
  W(2);  // instruments
  W(7);
  struct Instrument {
    int drum, number;
    const char *name, *shortName;
    int program, transposition;
    uint32_t color;
  };
  for (const Instrument& i :
       {Instrument{0, 0, "Piano", "Pno.", 0, 0, 0xFF}, Instrument{1, 1, "Drums", "Dr.", 35, -2, 0xFF0000}}) {
    // The top bit marks a drum instrument and the rest is the number: the second one gives 0x8001.
    W(i.drum << 15 | i.number);
    Text(i.name);
    Text(i.shortName);
    W(i.program);
    if (v < 276) {
      W(0xAAAA);
      W(0xBBBB);
    }
    W(i.transposition);
    D(i.color);
  }
  // Versions 292 to 295 hold a single string here; from 296 a counted list of numbers and strings
  // takes its place, and before 292 there is neither.
  if (v >= 292 && v <= 295) Text(v == 293 ? "" : "Rock");
  if (v >= 296) {
    W(2);
    D(5);
    D(99);
    Text("Rock");
    D(20);
    D(0x7FFFFFFF);
    Text("Jazz");
  }
  PageFormat();
  if (v < 276) StaffList(v, 2);
  W(1);  // score-parts
  Text("Old title");
  Text("Old composer");
  if (v >= 286) W(kMeasureOffset);
  W(kTempo);
  if (v >= 265) W(kTempoNote);
  if (v >= 271) {
    W(10);
    for (int i = 0; i < 10; ++i) B(i + 1);
  }
  if (v >= 276) {
    B(2);
    B(3);
    W(0x0405);
    B(6);
    B(7);
    for (int i = 0; i < 512; ++i) B(i % 7);
  }
  if (v >= 287) {
    for (int i = 0; i < 32; ++i) B(70 + i);
    B(88);
  }
  // The score-part.
  for (int b : {0x80, 1, 2, 3}) B(b);
  PageFormat();
  if (v < 276) StaffList(v, 2);
  StaffList(v, 1);
  if (v >= 276) W(1);
  Text("Flute");
  Text("Fl.");
  if (v >= 276) {
    const int staves = v < 288 ? 32 : 36;
    // This makes 1280 bytes before 288 and 1440 from then on; the values run from 1 to 128 and are
    // never 0.
    for (int i = 0; i < staves * 40; ++i) B((i & 0x7F) + 1);
  }
  if (v >= 282) {
    W(0x0B0B);
    B(0x0C);
  }
  if (v >= 283) B(kPartFlagByte);
  Text("Part one");
  Text("P1");
  W(1);  // pages
  B(0);
  B(0);
  PageFormat();
  Text("scan.tif");
  W(2);
  W(1);  // systems
  B(0);
  B(0);
  StaffList(v, 1);
  for (int w : {0, 90, 2000, 150}) W(w);
  W(1);  // staves
  StaffRecords(v);
  return m_out;
}

}  // namespace vuvoze::test
