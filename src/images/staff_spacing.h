#pragma once
// Measurements on scanned music pages that drive the automatic resolution and deskew of
// scanning: the staff-line spacing and the skew of a page, the resolution a page says it was
// scanned at, and the resolutions proposed from a spacing.
//
// Music is scanned so that neighbouring staff lines lie about kWantedStaffSpacing pixels
// apart; a page whose spacing is further off than kSpacingTolerance leads to a proposal.

#include "images/engine_image.h"

namespace vuvoze {

// Pixels wanted between neighbouring staff lines, and how far a page may be from it.
constexpr int kWantedStaffSpacing = 23;
constexpr int kSpacingTolerance = 4;
// The resolutions scanning works at, dots per inch.
constexpr int kMinScanResolution = 150;
constexpr int kMaxScanResolution = 600;
// The resolution of a scan preview.
constexpr int kPreviewResolution = 100;

// The skew of a bilevel page image (1 bit a pixel, a 0 bit black: the page polarity) in
// degrees: the angle RotatePage turns it by to make its staff lines level; 0.0 when no staff
// is found (or the page is not bilevel). With spacing non-null it also gets the commonest
// distance between neighbouring staff lines in pixels (0 when none was found). resolution:
// the page's dots per inch, which bounds the thickness of what counts as a line.
double EstimateStaffSpacingAndSkew(const EngineImage* page, int* spacing, int resolution);

// The page's horizontal and vertical resolution in whole dots per inch. A value above 7000
// dpi is taken as hundredths of dots per inch and also stored back into the page corrected.
// Read and written with the page's resolution services; 0 and 0 without a page.
void AcquiredPageResolution(ImagePtr* page, int* xDpi, int* yDpi);

// The resolution of the Scan dialog's automatic choice from the staff spacing of its preview
// (at kPreviewResolution): the resolution that gives the wanted spacing, down to tens,
// clamped to the scanning range.
int AutoResolutionFromPreview(int spacing);

// The resolution the Scan dialog proposes for a page scanned at resolution with that staff
// spacing (down to tens, clamped), or 0 when the spacing is missing or close enough.
int ProposeScanResolution(int resolution, int spacing);

// The same for a page of the scanner's own interface (not rounded to tens).
int SuggestScanResolution(int resolution, int spacing);

}  // namespace vuvoze
