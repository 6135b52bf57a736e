#pragma once
// A small writer of NIFF files for the tests: chunks, tags and lists as bytes (big-endian, a
// pad byte after odd sizes), and NiffBuilder, which lays out a whole file (setup section with
// its chunk-length table, string table, parts, fonts and INFO list; pages of systems of staves
// of objects) from a few calls. It is written from the format, apart from the reader.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vuvoze::test::niff {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, int v) {
  b.push_back(uint8_t(v >> 8 & 0xFF));
  b.push_back(uint8_t(v & 0xFF));
}
inline void Put32(Bytes& b, int64_t v) {
  Put16(b, int(v >> 16 & 0xFFFF));
  Put16(b, int(v & 0xFFFF));
}
inline Bytes B16(int v) {
  Bytes b;
  Put16(b, v);
  return b;
}
inline Bytes B32(int64_t v) {
  Bytes b;
  Put32(b, v);
  return b;
}
inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}
inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A tag: id, length, data, a pad byte when the length is odd.
inline Bytes Tag(int id, const Bytes& data) {
  Bytes b{uint8_t(id), uint8_t(data.size())};
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() & 1) b.push_back(0);
  return b;
}
inline Bytes Tag16(int id, int v) { return Tag(id, B16(v)); }
inline Bytes TagXY(int id, int x, int y) { return Tag(id, Cat({B16(x), B16(y)})); }
inline Bytes TagId(int id, const std::string& chunk) { return Tag(id, Text(chunk)); }

// A chunk: id, size, data, a pad byte when the size is odd.
inline Bytes Chunk(const std::string& id, const Bytes& data) {
  Bytes b = Text(id);
  Put32(b, int64_t(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() & 1) b.push_back(0);
  return b;
}
inline Bytes List(const std::string& type, const std::vector<Bytes>& children) {
  Bytes data = Text(type);
  for (const Bytes& c : children) data.insert(data.end(), c.begin(), c.end());
  return Chunk("LIST", data);
}
inline Bytes Form(const Bytes& setup, const Bytes& data, const std::string& magic = "RIFX",
                  const std::string& type = "NIFF") {
  Bytes body = Text(type);
  body.insert(body.end(), setup.begin(), setup.end());
  body.insert(body.end(), data.begin(), data.end());
  return Chunk(magic, body);
}

// The fixed-part lengths the builder writes (short layout of the text-bearing chunks).
inline const std::map<std::string, int>& FixedLengths() {
  static const std::map<std::string, int> m = {
      {"part", 10}, {"fntd", 9}, {"pghd", 0}, {"syhd", 0}, {"sthd", 0}, {"tmsl", 5}, {"clef", 3}, {"keys", 1},
      {"time", 2},  {"stem", 0}, {"note", 6}, {"rest", 6}, {"barl", 4}, {"beam", 2}, {"acdl", 1}, {"augd", 0},
      {"artc", 2},  {"ornm", 2}, {"rept", 2}, {"dynm", 1}, {"hrpn", 1}, {"tie ", 0}, {"slur", 0}, {"tupl", 0},
      {"text", 2},  {"chrd", 2}, {"tmpo", 8}, {"altg", 3}, {"lyrc", 3}, {"gtgr", 4}, {"fing", 1}, {"pren", 1},
      {"tmlo", 1},  {"arpg", 0}, {"glis", 0}, {"octv", 2}, {"pdlp", 1}};
  return m;
}

// An object of a staff: chunk id, fixed part, tags.
struct Object {
  std::string id;
  Bytes fixed;
  std::vector<Bytes> tags;
  Bytes Encode() const {
    Bytes data = fixed;
    for (const Bytes& t : tags) data.insert(data.end(), t.begin(), t.end());
    return Chunk(id, data);
  }
};

// Objects by kind. Staff steps count half spaces up from the bottom line.
inline Object MeasureStart(int x, int y = 0) { return {"tmsl", {1, 0, 0, 0, 0}, {TagXY(1, x, y)}}; }
inline Object Event(int x, int y = 0) { return {"tmsl", {2, 0, 0, 0, 0}, {TagXY(1, x, y)}}; }
inline Object Clef(int shape, int step, int octave = 0) {
  return {"clef", {uint8_t(shape), uint8_t(step), uint8_t(octave)}, {}};
}
inline Object Key(int code) { return {"keys", {uint8_t(code)}, {}}; }
inline Object Time(int num, int den) { return {"time", {uint8_t(num), uint8_t(den)}, {}}; }
inline Object Stem(std::vector<Bytes> tags = {}) { return {"stem", {}, std::move(tags)}; }
// shape: 1 breve ... 4 filled (quarter and shorter: the flags make the value).
inline Object Note(int shape, int step, std::vector<Bytes> tags = {}) {
  return {"note", {uint8_t(shape), uint8_t(int8_t(step)), 0, 1, 0, 4}, std::move(tags)};
}
inline Object Rest(int shape, int step = 4, std::vector<Bytes> tags = {}) {
  return {"rest", {uint8_t(shape), uint8_t(int8_t(step)), 0, 1, 0, 4}, std::move(tags)};
}
inline Object Barline(int kind = 1, int extent = 1) {
  return {"barl", Cat({Bytes{uint8_t(kind), 1}, B16(extent)}), {}};
}
inline Object Accidental(int shape) { return {"acdl", {uint8_t(shape)}, {}}; }
inline Object Dot() { return {"augd", {}, {}}; }

class NiffBuilder {
 public:
  // A string in the table; its offset.
  int String(const std::string& s) {
    const int at = int(m_strings.size());
    m_strings.insert(m_strings.end(), s.begin(), s.end());
    m_strings.push_back(0);
    return at;
  }
  void AddPart(const std::string& name, const std::string& abbreviation = "", int setting = 0) {
    const int n = String(name), a = String(abbreviation);
    m_parts.push_back(Chunk("part", Cat({B16(int(m_parts.size())), B16(n), B16(a), Bytes{0, 0, 0, uint8_t(setting)}})));
  }
  void AddFont(const std::string& face, int size, int style) {
    m_fonts.push_back(Chunk("fntd", Cat({B16(String(face)), B16(size), Bytes{0, 0, 0, 0, uint8_t(style)}})));
  }
  void AddInfo(const std::string& id, const std::string& text) {
    Bytes t = Text(text);
    t.push_back(0);
    m_info.push_back(Chunk(id, t));
  }
  // A new page, system and staff; the staff header gets its place and size (none when
  // height is 0), lines and id.
  void Page(int width = 2550, int height = 3300) {
    m_pages.push_back({});
    m_pages.back().width = width;
    m_pages.back().height = height;
  }
  void System() {
    m_pages.back().systems.emplace_back();
    m_pages.back().groups.emplace_back();
  }
  // A staff group of the current system (kind 2 a brace, 3 a bracket) from staff first to
  // staff last: a "grup" list after the system header.
  void Group(int kind, int first, int last) {
    m_pages.back().groups.back().push_back(Chunk("sgrp", Cat({Bytes{uint8_t(kind)}, B16(first), B16(last)})));
  }
  void Staff(int x, int y, int width, int height, int id = -1, int partRef = -1, int lines = 5) {
    StaffEntry s;
    std::vector<Bytes> tags;
    if (height > 0) tags = {TagXY(1, x, y), Tag16(48, width), Tag16(17, height)};
    if (id >= 0) tags.push_back(Tag16(18, id));
    if (partRef >= 0) tags.push_back(Tag16(32, partRef));
    if (lines != 5) tags.push_back(Tag(29, {uint8_t(lines)}));
    s.header = Object{"sthd", {}, tags};
    m_pages.back().systems.back().push_back(s);
  }
  void Add(const Object& o) { m_pages.back().systems.back().back().objects.push_back(o.Encode()); }
  void AddRaw(const Bytes& chunk) { m_pages.back().systems.back().back().objects.push_back(chunk); }

  std::string version = "6b";
  int standardUnits = 1;
  int absoluteUnits = 300;
  int programType = 1;
  int midiTicks = 480;
  int nnfoBytes = 14;

  Bytes Setup() const {
    Bytes nnfo = Text(version);
    nnfo.resize(8, 0);
    nnfo.push_back(uint8_t(programType));
    nnfo.push_back(uint8_t(standardUnits));
    Put16(nnfo, absoluteUnits);
    Put16(nnfo, midiTicks);
    nnfo.resize(size_t(nnfoBytes));
    Bytes clt;
    for (const auto& [id, len] : FixedLengths()) {
      clt.insert(clt.end(), id.begin(), id.end());
      Put32(clt, len);
    }
    std::vector<Bytes> setup{Chunk("nnfo", nnfo), Chunk("clt ", clt), Chunk("stbl", m_strings), List("prts", m_parts)};
    if (!m_fonts.empty()) setup.push_back(List("fnts", m_fonts));
    if (!m_info.empty()) setup.push_back(List("INFO", m_info));
    return List("setp", setup);
  }
  Bytes Data() const {
    std::vector<Bytes> pages;
    for (const PageEntry& p : m_pages) {
      std::vector<Bytes> children{Chunk("pghd", Cat({Tag16(48, p.width), Tag16(17, p.height)}))};
      for (size_t k = 0; k < p.systems.size(); ++k) {
        const auto& system = p.systems[k];
        std::vector<Bytes> staves;
        for (const StaffEntry& s : system) {
          std::vector<Bytes> objects{s.header.Encode()};
          objects.insert(objects.end(), s.objects.begin(), s.objects.end());
          staves.push_back(List("staf", objects));
        }
        std::vector<Bytes> sys{Chunk("syhd", {})};
        if (!p.groups[k].empty()) sys.push_back(List("grup", p.groups[k]));
        sys.insert(sys.end(), staves.begin(), staves.end());
        children.push_back(List("syst", sys));
      }
      pages.push_back(List("page", children));
    }
    return List("data", pages);
  }
  Bytes File() const { return Form(Setup(), Data()); }

 private:
  struct StaffEntry {
    Object header;
    std::vector<Bytes> objects;
  };
  struct PageEntry {
    int width = 0, height = 0;
    std::vector<std::vector<StaffEntry>> systems;
    std::vector<std::vector<Bytes>> groups;  // each system's staff groups
  };
  Bytes m_strings{0};  // offset 0: the empty string
  std::vector<Bytes> m_parts, m_fonts, m_info;
  std::vector<PageEntry> m_pages;
};

}  // namespace vuvoze::test::niff
