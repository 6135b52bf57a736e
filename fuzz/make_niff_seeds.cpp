// Writes the seed corpus of the NIFF reader and import (fuzz/corpus/niff_reader and
// niff_import) with the tests' NIFF writer: one staff, a grand staff, two parts on two pages
// with fonts and INFO entries, a file laid out from its time slices, and one of every object
// kind the import reads, and one of the spanners and ornaments over a braced grand staff.
//   make_niff_seeds <folder>
#include <cstdio>
#include <fstream>
#include <string>

#include "document/niff_writer.h"

namespace {

using namespace vuvoze::test::niff;

bool Write(const std::string& folder, const std::string& name, const Bytes& bytes) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

void Measure(NiffBuilder& b, int x) {
  b.Add(MeasureStart(x));
  b.Add(Event(60));
  b.Add(Stem({Tag16(17, 90), Tag(22, {0, 1})}));
  b.Add(Note(4, 4));
  b.Add(Event(300));
  b.Add(Rest(4, 4));
  b.Add(Barline());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_niff_seeds <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  {
    NiffBuilder b;
    b.AddPart("Flute", "Fl.");
    b.Page();
    b.System();
    b.Staff(300, 400, 2000, 100);
    b.Add(Clef(1, 2));
    b.Add(Key(2));
    b.Add(Time(3, 4));
    Measure(b, 0);
    Measure(b, 600);
    if (!Write(folder, "one_staff.nif", b.File())) return 1;
  }
  {
    NiffBuilder b;
    b.AddPart("Piano", "Pno.");
    b.AddInfo("INAM", "Seed");
    b.AddFont("Times", 240, 1);
    b.Page();
    b.System();
    for (int t = 0; t < 2; ++t) {
      b.Staff(300, 400 + 250 * t, 2000, 100, t, 0);
      b.Add(Clef(t ? 2 : 1, t ? 6 : 2));
      Measure(b, 0);
    }
    if (!Write(folder, "grand_staff.nif", b.File())) return 1;
  }
  {
    NiffBuilder b;
    b.AddPart("Violin");
    b.AddPart("Cello");
    for (int p = 0; p < 2; ++p) {
      b.Page();
      b.System();
      b.Staff(300, 400, 2000, 100, 0, 0);
      Measure(b, 0);
      b.Staff(300, 700, 2000, 100, 1, 1);
      Measure(b, 0);
    }
    if (!Write(folder, "two_parts.nif", b.File())) return 1;
  }
  {
    NiffBuilder b;
    b.AddPart("P");
    b.Page(2000, 1300);
    b.System();
    b.Staff(0, 0, 0, 0);
    Measure(b, 800);
    b.Staff(0, 0, 0, 0);
    Measure(b, 800);
    if (!Write(folder, "from_time_slices.nif", b.File())) return 1;
  }
  {
    NiffBuilder b;
    const int text = b.String("Allegro"), chord = b.String("F#m7/C#"), ending = b.String("1.");
    b.AddPart("P");
    b.Page();
    b.System();
    b.Staff(300, 400, 2000, 100);
    b.Add(MeasureStart(0));
    b.Add(Event(60));
    b.Add({"tmpo", Cat({B16(text), B16(1), B16(4), B16(120)}), {TagXY(1, 0, -40)}});
    b.Add({"chrd", B16(chord), {TagId(3, "tmsl"), TagXY(1, 0, -30)}});
    b.Add({"dynm", {5}, {TagXY(1, 0, 130)}});
    b.Add(Stem({Tag(27, {1})}));
    b.Add(Note(4, 3));
    b.Add(Accidental(1));
    b.Add(Dot());
    b.Add({"artc", B16(1), {}});
    b.Add({"tie ", {}, {Tag16(28, 0)}});
    b.Add({"altg", Cat({Bytes{1}, B16(ending)}), {}});
    b.Add(Barline(2));
    if (!Write(folder, "every_kind.nif", b.File())) return 1;
  }
  {
    // The spanners and ornaments over a braced grand staff: slurs, trills, a mordent with its
    // accidental, an arpeggio on both staves, a glissando, a bracketed accidental, a second tempo.
    NiffBuilder b;
    b.AddPart("Piano");
    b.Page();
    b.System();
    b.Group(2, 0, 1);
    for (int staff = 0; staff < 2; ++staff) {
      b.Staff(300, 400 + 300 * staff, 2000, 100, staff, 0);
      b.Add(MeasureStart(0));
      b.Add(Event(0));
      b.Add(Stem({Tag(22, {0, 1})}));
      b.Add(Note(4, 2));
      b.Add(Note(4, 4));
      b.Add({"arpg", {}, {Tag16(18, 3)}});
      b.Add({"slur", {}, {Tag16(18, 1), Tag16(28, 0), TagXY(1, 0, -10), TagXY(6, 20, -20)}});
      b.Add({"ornm", B16(7), {Tag16(28, 0), Tag16(18, 2)}});
      b.Add({"glis", {}, {}});
      b.Add(Event(300));
      b.Add(Stem({Tag(22, {0, 2})}));
      b.Add(Note(4, 6));
      b.Add({"glis", {}, {}});
      b.Add(Accidental(3));
      b.Add({"pren", {7}, {}});
      b.Add({"ornm", B16(1), {}});
      b.Add({"acdl", {4}, {TagId(3, "ornm")}});
      b.Add({"slur", {}, {Tag16(18, 1), TagXY(1, 0, -10), TagXY(5, -20, -20)}});
      b.Add({"ornm", B16(10), {Tag16(18, 2)}});
      b.Add({"tmpo", Cat({B16(-1), B16(1), B16(4), B16(100)}), {TagXY(1, 0, -40)}});
      b.Add(MeasureStart(600));
      b.Add(Barline(1, 2 - staff));
    }
    if (!Write(folder, "spanners.nif", b.File())) return 1;
  }
  return 0;
}
