#include "score_scenes.h"

#include <QPainter>
#include <algorithm>
#include <cstring>
#include <iterator>

#include "editor/score_drawer.h"
#include "engraving.h"
#include "music_font.h"
#include "platform/gfx/draw_context.h"

namespace vuvoze::test {
namespace {

constexpr int kS = kSceneStaffHeight / 4;  // line spacing, page units
constexpr int kStaffGap = 140;             // between the staves of a system
constexpr int kGrandStaffHeight = 2 * kSceneStaffHeight + kStaffGap;
constexpr int kSystemLeft = 160, kSystemRight = 2400;
constexpr int kSystemGap = 260;  // between systems
constexpr int kFirstSystemTop = 300;
const CZoomRatio kHalf(1, 2);

// The settings of every scene: the designed colours, measure numbers at every barline, no
// greyed staves, tuplets in square brackets.
CDrawSettings SceneSettings() {
  CDrawSettings s = CDrawSettings::Of(nullptr);
  s.m_dwViewOptions = 2u << kViewMeasureNumbersShift;
  s.m_nController = 0;
  s.m_wDocOptions38 = uint16_t((s.m_wDocOptions38 & ~kDocTupletStyleMask) | 2);
  return s;
}

// A score of grand-staff systems (two staves joined by a brace) on page 0.
struct GrandStaffScore {
  explicit GrandStaffScore(int systems) {
    ok = score.ok() && score.SetStaves({0x100 | 0x200, 0x100 | 0x400}) && score.AddPage();
    for (int s = 0; ok && s < systems; ++s) {
      const int top = kFirstSystemTop + s * (kGrandStaffHeight + kSystemGap);
      ok = score.AddSystem(
          0, Rect16(kSystemLeft, top, kSystemRight, top + kGrandStaffHeight),
          {{Rect16(kSystemLeft, top, kSystemRight, top + kSceneStaffHeight)},
           {Rect16(kSystemLeft, top + kSceneStaffHeight + kStaffGap, kSystemRight, top + kGrandStaffHeight)}});
    }
  }
  // An engraver on row 1 for one staff of one system.
  Engraver Staff(int system, int staff) {
    ok = ok && score.Enter(1, 0, system, staff);
    Engraver e(score, 1);
    if (staff == 0)
      e.SetNeighbours(kSceneStaffHeight + kStaffGap, 0);
    else
      e.SetNeighbours(0, kStaffGap);
    return e;
  }
  SceneScore score;
  bool ok = false;
};

// Draws the systems of page 0 into an image of their rectangle (with room around it) at half
// size.
QImage Render(SceneScore& score, const CDrawSettings& settings, const SceneSink& keep, int marginTop = 120,
              int marginBottom = 120) {
  ScoreHeader* h = score.header;
  if (keep) keep(score);
  if (!score.Enter(1, 0, 0, 0)) return {};
  const int systems = GetSystemCount(h, 1);
  Rect all{};
  for (int s = 0; s < systems; ++s) {
    Rect r;
    if (!GoToSystem(h, 1, s) || !score.context->GetSystemRect(1, &r)) return {};
    all = s == 0 ? r
                 : Rect{std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
                        std::max(all.bottom, r.bottom)};
  }
  const int left = kHalf.Scale(all.left) - 40, top = kHalf.Scale(all.top - marginTop);
  QImage image(kHalf.Scale(all.right) + 20 - left, kHalf.Scale(all.bottom + marginBottom) - top, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.translate(-left, -top);
  CDrawContext dc(&painter);
  CScoreDrawer drawer(*score.context, dc, {}, settings);
  for (int s = 0; s < systems; ++s) {
    if (!score.Enter(1, 0, s, 0)) return {};
    drawer.DrawSystem(1, kHalf, false);
  }
  return image;
}

EngravedChord Note(int x, int value, bool up, std::vector<EngravedNote> notes, int dots = 0) {
  EngravedChord c;
  c.x = x;
  c.value = value;
  c.up = up;
  c.notes = std::move(notes);
  c.dots = dots;
  return c;
}

}  // namespace

QImage DrawSignaturesScene(const SceneSink& keep) {
  if (LoadMusicFont().isEmpty()) return {};
  GrandStaffScore g(2);
  {
    // Every clef: the small forms of a change on the upper staff, the full forms below.
    Engraver upper = g.Staff(0, 0);
    upper.Clef(20, 1);
    int x = 150;
    for (int code : {129, 130, 131, 132, 133, 134, 135, 136, 137, 138}) {
      upper.Clef(x, code);
      x += 120;
    }
    Engraver lower = g.Staff(0, 1);
    x = 20;
    for (int code : {2, 3, 4, 5, 6, 7, 8, 9, 10}) {
      lower.Clef(x, code);
      x += 140;
    }
  }
  {
    Engraver upper = g.Staff(1, 0);
    upper.Clef(20, 1);
    upper.KeySignature(100, 1, 0, 0, 16, 7);
    upper.TimeSignature(320, 0, 4);
    upper.Barline(400, 129);
    upper.KeySignature(430, 1, 16, 7, 1, 7);  // seven sharps cancelled, seven flats
    upper.TimeSignature(820, 3, 4);
    upper.TimeSignature(920, 6, 8);
    upper.TimeSignature(1020, 12, 8);
    upper.TimeSignature(1150, 0, 2);
    upper.TimeSignature(1250, 2, 2);
    Engraver lower = g.Staff(1, 1);
    lower.Clef(20, 2);
    lower.KeySignature(100, 2, 0, 0, 1, 7);
    lower.TimeSignature(320, 0, 4);
    lower.Barline(400, 129);
    lower.KeySignature(430, 2, 1, 7, 16, 3);   // from flats to sharps: every flat cancelled
    lower.KeySignature(820, 2, 16, 3, 16, 1);  // three sharps to one: two naturals
    lower.Clef(1000, 4);
    lower.KeySignature(1090, 4, 0, 0, 1, 2);
  }
  if (!g.ok) return {};
  return Render(g.score, SceneSettings(), keep);
}

QImage DrawBarlinesScene(const SceneSink& keep) {
  if (LoadMusicFont().isEmpty()) return {};
  GrandStaffScore g(1);
  const int types[] = {129, 131, 132, 136, 137, 140, 130, 133, 134, 135, 138, 139, 142, 143, 144, 145, 146};
  for (int staff = 0; staff < 2; ++staff) {
    Engraver e = g.Staff(0, staff);
    e.Clef(20, staff == 0 ? 1 : 2);
    int x = 120;
    int number = 1;
    for (int type : types) {
      uint8_t ending = 0;
      int endings = 1;
      if (number == 3) ending = 0x01;  // the first ending starts here
      if (number == 5) ending = 0x10;  // and closes here
      if (number == 8) {
        ending = 0x01;  // an ending for the first and second time
        endings = 2;
      }
      e.Barline(x, type, number++, ending, endings);
      x += 125;
    }
  }
  if (!g.ok) return {};
  return Render(g.score, SceneSettings(), keep, 160);
}

QImage DrawNotesScene(Omit omit, const SceneSink& keep) {
  if (LoadMusicFont().isEmpty()) return {};
  GrandStaffScore g(2);
  {
    Engraver e = g.Staff(0, 0);
    e.Clef(20, 1);
    // Chords with seconds, the upper note of a second on the other side of the stem.
    e.Chord(Note(130, 4, true, {{129}, {130, 0, true}, {133}}));
    e.Chord(Note(230, 4, false, {{133}, {134, 0, true}, {136}}));
    // Ledger lines above and below.
    e.Chord(Note(330, 2, true, {{142}}));
    e.Chord(Note(420, 3, true, {{122}}));
    e.Chord(Note(510, 4, false, {{144}, {140}}));
    // Accidentals.
    int x = 610;
    for (int accidental : {0x80, 0x20, 0x08, 0xC0, 0x30}) {
      e.Chord(Note(x, 4, true, {{131, accidental}}));
      x += 90;
    }
    // Dots on a line and in a space, one and two.
    e.Chord(Note(1080, 3, true, {{132}}, omit == Omit::kDot ? 0 : 1));
    e.Chord(Note(1180, 4, false, {{135}, {137}}, 2));
    // Flags of 8th to 64th notes, stems up then down.
    x = 1310;
    for (int value : {5, 6, 7, 8}) {
      EngravedChord c = Note(x, value, true, {{129}});
      if (omit == Omit::kFlag && value == 5) c.value = 4;
      e.Chord(c);
      x += 80;
    }
    for (int value : {5, 6, 7, 8}) {
      e.Chord(Note(x, value, false, {{135}}));
      x += 80;
    }
    e.Barline(2000, 129);
    // Grace notes before a quarter.
    EngravedChord grace = Note(2040, 5, true, {{134}});
    grace.grace = true;
    e.Chord(grace);
    grace.x = 2080;
    grace.value = 6;
    grace.notes = {{133}};
    e.Chord(grace);
    e.Chord(Note(2130, 4, true, {{131}}));

    Engraver lower = g.Staff(0, 1);
    lower.Clef(20, 2);
    lower.Chord(Note(130, 3, false, {{134}, {135, 0, true}}));
    lower.Chord(Note(230, 2, true, {{126}}, 1));
    lower.Chord(Note(330, 4, true, {{124, 0x20}, {128}}));
    lower.Barline(2000, 129);
  }
  {
    // Rests of every value, dotted rests and a multi-measure rest.
    Engraver e = g.Staff(1, 0);
    e.Clef(20, 1);
    int x = 120;
    for (int value = 1; value <= 9; ++value) {
      e.Rest(x, value);
      x += 110;
    }
    e.Rest(x, 4, 1);
    e.Barline(x + 80, 129);
    e.Rest(x + 140, 0x80 | 12);
    e.Barline(x + 340, 129);
    Engraver lower = g.Staff(1, 1);
    lower.Clef(20, 2);
    lower.Rest(300, 2);
    lower.Rest(600, 3);
    lower.Rest(900, 5, 1);
  }
  if (!g.ok) return {};
  return Render(g.score, SceneSettings(), keep);
}

QImage DrawBeamsScene(const SceneSink& keep) {
  if (LoadMusicFont().isEmpty()) return {};
  GrandStaffScore g(2);
  {
    Engraver e = g.Staff(0, 0);
    e.Clef(20, 1);
    auto run = [&](int x0, int dx, int count, int value, bool up, std::vector<int> steps, int tipFirst, int tipLast,
                   int levels, uint16_t id, std::vector<std::pair<int, int>> stemLevels = {}) {
      std::vector<EngravedChord> chords;
      for (int i = 0; i < count; ++i) {
        EngravedChord c = Note(x0 + i * dx, value, up, {{steps[size_t(i) % steps.size()]}});
        const int l = i == 0 ? 0 : levels, r = i == count - 1 ? 0 : levels;
        c.levelsLeft = stemLevels.empty() ? l : stemLevels[size_t(i)].first;
        c.levelsRight = stemLevels.empty() ? r : stemLevels[size_t(i)].second;
        chords.push_back(c);
      }
      e.BeamRun(chords, levels, tipFirst, tipLast, id);
    };
    // Two eighths falling, three rising with stems down, four level sixteenths.
    run(120, 80, 2, 5, true, {134, 131}, -50, -30, 1, 1);
    run(330, 80, 3, 5, false, {129, 131, 133}, 140, 110, 1, 2);
    run(620, 70, 4, 6, true, {131}, -40, -40, 2, 3);
    // An eighth, two sixteenths and two eighths: the second level between the sixteenths only.
    run(960, 70, 5, 6, true, {130, 131, 132, 133, 134}, -50, -20, 2, 4, {{0, 1}, {1, 2}, {2, 1}, {1, 1}, {1, 0}});
    // Six 32nds falling with stems down.
    run(1380, 60, 6, 7, false, {133, 132, 131, 130, 129, 128}, 120, 150, 3, 5);
    e.Barline(1780, 129);
    Engraver lower = g.Staff(0, 1);
    lower.Clef(20, 2);
    // Across the staves: the lower staff's notes with stems up, the others shown on the staff
    // above with stems down, one beam in the gap between the staves.
    std::vector<EngravedChord> cross;
    for (int i = 0; i < 4; ++i) {
      EngravedChord c =
          i % 2 == 0 ? Note(200 + i * 90, 5, true, {{133}}) : Note(200 + i * 90, 5, false, {{128, 0, false, 0x20}});
      c.levelsLeft = i == 0 ? 0 : 1;
      c.levelsRight = i == 3 ? 0 : 1;
      cross.push_back(c);
    }
    lower.BeamRun(cross, 1, -70, -70, 6);
    lower.Barline(1780, 129);
  }
  {
    Engraver e = g.Staff(1, 0);
    e.Clef(20, 1);
    std::vector<EngravedChord> seven, eight;
    for (int i = 0; i < 8; ++i) {
      EngravedChord c = Note(120 + i * 70, 5, true, {{128 + i}});
      c.levelsLeft = i == 0 ? 0 : 1;
      c.levelsRight = i == 7 ? 0 : 1;
      eight.push_back(c);
    }
    e.BeamRun(eight, 1, -40, -90, 7);  // eight eighths rising
    for (int i = 0; i < 7; ++i) {
      EngravedChord c = Note(800 + i * 70, 6, false, {{137 - i}});
      c.levelsLeft = i == 0 ? 0 : 2;
      c.levelsRight = i == 6 ? 0 : 2;
      seven.push_back(c);
    }
    e.BeamRun(seven, 2, 110, 160, 8);  // seven sixteenths falling, stems down
    e.Barline(1400, 129);
  }
  if (!g.ok) return {};
  return Render(g.score, SceneSettings(), keep);
}

QImage DrawMarksScene(Omit omit, const SceneSink& keep) {
  if (LoadMusicFont().isEmpty()) return {};
  GrandStaffScore g(2);
  {
    Engraver e = g.Staff(0, 0);
    e.Clef(20, 1);
    // Articulations, each on its own note: byte (21-26 as 0-5) and value.
    const std::pair<int, uint8_t> marks[] = {
        {0, 0x80},  // staccato above
        {0, 0x30},  // tenuto below
        {0, 0x08},  // accent above
        {0, 0x03},  // soft accent below
        {4, 0x02},  // fermata above
        {1, 0x82},  // mordent above with a sharp
        {2, 0xC0},  // inverted mordent below
        {3, 0x80},  // turn above
        {5, 0x03},  // tremolo, three strokes
        {4, 0x40},  // up bow
        {4, 0x80},  // down bow
    };
    int x = 120;
    bool up = true;
    for (const auto& [byte, value] : marks) {
      EngravedChord c = Note(x, 4, up, {{up ? 131 : 133}});
      if (!(omit == Omit::kStaccato && x == 120)) c.articulations[byte] = value;
      e.Chord(c);
      x += 95;
      up = !up;
    }
    // A tie above and one below, a slur above and one below.
    e.Chord(Note(1200, 4, false, {{133}}));
    e.Chord(Note(1300, 4, false, {{133}}));
    e.Tie(Engraver::NotePoint(1200, 133, false), Engraver::NotePoint(1300, 133, false), false);
    e.Chord(Note(1400, 4, true, {{130}}));
    e.Chord(Note(1500, 4, true, {{130}}));
    e.Tie(Engraver::NotePoint(1400, 130, true), Engraver::NotePoint(1500, 130, true), true);
    e.Chord(Note(1620, 4, false, {{134}}));
    e.Chord(Note(1720, 4, false, {{136}}));
    e.Chord(Note(1820, 4, false, {{135}}));
    e.Slur(Engraver::NotePoint(1620, 137, false), Engraver::NotePoint(1820, 138, false), false, 11);
    e.Chord(Note(1950, 4, true, {{129}}));
    e.Chord(Note(2050, 4, true, {{131}}));
    e.Chord(Note(2150, 4, true, {{128}}));
    e.Slur(Engraver::NotePoint(1950, 126, true), Engraver::NotePoint(2150, 125, true), true, 12);

    Engraver lower = g.Staff(0, 1);
    lower.Clef(20, 2);
    // Hairpins, dynamics, a pedal line with a change and the pedal marks.
    lower.Dynamic(120, 110, 4);  // pp
    lower.Hairpin(Rect16(200, 100, 560, 130), 1);
    lower.Dynamic(580, 110, 8);  // f
    lower.Hairpin(Rect16(660, 100, 1020, 130), 2);
    lower.Dynamic(1040, 110, 7);   // mf
    lower.Dynamic(1160, 110, 11);  // sfz
    lower.PedalLine(Rect16(1280, 100, 1760, 140), 16, {240}, 21);
    lower.PaletteMark("pedl", 1820, 100, 1);
    lower.PaletteMark("pedl", 2100, 100, 0);
  }
  {
    Engraver e = g.Staff(1, 0);
    e.Clef(20, 1);
    e.TempoMark(Rect16(100, -120, 260, -40), 4, 120);
    e.TempoWord(300, -70, 5);
    e.PaletteMark("fing", 620, -80, 1);  // rehearsal mark 1
    // A chord symbol: C minor 7 on the third fret.
    const int chord = e.Chord(Note(760, 4, true, {{128}, {130}, {132}}));
    (void)chord;
    const int guch = g.score.Append(1, "guch", Rect16(720, -200, 860, -40));
    uint8_t* r = e.At(guch);
    r[16] = 1;                    // C
    std::memcpy(r + 18, "m", 2);  // minor
    std::memcpy(r + 22, "7", 2);
    r[38] = 0x65;  // six strings, five fret lines
    r[39] = 3;     // from the third fret
    const uint16_t strings[] = {0x20, 0x11, 0x13, 0x11, 0x12, 0x11};
    for (int s = 0; s < 6; ++s) SetRecU16(r, 40 + 2 * s, strings[s]);
    SetRecU16(r, 40 + 2, uint16_t(strings[1] | 0x80 | 1 << 8 | 5 << 12));  // a barre over strings 1-5
    // A trill with its wave, an arpeggio and an arpeggio ending in an arrow.
    e.Trill(Rect16(960, -60, 1300, -40), 1);
    e.Chord(Note(980, 2, true, {{131}}));
    e.Arpeggio(Rect16(1400, Engraver::StepY(136) - 10, 1412, Engraver::StepY(128) + 10), 0);
    e.Chord(Note(1420, 4, true, {{128}, {132}, {136}}));
    e.Arpeggio(Rect16(1520, Engraver::StepY(137) - 10, 1532, Engraver::StepY(129) + 10), 1);
    e.Chord(Note(1540, 4, true, {{129}, {133}, {137}}));
    // A triplet of beamed eighths under a bracket.
    std::vector<EngravedChord> triplet;
    for (int i = 0; i < 3; ++i) {
      EngravedChord c = Note(1680 + i * 80, 5, true, {{131 + i}});
      c.levelsLeft = i == 0 ? 0 : 1;
      c.levelsRight = i == 2 ? 0 : 1;
      if (i == 0) c.afterStem = [&e] { e.Tuplet(Rect16(1680, -110, 1880, -60), 3, 2, false); };
      triplet.push_back(c);
    }
    e.BeamRun(triplet, 1, -50, -30, 31);
    Engraver lower = g.Staff(1, 1);
    lower.Clef(20, 2);
    // Line marks and text in every built-in style.
    lower.LineMark("all8", "all^", Rect16(120, -60, 560, -30), 4096, 41);
    lower.LineMark("cres", "cre^", Rect16(620, 100, 1100, 130), 1, 42);
    lower.LineMark("ritt", "rit^", Rect16(1150, -60, 1500, -30), 16, 43);
    const char* texts[] = {"Default", "Lyric", "Title", "Composer", "Instrument"};
    for (int style = 0; style < 5; ++style)
      lower.Text(1560 + (style % 3) * 300 + (style / 3) * 100, -90 + (style / 3) * 230, texts[style], style);
  }
  if (!g.ok) return {};
  return Render(g.score, SceneSettings(), keep, 200, 160);
}

QImage DrawLyricsScene(const SceneSink& keep) {
  if (LoadMusicFont().isEmpty()) return {};
  SceneScore score;
  if (!score.ok() || !score.SetStaves({0}) || !score.AddPage() ||
      !score.AddSystem(0, Rect16(kSystemLeft, kFirstSystemTop, kSystemRight, kFirstSystemTop + kSceneStaffHeight),
                       {{Rect16(kSystemLeft, kFirstSystemTop, kSystemRight, kFirstSystemTop + kSceneStaffHeight)}}) ||
      !score.Enter(1, 0, 0, 0))
    return {};
  Engraver e(score, 1);
  e.Clef(20, 1);
  // The staff's own lyric line, below the stems.
  score.header->m_aRow[1].m_pStaff->m_nFileValue = 150;
  const std::string verses[] = {
      Verses({{0x0E, "Hal"}, {0x0E, "Glo"}}), Verses({{0x0E, "le"}, {0x0E, "ri"}}),
      Verses({{0x0E, "lu"}, {0x0F, "a"}}),    Verses({{0x0D, "jah,"}, {0x0F, ""}}),
      Verses({{0x0D, "sing"}, {0x0F, ""}}),   Verses({{0x0F, "now"}, {0x0D, "in"}}),
      Verses({{0x0F, ""}, {0x0E, "ex"}}),     Verses({{0x0D, "all!"}, {0x0D, "celsis."}}),
  };
  const int steps[] = {131, 132, 133, 131, 134, 133, 132, 131};
  for (int i = 0; i < 8; ++i) {
    e.Chord(Note(140 + i * 200, 4, i < 4, {{steps[i]}}));
    e.Lyric(verses[i]);
    if (i == 3) e.Barline(140 + i * 200 + 110, 129);
  }
  e.Barline(1780, 133);
  return Render(score, SceneSettings(), keep, 120, 200);
}

// Chord symbols over a staff, each above its chord: a label of root, tonality, extension,
// augmentation and bass, and a diagram of six strings where -1 marks a string not played and
// 0 an open one.
struct ChordSymbolPlan {
  int x;
  uint8_t root, bass;
  const char *tonality, *extension, *augmentation;
  int baseFret;
  int rows[6];
  int barreFrom = -1, barreTo = -1;  // a barre on row 1
};

QImage DrawChordSymbolsScene(Omit omit, const SceneSink& keep) {
  if (LoadMusicFont().isEmpty()) return {};
  SceneScore score;
  if (!score.ok() || !score.SetStaves({0}) || !score.AddPage() ||
      !score.AddSystem(0, Rect16(kSystemLeft, kFirstSystemTop, kSystemRight, kFirstSystemTop + kSceneStaffHeight),
                       {{Rect16(kSystemLeft, kFirstSystemTop, kSystemRight, kFirstSystemTop + kSceneStaffHeight)}}) ||
      !score.Enter(1, 0, 0, 0))
    return {};
  Engraver e(score, 1);
  e.Clef(20, 1);
  const ChordSymbolPlan plans[] = {
      {160, 1, 0, "", "", "", 1, {-1, 3, 2, 0, 1, 0}},                           // C
      {460, 5, 0, "", "7", "", 1, {3, 2, 0, 0, 0, 1}},                           // G7
      {760, 1 | 0x40, 5 | 0x40, "m", "7", "", 4, {1, 1, 3, 1, 2, 1}, 0, 5},      // C#m7/G#
      {1060, 7 | 0x80, 0, "", "13", "", 6, {1, -1, 1, 2, 3, -1}},                // Bb13
      {1360, 2, 0, "", "", "sus", 1, {-1, -1, 0, 2, 3, 3}},                      // Dsus
      {1660, 6 | 0x80, 0, "M", "7", "", 4, {1, -1, 2, 2, 1, -1}},                // Abmaj7
  };
  const int steps[] = {129, 133, 130, 132, 130, 131};
  for (size_t i = 0; i < std::size(plans); ++i) {
    const ChordSymbolPlan& p = plans[i];
    e.Chord(Note(p.x + 60, 2, true, {{steps[i]}, {steps[i] + 2}, {steps[i] + 4}}));
    const int at = score.Append(1, "guch", Rect16(p.x, -200, p.x + 140, -40));
    if (at < 0) return {};
    uint8_t* r = e.At(at);
    r[16] = p.root;
    r[17] = p.bass;
    std::strncpy(reinterpret_cast<char*>(r + 18), p.tonality, 3);
    std::strncpy(reinterpret_cast<char*>(r + 22), p.extension, 5);
    std::strncpy(reinterpret_cast<char*>(r + 28), p.augmentation, 9);
    r[38] = 0x65;
    r[39] = uint8_t(p.baseFret);
    for (int s = 0; s < 6; ++s) {
      const int row = p.rows[s];
      // The C chord's string 4 (its first-fret dot) is the glyph the comparison must miss.
      if (omit == Omit::kFretDot && i == 0 && s == 4) continue;
      uint16_t word = row < 0 ? 0x20 : uint16_t(0x10 | row);
      if (s == p.barreFrom) word |= uint16_t(0x80 | 1 << 8 | p.barreTo << 12);
      SetRecU16(r, 40 + 2 * s, word);
    }
  }
  e.Barline(1900, 133);
  return Render(score, SceneSettings(), keep, 260, 80);
}

QImage DrawPageScene(const SceneSink& keep) {
  if (LoadMusicFont().isEmpty()) return {};
  SceneScore score;
  // Two staves in a bracket and a piano's two in a brace.
  if (!score.ok() || !score.SetStaves({0x10 | 0x20, 0x10 | 0x40, 0x100 | 0x200, 0x100 | 0x400}) || !score.AddPage())
    return {};
  const char* names[][2] = {{"Violin I", "Vl. I"}, {"Violin II", "Vl. II"}, {"Piano", "Pno."}, {"Piano", "Pno."}};
  for (int i = 0; i < 4; ++i) score.SetStaffName(i, names[i][0], names[i][1]);
  std::strcpy(score.header->m_szTitle, "Sonatina");
  std::strcpy(score.header->m_szComposer, "Anna Composer");
  score.header->m_nTempo = 96;
  score.header->m_nTempoNote = 4;
  ScorePart* part = score.header->m_aRow[kEditRow].m_pPart;
  part->m_aSettingBytes[0] = 0x03;  // the heading shows title and composer
  part->m_nSetting = 150;           // the title line's y
  const int left = 420, right = 2450, staffTops[] = {0, 200, 400, 580};
  for (int s = 0; s < 3; ++s) {
    const int top = 560 + s * 900;
    std::vector<StaffPlan> staves;
    for (int t : staffTops)
      staves.push_back({Rect16(s == 0 ? left : 300, top + t, right, top + t + kSceneStaffHeight)});
    if (!score.AddSystem(0, Rect16(s == 0 ? left : 300, top, right, top + 660), staves)) return {};
  }
  for (int s = 0; s < 3; ++s)
    for (int t = 0; t < 4; ++t) {
      if (!score.Enter(1, 0, s, t)) return {};
      Engraver e(score, 1);
      e.SetNeighbours(t < 3 ? staffTops[t + 1] - staffTops[t] : 0,
                      t > 0 ? staffTops[t] - staffTops[t - 1] - kSceneStaffHeight : 0);
      e.Clef(20, t == 3 ? 2 : 1);
      if (s == 0) e.TimeSignature(110, 3, 4);
      for (int m = 0; m < 3; ++m) {
        const int x = 220 + m * 600;
        e.Chord(Note(x, 4, true, {{129 + m + t}}));
        e.Chord(Note(x + 200, 4, false, {{133 - t}}));
        e.Chord(Note(x + 400, 4, t % 2 == 0, {{131}, {135}}));
        e.Barline(x + 540, 129, s * 3 + m + 1);
      }
    }
  // The labels: full names on the first system, short ones after.
  if (keep) keep(score);
  CDrawSettings settings = SceneSettings();
  settings.m_dwViewOptions |= 3u << kViewLabelModeShift;
  const CZoomRatio third(1, 3);
  QImage image(2550 / 3, 3300 / 3, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  CDrawContext dc(&painter);
  CScoreDrawer drawer(*score.context, dc, {}, settings);
  if (!score.Enter(1, 0, 0, 0) || !drawer.DrawPage(1, third, false)) return {};
  return image;
}

QImage DrawBracketsScene(Omit omit, const SceneSink& keep) {
  if (LoadMusicFont().isEmpty()) return {};
  // The group words Bracketing Options writes for a bracket over the four staves, a brace
  // (grand staff) over each pair and the barlines broken by the braces (barline groups in
  // bits 0-3, brackets in 4-7, braces in 8-11; 1 member, 2 first, 4 last).
  std::vector<uint16_t> groups = {0x333, 0x515, 0x313, 0x555};
  if (omit == Omit::kBrace) groups[0] &= ~0xF00, groups[1] &= ~0xF00;  // the upper brace's one glyph
  if (omit == Omit::kBracket)
    for (uint16_t& g : groups) g &= ~0x0F0;
  SceneScore score;
  if (!score.ok() || !score.SetStaves(groups) || !score.AddPage()) return {};
  const int step = kSceneStaffHeight + kStaffGap, top = kFirstSystemTop;
  std::vector<StaffPlan> staves;
  for (int t = 0; t < 4; ++t)
    staves.push_back({Rect16(kSystemLeft, top + t * step, 1400, top + t * step + kSceneStaffHeight)});
  if (!score.AddSystem(0, Rect16(kSystemLeft, top, 1400, top + 3 * step + kSceneStaffHeight), staves)) return {};
  for (int t = 0; t < 4; ++t) {
    if (!score.Enter(1, 0, 0, t)) return {};
    Engraver e(score, 1);
    e.SetNeighbours(t < 3 ? step : 0, t > 0 ? kStaffGap : 0);
    e.Clef(20, t % 2 == 0 ? 1 : 2);
    e.TimeSignature(110, 4, 4);
    e.Chord(Note(300, 4, true, {{131}}));
    e.Barline(600, 129, 1);
    e.Chord(Note(800, 2, false, {{133}}));
    e.Barline(1220, 129, 2);
  }
  return Render(score, SceneSettings(), keep);
}

std::vector<NamedScene> ScoreScenes() {
  return {
      {"signatures.png", [](const SceneSink& keep) { return DrawSignaturesScene(keep); }},
      {"barlines.png", [](const SceneSink& keep) { return DrawBarlinesScene(keep); }},
      {"notes.png", [](const SceneSink& keep) { return DrawNotesScene(Omit::kNothing, keep); }},
      {"beams.png", [](const SceneSink& keep) { return DrawBeamsScene(keep); }},
      {"marks.png", [](const SceneSink& keep) { return DrawMarksScene(Omit::kNothing, keep); }},
      {"lyrics.png", [](const SceneSink& keep) { return DrawLyricsScene(keep); }},
      {"chords.png", [](const SceneSink& keep) { return DrawChordSymbolsScene(Omit::kNothing, keep); }},
      {"page.png", [](const SceneSink& keep) { return DrawPageScene(keep); }},
      {"brackets.png", [](const SceneSink& keep) { return DrawBracketsScene(Omit::kNothing, keep); }},
  };
}

}  // namespace vuvoze::test
