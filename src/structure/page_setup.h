#pragma once
// What the Page Setup dialog does to the page format it edits, apart from its controls:
// recognising the paper, turning the page, keeping the printable area when the paper
// changes, and keeping every length within the page.

#include "store/score_tables.h"

namespace vuvoze {

// Paper types of a page format's first code (PageFormat::m_nSetup1).
constexpr int kPaperLetter = 1, kPaperA4 = 2, kPaperLegal = 3, kPaperCustom = 4;
// Orientations (PageFormat::m_nSetup2).
constexpr int kPortrait = 1, kLandscape = 2;
// The page's width and height are kept within these, in dots.
constexpr int kMinPageDots = 128, kMaxPageDots = 16384;

// The first of Letter, A4 and Legal whose portrait size in dots at the format's resolution
// is the format's size; else Custom (a turned page is therefore Custom).
int DetectPaperType(const PageFormat& f);
// Width and height swapped as the format's orientation asks: portrait the narrower side
// across, landscape the wider.
void ApplyOrientation(PageFormat& f);
// The paper type (Letter, A4 and Legal take their size), then the orientation.
void ApplyPaperType(PageFormat& f, int type);
// After the page's size changed from `initial`'s: the left and top margins take half the
// change, the right margin what keeps the printable width (none when that is negative).
void KeepContentAfterResize(PageFormat& f, const PageFormat& initial);
// After the left margin changed: the right margin follows so that the printable width stays
// `initial`'s.
void KeepContentAfterLeftMargin(PageFormat& f, const PageFormat& initial);
// Width and height within kMinPageDots..kMaxPageDots, then each margin within what the page
// and the opposite margin leave. True when something changed.
bool ClampPageFormat(PageFormat& f);

// The margin lines of the page under a point given in page units, with a tolerance of an
// eighth of the page's width: bits of kHitLeft, kHitRight, kHitTop, kHitBottom.
constexpr int kHitBottom = 0x01, kHitRight = 0x02, kHitTop = 0x10, kHitLeft = 0x20;
int HitMarginLines(const PageFormat& f, int x, int y);
// Moves the margins whose bits are in hit to the point (page units).
void DragMarginLines(PageFormat& f, int hit, int x, int y);

}  // namespace vuvoze
