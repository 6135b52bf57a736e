#pragma once
// A readable dump of a staff's record stream, one line a record, for comparing what the chord
// and group operations wrote with a reviewed expectation.
//
// Each line names the record's tag and the fields these operations own: a column's stem
// count; a stem's value, dots, direction, beamed bit, note count, voice, beam code and beam
// breaks; a note's position, side, cross-staff bits and dot offset; a group record's id,
// count, index, level or ratio; a barline's measure number; the anchor x of a column and the
// horizontal edges of a stem (both set by chord insertion). Group ids are numbered in the
// order they first appear (#1, #2, ...), so that a dump does not depend on the store-wide id
// counter. Other rectangles are left out: they are the editor's layout. Indentation shows
// what belongs to a column and to a stem. Free of any test framework.

#include <cstdio>
#include <map>
#include <string>

#include "store/store.h"

namespace vuvoze::test {

class RecordDump {
 public:
  // The dump of the row's current staff.
  std::string operator()(ScoreHeader* h, int row) {
    std::string out;
    const StaffBlock* sb = h->m_aRow[row].m_pStaff;
    if (!sb) return out;
    const uint8_t* area = sb->RecordArea();
    std::string indent;
    for (int at = 0; at <= sb->m_nLastRecord;) {
      const uint8_t* r = area + at;
      const int length = r[4];
      out += Line(r, &indent) + "\n";
      if (length == 0) break;
      at += length;
    }
    return out;
  }

 private:
  std::string Id(uint16_t id) {
    auto it = m_ids.find(id);
    if (it == m_ids.end()) it = m_ids.emplace(id, int(m_ids.size()) + 1).first;
    return "#" + std::to_string(it->second);
  }

  static std::string Hex(int v) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", v & 0xFF);
    return text;
  }

  std::string Line(const uint8_t* r, std::string* indent) {
    const std::string tag(reinterpret_cast<const char*>(r), 4);
    std::string s;
    if (tag == "vrte" || tag == "grcn") {
      *indent = "  ";
      return tag + " x=" + std::to_string(RecI16(r, 8) + RecI16(r, 6)) + " stems=" + std::to_string(r[16] & 0x0F);
    }
    if (tag == "stem") {
      *indent = "    ";
      const int flags = r[18];
      s = "  stem " + std::to_string(RecI16(r, 8)) + ".." + std::to_string(RecI16(r, 12)) + " value=" + Hex(r[16]) +
          " dots=" + std::to_string(r[17] & 0x0F);
      s += (flags & 0x08) ? " up" : (flags & 0x04) ? " down" : " none";
      if (flags & 0x02) s += " beamed";
      s += " notes=" + std::to_string(flags >> 4) + " voice=" + std::to_string(r[19]);
      if (r[20]) s += " beams=" + Hex(r[20]);
      if (r[31]) s += " breaks=" + Hex(r[31]);
      if (r[5] & 0x08) s += " entered";
      return s;
    }
    if (tag == "not~") {
      const int side = r[10];
      s = "    not~ pos=" + std::to_string(r[9]) + ((side & 0x80) ? " right" : (side & 0x40) ? " left" : " unset");
      if (side & 0x20) s += " above";
      if (side & 0x10) s += " below";
      if (side & 0x0F) s += " dot=" + std::to_string(side & 0x0F);
      return s;
    }
    if (tag == "beam")
      return *indent + "beam id=" + Id(RecU16(r, 16)) + " count=" + std::to_string(r[18]) +
             " level=" + std::to_string(r[19] & 0x0F);
    if (tag == "bea~")
      return *indent + "bea~ id=" + Id(RecU16(r, 8)) + " count=" + std::to_string(r[10]) +
             " index=" + std::to_string(r[11]);
    if (tag == "tupl")
      return *indent + "tupl id=" + Id(RecU16(r, 16)) + " count=" + std::to_string(r[18]) +
             " ratio=" + std::to_string(r[24]) + ":" + std::to_string(r[25]);
    if (tag == "tup~")
      return *indent + "tup~ id=" + Id(RecU16(r, 8)) + " count=" + std::to_string(r[10]) +
             " index=" + std::to_string(r[11]) + " ratio=" + std::to_string(r[12]) + ":" + std::to_string(r[13]);
    indent->clear();
    if (tag == "barl") return "barl measure=" + std::to_string(RecI16(r, 20));
    return tag;
  }

  std::map<uint16_t, int> m_ids;
};

}  // namespace vuvoze::test
