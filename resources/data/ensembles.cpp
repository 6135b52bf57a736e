// The built-in ensembles of a new score (data blocks 160-236): for each of the 17 ensembles a
// stave-template table and a staff list, in two variants. Every staff shows the part staff of
// its position; its four voices play one instrument unless a row says otherwise.

#include "data_blocks.h"

namespace vuvoze::res {
namespace {

constexpr int kMaxStaves = 16;
constexpr int kTemplateTableBytes = 2 + 16 * 6;
constexpr int kStaffListBytes = 8 + 36 * 12;

struct Template {
  int lines, height, third;
};

struct Ensemble {
  int staves;
  int systemsPerPage;
  Template templates1[2];  // a height of 0 ends the list
  Template templates2[2];
  int spacing1[kMaxStaves];
  int spacing2[kMaxStaves];
  int instrument[kMaxStaves];
  int flags[kMaxStaves];
};

// Flags are three groups of four bits, one per grouping level: 1 member, 2 first, 4 last.
constexpr Ensemble kEnsembles[17] = {
    // 0 solo part
    {1, 8, {{5, 100, 0}}, {{5, 100, 0}}, {205}, {220}, {49}, {0x7}},
    // 1 piano
    {2, 5, {{5, 95, 0}}, {{5, 95, 0}}, {150, 220}, {150, 220}, {0, 1}, {0x3, 0x5}},
    // 2 voice and piano
    {3, 3, {{5, 70, 0}}, {{5, 70, 0}}, {175, 125, 200}, {175, 125, 200}, {60, 0, 1}, {0x3, 0x1, 0x5}},
    // 3 solo and piano
    {3, 3, {{5, 70, 0}}, {{5, 70, 0}}, {175, 125, 200}, {175, 125, 200}, {49, 0, 1}, {0x3, 0x1, 0x5}},
    // 4 women's and men's voices
    {2, 4, {{5, 95, 0}}, {{5, 95, 0}}, {150, 220}, {150, 220}, {66, 67}, {0x3, 0x5}},
    // 5 the same with piano
    {4,
     3,
     {{5, 70, 0}},
     {{5, 70, 0}},
     {125, 200, 115, 200},
     {125, 200, 115, 200},
     {66, 67, 0, 1},
     {0x3, 0x1, 0x1, 0x5}},
    // 6 four voices
    {4,
     3,
     {{5, 85, 0}},
     {{5, 87, 0}},
     {107, 107, 107, 200},
     {110, 110, 110, 210},
     {60, 61, 62, 63},
     {0x3, 0x1, 0x1, 0x5}},
    // 7 four voices with piano
    {6,
     2,
     {{5, 65, 0}},
     {{5, 70, 0}},
     {118, 118, 118, 203, 128, 230},
     {125, 125, 125, 210, 135, 245},
     {60, 61, 62, 63, 0, 1},
     {0x3, 0x1, 0x1, 0x1, 0x1, 0x5}},
    // 8 duet
    {2, 5, {{5, 87, 0}}, {{5, 89, 0}}, {148, 200}, {155, 215}, {49, 50}, {0x3, 0x5}},
    // 9 organ
    {3, 3, {{5, 85, 0}}, {{5, 89, 0}}, {179, 179, 260}, {179, 179, 275}, {4, 5, 6}, {0x3, 0x1, 0x5}},
    // 10 string quartet
    {4,
     3,
     {{5, 85, 0}},
     {{5, 87, 0}},
     {107, 107, 107, 200},
     {110, 110, 110, 210},
     {49, 50, 51, 52},
     {0x3, 0x1, 0x1, 0x5}},
    // 11 quartet with piano
    {6,
     2,
     {{5, 65, 0}},
     {{5, 67, 0}},
     {118, 118, 118, 203, 128, 230},
     {120, 120, 120, 207, 128, 235},
     {49, 50, 51, 52, 0, 1},
     {0x3, 0x1, 0x1, 0x1, 0x1, 0x5}},
    // 12 small orchestra
    {11,
     1,
     {{5, 90, 0}},
     {{5, 90, 0}},
     {130, 130, 130, 200, 130, 130, 200, 130, 200, 130, 400},
     {130, 130, 130, 200, 130, 130, 200, 130, 200, 130, 400},
     {21, 28, 24, 31, 38, 42, 47, 10, 54, 0, 1},
     {0x33, 0x11, 0x11, 0x55, 0x33, 0x11, 0x55, 0x33, 0x55, 0x303, 0x505}},
    // 13 orchestra
    {16,
     1,
     {{5, 75, 0}},
     {{5, 75, 0}},
     {80, 80, 80, 80, 150, 80, 80, 80, 150, 80, 80, 80, 80, 150, 80, 50},
     {80, 80, 80, 80, 150, 80, 80, 80, 150, 80, 80, 80, 80, 150, 80, 50},
     {21, 23, 28, 25, 31, 39, 34, 42, 47, 49, 50, 51, 52, 53, 0, 1},
     {0x33, 0x11, 0x11, 0x11, 0x51, 0x31, 0x11, 0x11, 0x51, 0x331, 0x511, 0x11, 0x11, 0x51, 0x301, 0x505}},
    // 14 custom
    {2, 4, {{5, 100, 0}}, {{5, 100, 0}}, {175, 240}, {175, 240}, {0, 1}, {0x3, 0x5}},
    // 15 piano with voices
    {2, 4, {{5, 100, 0}}, {{5, 100, 0}}, {175, 240}, {175, 240}, {0, 1}, {0x3, 0x5}},
    // 16 piano with a three-line staff (its second staff: byte 0 = 1, template 1, voices 1, 2, 3, 2)
    {2, 2, {{5, 100, 0}, {3, 100, 20}}, {{5, 100, 0}, {3, 100, 20}}, {175, 240}, {175, 240}, {0, 1}, {0x3, 0x5}},
};

constexpr int kThreeLineEnsemble = 16;

bool Valid(int ensemble) { return ensemble >= 0 && ensemble < 17; }

}  // namespace

std::vector<uint8_t> BuildEnsembleTemplates(int ensemble, int variant) {
  std::vector<uint8_t> b(kTemplateTableBytes, 0);
  if (!Valid(ensemble)) return b;
  const Ensemble& e = kEnsembles[ensemble];
  const Template* t = variant == 2 ? e.templates2 : e.templates1;
  int count = 0;
  for (int i = 0; i < 2 && t[i].height; ++i, ++count) {
    PutU16(b, 2 + i * 6, t[i].lines);
    PutU16(b, 2 + i * 6 + 2, t[i].height);
    PutU16(b, 2 + i * 6 + 4, t[i].third);
  }
  PutU16(b, 0, count);
  return b;
}

std::vector<uint8_t> BuildEnsembleStaffList(int ensemble, int variant) {
  std::vector<uint8_t> b(kStaffListBytes, 0);
  if (!Valid(ensemble)) return b;
  const Ensemble& e = kEnsembles[ensemble];
  PutU16(b, 0, e.systemsPerPage);
  PutU16(b, 6, e.staves);
  for (int i = 0; i < e.staves; ++i) {
    size_t at = 8 + size_t(i) * 12;
    b[at + 1] = uint8_t(i);  // part-staff number
    b[at + 2] = uint8_t(i);  // own index
    for (int v = 0; v < 4; ++v) b[at + 4 + v] = uint8_t(e.instrument[i]);
    PutU16(b, at + 8, variant == 2 ? e.spacing2[i] : e.spacing1[i]);
    PutU16(b, at + 10, e.flags[i]);
  }
  if (ensemble == kThreeLineEnsemble) {
    size_t at = 8 + 12;
    b[at + 0] = 1;
    b[at + 3] = 1;
    const uint8_t voices[4] = {1, 2, 3, 2};
    for (int v = 0; v < 4; ++v) b[at + 4 + v] = voices[v];
  }
  return b;
}

}  // namespace vuvoze::res
