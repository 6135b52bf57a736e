#pragma once
// The line-symbol localiser: what the classifiers of ties, slurs, hairpins, tuplet brackets
// and ending brackets build on. Its candidates (curves for ties, slurs and hairpins, brackets
// for tuplets, endings), the free band between two staves, the staff a candidate belongs to,
// the writing of accepted candidates into the score and the turning of recognised tie marks
// into ties between notes (line_emission.cpp); the tracers that follow thin strokes
// (line_tracers.cpp) and the shape tests that decide whether a traced stroke is real
// (line_shape_tests.cpp).
//
// The localiser is a stave-parameter block: for every staff in turn it takes over that staff's
// parameters (SelectStaff), so its base always describes the staff being worked on. Sizes:
// W the mean open-head width, B the mean beam thickness, sp the line spacing and v the column
// level of the staff's entry. Coordinates are page pixels, y downwards; run queries read the
// page's run-length form directly, and nothing is allocated on a walk.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/geometry.h"
#include "recognition/geometry/stave_params.h"
#include "store/score_blocks.h"

namespace vuvoze {

// Palette symbol ids of the line symbols.
constexpr int kSymbolTie = 16414;
constexpr int kSymbolSlur = 16436;
constexpr int kSymbolTriplet = 16499;
constexpr int kSymbolCrescendo = 16504;
constexpr int kSymbolDecrescendo = 16505;

class CLineLocalizer;
class CStoreContext;
class ILineSymbolDetectors;

// The stave parameters of any staff of the page (the page recognizer's stave records), and
// the clefs recognised on it.
class IStaveParamsSource {
 public:
  virtual ~IStaveParamsSource() = default;
  // Throws CLocExc_BadNumStave for a staff the page does not have.
  virtual const CStaveParams& GetStaveParams(int n) = 0;
  // Whether rect meets a clef recognised on the page (edges included).
  virtual bool OverlapsClef(const Rect& /*rect*/) const { return false; }
  // Whether an area the page's recognition set apart (a chord diagram) meets rect and holds
  // all of it.
  virtual bool InsideRecognizedArea(const Rect& /*rect*/) const { return false; }
  // The rectangles (page pixels) of the driver's table of areas below the staves, which no
  // slur may cover.
  virtual std::vector<Rect> LowerBandAreas() const { return {}; }
  // The largest share (0 to 1) of the box of a note head recognised on the page (on a stem or
  // stemless) that rect covers; 0 when rect meets none.
  virtual double HeadShareCovered(const Rect& /*rect*/) const { return 0; }
};

// Two arcs of opposite bulge whose left or right ends are nearer than this (pixels) are the
// two edges of one stroke seen from both sides, or noise: neither is kept.
constexpr double kDuplicateArcEndDistance = 10.0;
// A candidate inside a complete tuplet bracket widened by this many pixels on every side is
// part of the bracket.
constexpr int kBracketMargin = 10;

// A point of a traced stroke.
struct TracePoint {
  int32_t x = 0;
  int32_t y = 0;
};

// A traced tie, slur or hairpin.
class CCurveTrace {
 public:
  virtual ~CCurveTrace() = default;
  CCurveTrace() = default;
  CCurveTrace(const CCurveTrace&) = default;
  CCurveTrace& operator=(const CCurveTrace&) = default;

  // Equal rectangle, kind and staff.
  bool IsSameAs(const CCurveTrace& other) const;
  // The y of a leg's straight line at x, taken from its second point; a vertical leg gives
  // its second y.
  int LegAYAt(int x) const;
  int LegBYAt(int x) const;
  // The box spanned by the two ends and the arc. True.
  bool UpdateArcBox();
  // Decides between staff i (the localiser's current staff) and its neighbours: false with
  // `staff` set when the candidate lies in a gap next to staff i, true when it fits no staff.
  bool AssignStaff(CLineLocalizer& localiser, int i, int count);
  // Writes the symbol into the score through the line-symbol inserter (a tie or slur may be
  // written as a slur only with allowSlur): 0 only when a tie or slur was refused, else 1.
  int Emit(ScoreHeader* header, int row, CLineLocalizer& localiser, int allowSlur, CStoreContext* context = nullptr);

  // Shape tests (line_shape_tests.cpp). Whether the space between a hairpin's legs is clean,
  // scanning from its open end at the right (a decrescendo) or at the left (a crescendo).
  bool TestWedgeFromRight(const CLineLocalizer& localiser) const;
  bool TestWedgeFromLeft(const CLineLocalizer& localiser) const;
  // True when this candidate is taken up by other (which may be extended by it or replaced
  // by a copy of it); false when both stay.
  bool MergeInto(CCurveTrace& other) const;
  // True when the candidate is not a tie or slur. `areas` (may be null) holds the page's
  // chord-diagram areas; a candidate meeting one becomes that area.
  bool IsRejected(const CLineLocalizer& localiser, const std::vector<Rect>* areas = nullptr);

  Rect rect{};
  int32_t staff = 0;
  int32_t kind = 0;
  int32_t legA[4] = {0, 0, 0, 0};  // x1, y1, x2, y2
  double legALength = 0;
  int32_t legB[4] = {0, 0, 0, 0};
  double legBLength = 0;
  int32_t insertedId = 0;
  int32_t ends[4] = {0, 0, 0, 0};  // left x, left y, right x, right y
  Rect arcBox{};
  int32_t below = 0;  // 1: the arc lies below its ends
};

// A tuplet bracket: its two hooks and the side its number stands on.
class CLineCandidate {
 public:
  virtual ~CLineCandidate() = default;
  CLineCandidate() = default;
  CLineCandidate(const CLineCandidate&) = default;
  CLineCandidate& operator=(const CLineCandidate&) = default;

  // Store a hook (x1, y1, x2, y2) and widen the bracket's rectangle by it.
  void SetLeftEnd(int x1, int y1, int x2, int y2);
  void SetRightEnd(int x1, int y1, int x2, int y2);
  // n clamped into the page's staves (0 without staves).
  void SetStaff(int n, int staveCount);
  // Where the tuplet number is expected; `width` is its width when one hook is missing.
  Rect GetInnerArea(int width) const;
  // Writes the bracket as a triplet through the line-symbol inserter; nothing when a hook is
  // missing. 1 when written.
  int EmitBracket(ScoreHeader* header, int row, CLineLocalizer& localiser, CStoreContext* context = nullptr);
  // Looks for the missing hook of a one-sided bracket (line_shape_tests.cpp). True.
  bool CompleteBracket(CLineLocalizer& localiser);
  // Takes the end of `half` (a bracket with one end) that this bracket lacks, when the two lie
  // on one side, within three head widths along and two beam thicknesses across, and a 3
  // stands between them (line_brackets.cpp). False (and this bracket as it was) otherwise.
  bool JoinHalf(CLineCandidate& half, CLineLocalizer& localiser);

  int32_t side = 0;  // <= 0: the number above the bracket, > 0: below
  int32_t staff = 0;
  Rect rect{};
  Rect leftEnd{};  // x1, y1, x2, y2 of the left hook
  Rect rightEnd{};
  CLineCandidate* link = nullptr;
  // A half followed from a run shorter than a head: only a half found on its own completes it.
  bool shortHalf = false;
};

// An ending (volta) bracket.
class CEndingCandidate {
 public:
  virtual ~CEndingCandidate() = default;
  // Writes the bracket through the line-symbol inserter (line_endings.cpp): the start of an
  // ending on the barline nearest its left end (unless the stem after that barline is nearer
  // than the bracket is wide, it is a bracket over less than half its measure, which writes
  // nothing, hooks and all), then its end on the barline nearest its right end. 0 when its
  // staff is not the first of its system (endings belong to the system's first staff), else 1.
  int Emit(ScoreHeader* header, int row, CStoreContext* context = nullptr);

  int32_t staff = 0;
  Rect rect{};
  int32_t state = 1;
  uint8_t leftHook = 0;   // a hook at the left end: an ending starts
  uint8_t rightHook = 0;  // a hook at the right end: an ending ends
};

// A beam of the page, as the triplet search looks at it: its staff (the one most of its stems
// stand on), the stems it joins, whether it lies under its notes (their stems down), and its
// line's end points.
struct LineBeam {
  int staff = 0;
  int stems = 0;
  bool below = false;
  Point left{}, right{};
};

// The mean length of the black column runs through row y over columns x0 .. x1 - 1, each
// capped at the beam thickness; 0 when none is black.
double MeanColumnRun(int x0, int y, int x1, const CStaveParams& params);
// base to the |exponent| in int32 by repeated squaring; for a negative exponent 1 divided by
// that (integer division).
int32_t IntPow(int32_t base, int32_t exponent);

// Largest rectangle (rows or columns) the profile tests examine.
constexpr int kMaxLineProfile = 1024;

class CLineLocalizer : public CStaveParams {
 public:
  CLineLocalizer();
  CLineLocalizer(const CLineLocalizer&) = delete;
  CLineLocalizer& operator=(const CLineLocalizer&) = delete;

  // A page starts: its staves, the source of every staff's parameters, the driver's buffers.
  // The classifiers' working values are reset.
  void StartPage(const StavesTable* staves, IStaveParamsSource* source, void* buffers = nullptr);
  // Takes over staff i's parameters as the base.
  void SelectStaff(int i);
  // Another staff's parameters (the current one's are the base).
  const CStaveParams& StaveParamsOf(int i) const;
  // Deletes every candidate.
  void ClearCandidates();
  // The detectors the page pass offers its runs to: the line-symbol classifiers unless others
  // are set (not owned; they outlive their use). nullptr sets the classifiers back.
  void SetDetectors(ILineSymbolDetectors* detectors);
  ILineSymbolDetectors& Detectors() const { return *m_pDetectors; }

  // The page pass (line_page_pass.cpp): every staff's region, from halfway to the staff above
  // to halfway to the staff below (two staff heights above the first, three below the last),
  // is scanned row by row for black runs longer than a note head, which the line-symbol
  // detectors are offered; then the duplicate arcs go and, with Triplets, the brackets are
  // finished. The candidate lists are emptied first. A staff whose parameters have no lines,
  // or that raises a recognition exception, adds nothing.
  void LocatePage(const StavesTable* staves, IStaveParamsSource* source, void* buffers, bool endings, bool triplets);
  // Scans the region of the current staff (right and bottom exclusive): downward from its top
  // row (the first pass), then upward from its bottom row to the row below the top.
  void ScanRegion(int left, int top, int right, int bottom);
  // Offers the runs of the rows top .. bottom - 1 longer than a head to the ending search alone
  // (the band above a staff's region where ending brackets may still stand).
  void ScanForEndings(int left, int top, int right, int bottom);
  // Offers one run ({left, y, right exclusive, y}) to the detectors unless it lies on a staff
  // line or in the core of a curve already found. False when it was not examined.
  bool ExamineRun(const Rect& run, bool firstPass);
  // Whether a row run lies on one of the current staff's lines.
  bool OnStaffLine(const Rect& run) const;
  // The arc detectors for a run: inside the staff unless the run meets a clef, outside when its
  // row is free of tall runs. True when an arc was taken.
  bool FindCurve(const Rect& run, bool firstPass);
  // Drops arcs that are the other side of an arc of opposite bulge, and arcs bulging downward
  // above the first staff with the upward arcs they span. True when any went.
  bool RemoveDuplicateCurves();
  // Whether rect lies inside a bracket with both hooks, widened by kBracketMargin.
  bool IsInsideBracket(const Rect& rect) const;
  // Whether rect (a word the text step read) is part of a bracket with both hooks: inside its
  // rectangle widened by kBracketMargin along it and by its own height across it, where its
  // number stands beside or across its line.
  bool IsPartOfBracket(const Rect& rect) const;
  // Whether rect lies inside an ending bracket found before (edges included).
  bool IsInsideEnding(const Rect& rect) const;
  // Whether rect (a word the text step read) is the number of an ending bracket: under the
  // line of a bracket with a hook at its left end, between its hooks, reaching no further
  // below the line than kEndingNumberDepth times the hook's length.
  bool IsEndingNumber(const Rect& rect) const;

  // The free vertical band at column x next to the current staff on the side of y.
  void GetFreeBand(int x, int y, int* pTop, int* pBottom) const;

  // Writing (line_emission.cpp). Every accepted curve outside the complete tuplet brackets, as
  // a tie or hairpin only; then the arcs not written, as ties or slurs; then the ties resolved,
  // then every bracket, and the endings last; the number of arcs refused. The score's context lets a tie find the
  // side it curves on from its note (without one, the side stays undecided).
  int EmitLineSymbols(ScoreHeader* header, int row, int flag, CStoreContext* context = nullptr);
  // False when the arc lies between a tie's arcs above and below it on its staff.
  bool MayBeSlur(const CCurveTrace& c) const;
  // Turns the tie-mark pairs the classifiers wrote into ties between notes of equal position.
  int ResolveTies(ScoreHeader* header, int row, CStoreContext* context = nullptr);
  // -1, 0 or +1: on which side of the note at noteOffset of the row's staff the tie curves;
  // 0 without a context.
  int GuessTieSide(CStoreContext* context, int row, int noteOffset) const;

  // Tracers (line_tracers.cpp): from the black pixel (x, y), along one edge of the stroke's
  // row runs, up or down; false when the start pixel is white, else true with `out` the end.
  bool TraceLeftEdgeUp(int x, int y, TracePoint& out) const;
  bool TraceRightEdgeUp(int x, int y, TracePoint& out) const;
  bool TraceLeftEdgeDown(int x, int y, TracePoint& out) const;
  bool TraceRightEdgeDown(int x, int y, TracePoint& out) const;
  // Arcs of ties and slurs: also jump small white gaps and stop at wide runs near the free
  // band's edge. flag: a crossing object may carry the walk back to its start column.
  bool TraceArcLeftEdgeUp(int x, int y, TracePoint& out, bool flag) const;
  bool TraceArcRightEdgeUp(int x, int y, TracePoint& out, bool flag) const;
  bool TraceArcLeftEdgeDown(int x, int y, TracePoint& out, bool flag) const;
  bool TraceArcRightEdgeDown(int x, int y, TracePoint& out, bool flag) const;

  // Shape tests (line_shape_tests.cpp).
  // Follows a stroke downward from point (updated as it goes); false when it stalls in a
  // blob, else whether it left end's row.
  bool FollowStrokeLeftDown(TracePoint& point, TracePoint end) const;
  bool FollowStrokeRightDown(TracePoint& point, TracePoint end) const;
  // The curve's outer edge is crossed by too many tall column runs.
  bool HasTallRunsAlongEdge(const CCurveTrace& trace) const;
  // The candidate looks like a straight line or its end boxes are nearly full.
  bool HasSolidEnds(const CCurveTrace& trace) const;
  // 1 when rect (tightened in place) holds the digit "3". withStaff: a staff line touching
  // the rectangle is cut off first, at its top near the staff's bottom line (mode 1) or at its
  // bottom near the staff's top line (mode 0), and a box lower than a line spacing is refused.
  int IsTupletThree(Rect& rect, int mode, bool withStaff, bool widen) const;
  // Whether the gap between a bracket's two halves holds a 3 that thin print has broken into
  // hairline pieces: what is left of it, pieces clear of the gap's sides, is the right side of
  // its upper bowl, its middle stroke reaching left, the right side of its lower bowl and its
  // foot at the lower left, with nothing else on the left. *digit becomes the pieces' box.
  bool IsBrokenTupletThree(const Rect& gap, Rect* digit) const;
  // Moves rect's left and right edges outward along connected black strokes; bridge: small
  // white gaps are crossed. *pTop (when given) becomes the highest row reached.
  Rect ExtendAlongStrokes(Rect rect, bool bridge, int* pTop) const;

  const StaveEntry* currentEntry = nullptr;
  const StavesTable* stavesTable = nullptr;
  int32_t staffIndex = 0;
  int32_t staffCount = 0;
  int32_t workInts[2] = {-1, -1};
  uint8_t workBytes[8] = {};
  std::vector<std::unique_ptr<CCurveTrace>> curves;
  std::vector<std::unique_ptr<CLineCandidate>> brackets;
  std::vector<std::unique_ptr<CEndingCandidate>> endings;
  int32_t minRunLength = 0;
  int32_t traceLimit = 0;
  void* buffers = nullptr;
  // The options of the page pass. Endings are always sought, so that the numbers of their
  // brackets are known for no words, and written only with writeEndings (the Endings option).
  // With tripletsImplied, a beamed group of three stems is a triplet without a 3 beside it.
  bool findEndings = false;
  bool writeEndings = false;
  bool findTriplets = false;
  bool tripletsImplied = false;
  // The page's beams, for the beamed triplets; set by the driver before the page pass.
  std::vector<LineBeam> beams;
  // The page's areas below the staves (IStaveParamsSource::LowerBandAreas), taken when the
  // symbols are written.
  std::vector<Rect> lowerAreas;
  // What the page tells of its staves and findings (null before StartPage).
  const IStaveParamsSource* Source() const { return m_pSource; }

 private:
  enum class Walk { kUp, kDown };
  enum class Edge { kLeft, kRight };
  bool TraceLeg(int x, int y, TracePoint& out, Walk walk, Edge edge) const;
  bool TraceArc(int x, int y, TracePoint& out, bool flag, Walk walk, Edge edge) const;
  int Bridge(int x, int b, TracePoint& out, TracePoint start, bool flag, Walk walk, Edge edge, bool arc) const;
  bool FollowStrokeDown(TracePoint& point, TracePoint end, Edge edge) const;
  bool WedgeIsClean(const CCurveTrace& trace, bool fromRight) const;
  // Black pixels of the rectangle's rows (columns) into m_Profile; false when it is larger
  // than the profile or empty.
  bool RowProfile(const Rect& r) const;
  bool ColumnProfile(const Rect& r) const;
  int CountBlack(const Rect& r) const;
  friend class CCurveTrace;
  friend class CLineCandidate;

  IStaveParamsSource* m_pSource = nullptr;
  ILineSymbolDetectors* m_pDetectors;
  mutable std::array<int16_t, kMaxLineProfile> m_Profile{};
  // Black pixels of every row of the region being scanned.
  std::vector<int16_t> m_RowCounts;
};

}  // namespace vuvoze
