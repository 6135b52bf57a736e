#pragma once
// Reading one straightened zone: its shapes are found and cleaned (zone_cleanup.h), cut into
// lines and measured (text_lines.h); lines of one paragraph share their measures, shapes that
// reach into a neighbouring line are cut, lines that are not text are rejected, and every
// other line is read word by word through the run's reader and output.

#include <vector>

#include "images/engine_image.h"
#include "textocr/engine_run.h"
#include "textocr/text_lines.h"
#include "textocr/zone_cleanup.h"

namespace vuvoze::textocr {

// A zone whose mean character is smaller than this (pixels) is not read.
constexpr double kMinCharSize = 8.0;
// Lines shorter than this (base minus top, pixels) are not text.
constexpr double kMinLineHeight = 8.0;
// Font size in points from a line height g in pixels at r dpi: trunc((g x 105 / r + 1) / 2) x 2.
constexpr double kPointsPerInchOfCapHeight = 105.0;
// Shapes smaller than (mean height / 8) x (pitch / 7) pixels are specks, not characters.
constexpr int kSpeckHeightDivisor = 8;
constexpr int kSpeckPitchDivisor = 7;
// A line is not text when more than 3/4 of its shapes score below this.
constexpr double kRejectScore = 0.1;
// Reclassify with the height the classification found when it differs by this share and the
// mean score is below kRetryMeanScore.
constexpr double kHeightMismatch = 0.2;
constexpr double kRetryMeanScore = 0.75;
// A line of small letters only (no ascender, no capital) has its top line at their tops, and
// the networks then read the letters that have capitals of the same form as capitals ("we saw"
// read "We SaW"). Such a line is known by the letters that have none (kXHeightOnly) read at
// least kSureXHeightLetter with their tops level with the top line (within kXTopLow of the
// line's height), when they outnumber the letters read as tall there (kTallAtTop): its top
// line becomes its x-height line, and the top line is put kXHeightShare higher.
constexpr const char* kXHeightOnly = "aemnr";
constexpr const char* kTallAtTop = "bdfhklt0123456789ABDEFGHIJKLMNPQRTY";
constexpr double kSureXHeightLetter = 0.5;
// Rejected lines larger than this in both sides (pixels) are reported as pictures.
constexpr int kMinPictureSide = 15;
// Paragraphs.
constexpr double kSameParagraph = 0.1;     // lines closer than this in size share measures
constexpr int kManyChars = 25;             // groups or lines of fewer characters count half
constexpr double kFixedGroupShare = 0.07;  // a group is fixed-pitch below this pitch deviation
constexpr double kAlignedLefts = 0.05;     // paragraph mode: edges aligned within these shares
constexpr double kAlignedRights = 0.1;
constexpr double kFullLineShare = 0.8;  // a line this full continues its paragraph
// Cutting shapes between lines.
constexpr int kMinLinesToCut = 3;
constexpr double kReachBelowTop = 0.25;  // a shape reaching this many heights into the next line
constexpr int kReachAboveBase = 2;
// Underlines: a rule 0 to 10 pixels below the base line, the word within 8 pixels of its ends.
constexpr int kUnderlineSlack = 8;
constexpr int kUnderlineMaxDrop = 10;
// Doubt levels: words of fewer than 4 shapes doubtful below 0.2, longer ones below 0.5.
constexpr int kShortWordShapes = 4;
constexpr double kShortWordDoubt = 0.2;
constexpr double kLongWordDoubt = 0.5;

// Reads the zone (its pixels are not changed), reporting progress from start to end.
void AreaOcr(EngineRun& run, EngineImage& zone, int progressStart, int progressEnd);

// What a zone holds once its shapes are found, cleaned and cut into measured lines.
struct ZoneContent {
  enum class State {
    kEmpty,      // no shapes at all
    kNoShapes,   // none left once frames, rules, lone lines and big objects were taken out
    kTooSmall,   // characters too small to read
    kLines,      // cut into lines (possibly none)
    kCancelled,  // the client cancelled, or the shapes could not be found (reported)
  };
  State state = State::kEmpty;
  ShapeListPtr shapes;      // shapes left outside every line
  ShapeListPtr bigObjects;  // too large for characters
  std::vector<Rule> rules;
  std::vector<TextLine> lines;  // top to bottom, measured
  double meanWidth = 0.0, meanHeight = 0.0;
};
// The first steps of AreaOcr: the zone's shapes, cleaned, fused and cut into measured lines,
// with the progress report between finding and cleaning them.
ZoneContent CutZoneIntoLines(EngineRun& run, const EngineImage& zone, int progressStart, int progressEnd);

// Mean sizes, geometry, pitch and edges of a line whose shapes are in place.
void MeasureLine(TextLine& line);
// Classifies the line's shapes and sets its font size and word gap: non-zero when the line
// is not text. Specks are removed from the line.
int ClassifyLine(EngineRun& run, TextLine& line, int resolution);
// Cuts the line into words, reads and emits them.
void ReadLine(EngineRun& run, TextLine& line, const std::vector<Rule>& rules);
// True when a rule runs under the word (its first and last shapes).
bool IsUnderlined(const ShapeList* word, const std::vector<Rule>& rules, int baseY);

// Lines of one paragraph get common measures (groups of lines similar in size).
void ShareParagraphMeasures(std::vector<TextLine>& lines);
// Cuts shapes that reach from one line into the next (zones of three lines or more).
void CutShapesBetweenLines(std::vector<TextLine>& lines);

}  // namespace vuvoze::textocr
