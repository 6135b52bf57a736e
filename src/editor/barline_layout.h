#pragma once
// Barline layout: the barlines of one system that share a key (bytes 18-19) stand at one x
// with one width and reach across the gaps between the staves, so they are always laid out
// together. Also the barlines at the two ends of every staff that a new score gets, and the
// key and time signatures of a system laid out again together.
//
// Width and anchor by type, in thickness units u: 4u and an extra width of the type's lines,
// 6u more for repeat dots on either side; the anchor (the line's x from the left edge) is 2u,
// or 8u when dots stand left of the line.
//
// All work on row 0's staff and system; row 3 visits the system's staves and is put back.

namespace vuvoze {

class CScoreContext;

// A barline type's width, anchor and extra width at thickness unit u.
struct BarlineShape {
  int width = 0;
  int anchor = 0;
  int extra = 0;
};
BarlineShape BarlineShapeOf(int type, int unit);

// Lays out the barline at `offset` of row 0's staff and every barline with its key on the
// system's other staves: one x (a barline within two line spaces of the staff's end is moved
// to it), from half a staff above the first staff's top line down to the last staff's bottom
// line, the staves between joined across their gaps. The offset of the last barline laid out
// (on the lowest staff that has one); -1 for a negative offset or no barline there.
int LayoutBarline(CScoreContext& context, int offset);
// Every barline of row 0's current staff with its partners. 1; 0 when row 0 is on no staff.
int LayoutStaffBarlines(CScoreContext& context);
// Scope above 64: the barlines of row 0's current staff; 16: of every staff of every system of
// every score-part; otherwise of every system of row 0's score-part. Row 0 is put back. 1.
int LayoutBarlines(CScoreContext& context, int scope);
// A plain barline at the left end and one at the right end of row 0's staff, entered on every
// staff of its system and laid out. 1; 0 when row 0 is on no staff or a barline could not be
// entered.
int LayoutEdgeBarlines(CScoreContext& context);
// LayoutEdgeBarlines on the first staff of every system of every page of row 0's score-part;
// row 0 is put back. 1; 0 when some system could not take them.
int LayoutPageEdgeBarlines(CScoreContext& context);
// Lays out again, on every staff of row 0's system, the first key (time) signature whose
// signature key (bytes 16-17) equals that of the one at `offset` of row 0's staff, at that
// one's left edge. The offset; -1 for a negative offset or another record.
int RelayoutSystemKeySignatures(CScoreContext& context, int offset);
int RelayoutSystemTimeSignatures(CScoreContext& context, int offset);

}  // namespace vuvoze
