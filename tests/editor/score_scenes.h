#pragma once
// The scenes of the score drawing's reviewed golden images (golden/*.png, made only by the
// separate tool editor_goldens): systems laid out by the test's engraver and drawn through
// the editor's page and system drawing at half size (a line spacing of 10 pixels).
//
//   signatures   every clef, full and small; key signatures of 7 sharps and 7 flats with their
//                cancelling naturals; time signatures
//   barlines     every barline kind on a two-staff system, repeats, endings, measure numbers
//   notes        chords with seconds, ledger lines, accidentals, dots, flags of 8th to 64th
//                notes up and down, grace notes, rests of every value, a multi-measure rest
//   beams        beams of 2 to 8 stems rising and falling, up and down, of 1 to 3 levels,
//                and a beam across the two staves
//   marks        ties and slurs above and below, hairpins, dynamics, pedal marks and lines,
//                articulations, tempo marks and words, a trill, an arpeggio, a tuplet, line
//                marks, a rehearsal mark, a chord symbol, text in each built-in style
//   lyrics       two verses of lyrics with hyphens and an extender
//   chords       chord symbols with their diagrams over a staff: open strings, crosses, a
//                barre with its position mark, a bass note, sharps and flats
//   page         a whole page: heading, staff labels, brackets and braces, page number
//   brackets     a four-staff system grouped as Bracketing Options groups it: a bracket over
//                the four staves, a brace over each pair
//
// Each function returns the scene on a white image, or a null image when the music font is
// missing. `omit` leaves one small glyph out where a scene names one (the test that shows the
// comparison catches a missing glyph).

#include <QImage>
#include <functional>
#include <string>
#include <vector>

namespace vuvoze::test {

enum class Omit { kNothing, kStaccato, kFlag, kDot, kFretDot, kBrace, kBracket };

// Given the scene's score once it is laid out, before it is drawn (the goldens tool writes it
// as a score file, to open the scene in the program).
class SceneScore;
using SceneSink = std::function<void(SceneScore&)>;

QImage DrawSignaturesScene(const SceneSink& keep = {});
QImage DrawBarlinesScene(const SceneSink& keep = {});
QImage DrawNotesScene(Omit omit = Omit::kNothing, const SceneSink& keep = {});
QImage DrawBeamsScene(const SceneSink& keep = {});
QImage DrawMarksScene(Omit omit = Omit::kNothing, const SceneSink& keep = {});
QImage DrawLyricsScene(const SceneSink& keep = {});
QImage DrawChordSymbolsScene(Omit omit = Omit::kNothing, const SceneSink& keep = {});
QImage DrawPageScene(const SceneSink& keep = {});
QImage DrawBracketsScene(Omit omit = Omit::kNothing, const SceneSink& keep = {});

// Every scene with the name of its golden image.
struct NamedScene {
  const char* file;
  std::function<QImage(const SceneSink&)> draw;
};
std::vector<NamedScene> ScoreScenes();

}  // namespace vuvoze::test
