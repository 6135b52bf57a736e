// Pages, systems and staves: the heading of a part's first page, the staff lines, brackets,
// braces and labels of each system, the symbols of each staff, the page number.

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "editor/page_heading.h"
#include "editor/score_drawer.h"
#include "editor/tempo_mark_drawing.h"
#include "platform/core/resources.h"
#include "platform/gfx/draw_context.h"
#include "platform/gfx/font_faces.h"
#include "platform/gfx/units.h"
#include "scorecontext/staff_velocities.h"
#include "scorecontext/tempo_buffer.h"
#include "store/store.h"
#include "store/tempo_marks.h"
#include "store/view_utilities.h"

namespace vuvoze {
namespace {

// Page units of the heading and the page number.
// A staff's curve behind the staves is drawn at this fraction of its pane's width and height
// and stretched: cheap to keep for every staff, and a bar graph loses nothing by it.
constexpr int kPictureScale = 4;
constexpr int kHeadingUnit = 25;             // the size of the page number's font, and the tempo's unit
// Compared in unscaled page units and strictly: a first staff whose top is at exactly 150 gets no
// tempo mark.
constexpr int kTempoMinStaffTop = 150;       // the score tempo needs room above the first staff
constexpr int kPageNumberAboveBottom = 160;  // the page number's y above the page's bottom
constexpr int kPageNumberClearance = 80;     // the last system must end this far above it
constexpr int kLabelMinLeft = 12;            // staff labels start at least this far in
constexpr int kLabelPartNameGap = 12;
constexpr int kFullNameChars = 16;  // staff labels: full names, short names on the page
constexpr int kShortLabelChars = 6;
constexpr int kMeasureShortChars = 3;  // short names measured for the part-name width
constexpr uint32_t kStrPartTitle = 24710;
constexpr ColorRef kGreyColour = 0xC0C0C0;
constexpr ColorRef kSelectedColour = 0xFF00FF;
constexpr ColorRef kBlack = 0;
constexpr int kCopyRow = 3;
// The controller display's kind in the high nibble of its byte.
constexpr int kControllerKindMask = 0xF0;
constexpr int kMostVelocity = 127;
constexpr uint16_t kPageNumberMode = 0x03;   // 0 every page, 1 not on a part's first page, else none
constexpr uint16_t kPageNumberPlace = 0x0C;  // 0 centred, 4 at the left margin, 8 ending at the right
// The bits are read from a staff's m_wGroups. A First bit marks the staff where a bracket or brace
// begins, a Last bit the staff where it ends and is drawn.
constexpr uint16_t kGroupBracketFirst = 0x020;
constexpr uint16_t kGroupBracketLast = 0x040;
constexpr uint16_t kGroupBracketMember = 0x010;
constexpr uint16_t kGroupBraceFirst = 0x200;
constexpr uint16_t kGroupBraceLast = 0x400;
constexpr int kBracketTopGlyph = 92;
constexpr int kBracketBottomGlyph = 93;
constexpr int kFrameGrey = 0x808080;
constexpr int kStandardSpaces = 4;  // a bracket or brace reaches four spaces below its staff's top
// The brace of the music font: its em is four staff spaces, drawn stretched to the brace's
// rectangle.
constexpr char32_t kBraceGlyph = 0xE000;
constexpr int kTextFontIndex = 1;  // the program's text font (page numbers)

// Counts bytes, which equal characters here because the callers turn the result into text as
// Latin-1.
std::string Cut(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

// The style's font at the row's page scale and the zoom.
QFont StyleFont(const TextStyle& style, CScoreContext& score, int row, const CZoomRatio* zoom, bool threeQuarters) {
  // The three-quarter step divides in integers, so a height of -1 becomes 0. A zero height would
  // no longer ask for a definite size, so it is replaced by -1, the smallest one.
  LogFont lf = ScaleFont(style, score, row, zoom);
  if (threeQuarters) lf.m_nHeight = lf.m_nHeight * 3 / 4;
  if (lf.m_nHeight == 0) lf.m_nHeight = -1;
  return MakeFont(lf);
}

bool IsFirstSystemOfPart(ScoreHeader* h, int row) { return GetPageIndex(h, row) == 0 && GetSystemIndex(h, row) == 0; }

}  // namespace

// An unshown title gives an empty line even for a multi-part score. Otherwise "Suite" with the
// part name "Violin" gives "Suite - Violin", and an unnamed part at index 1 fills the resource
// string's %s with the title and its %d with 2. A placeholder the string lacks is skipped.
std::string PageTitleLine(const std::string& title, bool titleShown, bool multiPart, const std::string& partName,
                          int partIndex) {
  if (!titleShown) return {};
  if (!multiPart) return title;
  if (!partName.empty()) return title + " - " + partName;
  std::string line = LoadString(kStrPartTitle);
  const size_t s = line.find("%s");
  if (s != std::string::npos) line.replace(s, 2, title);
  const size_t d = line.find("%d");
  if (d != std::string::npos) line.replace(d, 2, std::to_string(partIndex + 1));
  return line;
}

// The page is a zero-based index within the part. With mode 1, page 0 gives false and page 3 gives
// true; modes 2 and 3 give false on every page.
bool PageNumberShown(uint16_t word, int page) {
  const int mode = word & kPageNumberMode;
  return mode == 0 || (mode == 1 && page != 0);
}

// ---- the page ------------------------------------------------------------------------------

bool CScoreDrawer::DrawPage(int row, const CZoomRatio& zoom, bool highlightCurrent) {
  // The guard is declared before the first move of the row's cursor, which the code below steps
  // through systems and staves.
  CRowPosition guard(&m_score, row, false);
  ScoreHeader* h = m_score.GetScore();
  // A row that does not yet stand on a page takes over the position of row 0, down to the page
  // level. The depth is tested again below, because row 0 may have no page either.
  if (h && GetCursorDepth(h, row) < kDepthPage) m_score.CopyRowPosition(row, 0, kDepthPage);
  const PageFormat* format = m_score.GetPageFormat(row);
  const ScorePart* part = m_score.GetPartBlock(row);
  // Nothing to draw still counts as success: every path of this function returns true, so the
  // result does not tell whether anything was painted.
  if (!h || !format || !part || GetCursorDepth(h, row) < kDepthPage) return true;
  const int page = GetPageIndex(h, row);
  const int u = zoom.Scale(kHeadingUnit);
  const int right = zoom.Scale(format->m_nWidth - format->m_nMarginRight);
  const int left = zoom.Scale(format->m_nMarginLeft);
  // The middle of the space between the margins, not of the sheet. Unzoomed, a width of 2100 with
  // margins of 200 left and 100 right gives (200 + 2000) / 2 = 1100.
  const int centre = (left + right) / 2;
  const CTextStyleLib& styles = m_score.m_TextStyles;
  const int labelMode = m_settings.LabelMode();

  if (page == 0) {
    int y = zoom.Scale(part->m_nSetting);
    // The length is bounded by the array, because a text that fills its field completely has no
    // terminating zero.
    const std::string title(h->m_szTitle, strnlen(h->m_szTitle, sizeof h->m_szTitle));
    const std::string composer(h->m_szComposer, strnlen(h->m_szComposer, sizeof h->m_szComposer));
    const std::string name(part->m_szName, strnlen(part->m_szName, sizeof part->m_szName));
    const HeadingShown shown = PartHeadingShown(m_score, row);
    const bool titleShown = shown.title, composerShown = shown.composer, multiPart = shown.multiPart;
    const bool tempoShown = shown.tempo;
    const TextStyle* titleStyle = styles.Get(kStyleTitle);
    const TextStyle* composerStyle = styles.Get(kStyleComposer);
    // A multi-part score enters here even with its title switched off. The line is then empty and
    // nothing is written, but y still moves down, so the composer keeps the same height either
    // way.
    if ((titleShown || multiPart) && titleStyle) {
      const QString line =
          QString::fromLatin1(PageTitleLine(title, titleShown, multiPart, name, GetPartIndex(h, row)).c_str());
      // With headingOnly set, neither title nor composer is written. Only the score tempo and the
      // labels of the first system are drawn before the function returns.
      if (!m_state.headingOnly && !line.isEmpty()) {
        m_dc.Painter()->save();
        m_dc.Painter()->setFont(StyleFont(*titleStyle, m_score, row, &zoom, false));
        const QColor old = m_dc.SetTextColor(ColorFromRef(titleStyle->m_dwColor));
        const TextAlign align = m_dc.SetTextAlign(TextAlign::TopCenter);
        m_dc.TextOut(centre, y, line);
        m_dc.SetTextAlign(align);
        m_dc.SetTextColor(old);
        m_dc.Painter()->restore();
      }
      y += zoom.Scale(kTitleLineAdvance);
    }
    if (composerShown && composerStyle && !m_state.headingOnly) {
      m_dc.Painter()->save();
      m_dc.Painter()->setFont(StyleFont(*composerStyle, m_score, row, &zoom, false));
      const QColor old = m_dc.SetTextColor(ColorFromRef(composerStyle->m_dwColor));
      const TextAlign align = m_dc.SetTextAlign(TextAlign::TopRight);
      m_dc.TextOut(right, y, QString::fromLatin1(composer.c_str()));
      m_dc.SetTextAlign(align);
      m_dc.SetTextColor(old);
      m_dc.Painter()->restore();
    }
    // The tempo and the labels are placed from the staff the cursor stands on, so it must first be
    // moved to the top staff of the first system.
    if (GoToSystem(h, row, 0) && m_score.GoToStaff(row, 0)) {
      Rect staff;
      if (tempoShown && m_score.GetStaffRect(row, &staff) && staff.top > kTempoMinStaffTop)
        DrawScoreTempo(row, zoom, 0, 0);
      if (labelMode != 0) DrawStaffLabels(row, zoom);
    }
  }

  if (m_state.headingOnly) return true;
  // Every system of the page, then the page number below the last.
  const int systems = GetSystemCount(h, row);
  // Kept in page units, like the format's height it is compared with below. It stays 0 when the
  // page has no system, which leaves room for the page number.
  int lastBottom = 0;
  for (int system = 0; system < systems; ++system) {
    if (!GoToSystem(h, row, system)) continue;
    DrawSystem(row, zoom, highlightCurrent);
    // The first system of page 0 already got its labels with the heading above, so it is left out
    // here; otherwise its labels would be drawn twice.
    if (labelMode != 0 && !(page == 0 && system == 0) && m_score.GoToStaff(row, 0)) DrawStaffLabels(row, zoom);
    Rect r;
    if (m_score.GetSystemRect(row, &r)) lastBottom = r.bottom;
  }
  // Both sides are in page units. On a page 2970 high the number stands at 2810, so the last
  // system must end above 2730; otherwise the number is dropped rather than drawn into the staves.
  if (PageNumberShown(m_settings.m_wPageNumbers, page) &&
      lastBottom + kPageNumberClearance < format->m_nHeight - kPageNumberAboveBottom) {
    CFontSelector font(m_dc, kTextFontIndex, std::max(1, u), Qt::black, Qt::TransparentMode);
    const QString text = QStringLiteral("- %1 -").arg(page + 1);
    const int y = zoom.Scale(format->m_nHeight - kPageNumberAboveBottom);
    const int place = m_settings.m_wPageNumbers & kPageNumberPlace;
    const TextAlign align = m_dc.SetTextAlign(place == 0 ? TextAlign::TopCenter : TextAlign::TopLeft);
    int x = centre;
    if (place == 4) x = left;
    // Text drawn from its left corner must start its own width before the margin. The width is
    // estimated from the average character: "- 12 -" has 6 characters, so at 8 pixels each it
    // starts 48 pixels left of the margin.
    if (place == 8) x = right - int(text.size()) * QFontMetrics(font.Font()).averageCharWidth();
    m_dc.TextOut(x, y, text);
    m_dc.SetTextAlign(align);
  }
  if (m_settings.m_dwViewOptions & kViewFrames) {
    CPenSelector pen(m_dc, Qt::SolidLine, 0, ColorFromRef(kFrameGrey));
    m_dc.FrameRect(
        {left, zoom.Scale(format->m_nMarginTop), right, zoom.Scale(format->m_nHeight - format->m_nMarginBottom)});
  }
  return true;
}

// Paints from back to front: the highlight, the lines of all staves, the brackets, and only then
// the symbols. Symbols reach into the space of neighbouring staves, so drawing each staff
// completely in turn would let the next staff's background picture cover them.
void CScoreDrawer::DrawSystem(int row, const CZoomRatio& zoom, bool highlightCurrent) {
  ScoreHeader* h = m_score.GetScore();
  Rect system;
  if (!m_score.GetSystemRect(row, &system)) return;
  zoom.ScaleRect(system);
  if (highlightCurrent && m_score.CompareRowPositions(row, 0, kDepthSystem) == 0)
    m_dc.FillSolidRect(system, ColorFromRef(m_settings.m_crCurrentSystem));
  const int staves = m_score.GetStaffCount(row);
  const StaffList* list = m_score.GetRowStaffList(row);
  for (int i = 0; i < staves; ++i) {
    if (!m_score.GoToStaff(row, i)) continue;
    // A staff without an entry in the list falls back to template 0.
    const int templateIndex = list && i < list->Count() ? list->m_aEntry[i].m_nTemplate : 0;
    DrawStaffLines(row, zoom, templateIndex, true, false, 0, 0);
  }
  DrawBrackets(row, zoom);
  for (int i = 0; i < staves; ++i) {
    if (!m_score.GoToStaff(row, i)) continue;
    CStaffGeometry g;
    if (!m_score.GetStaffGeometry(row, &g, &zoom)) continue;
    Rect band, staff;
    // Symbols reach above and below their staff; the band between the neighbours bounds them.
    if (m_score.GetStaffBand(row, &staff, &band)) {
      zoom.ScaleRect(band);
      // A staff outside the area being repainted is skipped whole. When its band cannot be
      // determined there is nothing to test, and the staff is drawn anyway.
      if (!m_dc.RectVisible(band)) continue;
    }
    DrawRecord(row, g);
  }
  // In these two modes the panes are only given their places here. The background mode needs no
  // placing, since DrawStaffLines paints its picture directly behind the staff.
  if (row != kCopyRow && (m_settings.ControllerMode() == kPanesFilled || m_settings.ControllerMode() == kPanesLine))
    PlaceControllerPanes(row, zoom);
  (void)h;
  if (m_settings.m_dwViewOptions & kViewFrames) {
    CPenSelector pen(m_dc, Qt::SolidLine, 0, ColorFromRef(kFrameGrey));
    m_dc.FrameRect(system);
  }
}

// Works on the staff the row's cursor stands on. With atPoint the lines go to x, y in device units
// and the visibility test is skipped, because the staff's band on the page says nothing about that
// place. Returns false when the band is unknown or not visible.
bool CScoreDrawer::DrawStaffLines(int row, const CZoomRatio& zoom, int templateIndex, bool drawPanes, bool atPoint,
                                  int x, int y) {
  Rect staff, band;
  if (!m_score.GetStaffBand(row, &staff, &band)) return false;
  zoom.ScaleRect(band);
  if (!atPoint && !m_dc.RectVisible(band)) return false;
  // Behind the staff (controller mode 1), its velocity graph, or behind the first staff of the
  // system the system's tempo curve.
  if (drawPanes && row != kCopyRow && m_settings.ControllerMode() == kPanesBackground) {
    // The velocity kind applies to every staff, the tempo kind only to staff 0, since one curve
    // serves the whole system.
    const int kind = m_settings.m_nController & kControllerKindMask;
    Rect pane;
    if ((kind == kPanesVelocity || (kind == kPanesTempo && GetStaffIndex(m_score.GetScore(), row) == 0)) &&
        ControllerPaneRect(row, zoom, templateIndex, &pane))
      DrawPicture(row, pane, kind);
  }
  // The tests run from weakest to strongest and each overrides the one before: default, grey for
  // other staves, selection, print colour, and finally black for the copy row.
  ColorRef colour = m_settings.m_crDefault;
  if ((m_settings.m_dwViewOptions & kViewGreyOtherStaves) && m_score.CompareRowPositions(row, 0, kDepthStaff) != 0)
    colour = kGreyColour;
  const ScoreSystem* system = m_score.GetSystemBlock(row);
  // The flag belongs to the system, so selecting a system recolours the lines of all its staves.
  if (system && (system->m_bFlags & kLevelSelected)) colour = kSelectedColour;
  if (m_settings.PrintColourMode()) colour = m_settings.m_crPrint;
  if (row == kCopyRow) colour = kBlack;

  ScoreHeader* h = m_score.GetScore();
  const int lines = StaffLineCount(templateIndex);
  CStaffGeometry g;
  m_score.GetStaffGeometry(row, &g, &zoom);
  Rect area{g.m_nDevLeft, g.m_nDevTop, g.m_nDevLeft + g.m_nDevWidth, g.m_nDevTop + g.m_nDevHeight};
  if (atPoint) area = {x, y, x + g.m_nDevWidth, y + g.m_nDevHeight};

  const ErrorCheckMark& mark = m_score.m_ErrorMark;
  // The mark names one staff by part, page, system and staff, and all four must match. It is
  // filled before the lines are drawn, so that they stay visible on top of it.
  if (mark.m_bShown && !mark.m_nCleared && mark.m_nPart == GetPartIndex(h, row) &&
      mark.m_nPage == GetPageIndex(h, row) && mark.m_nSystem == GetSystemIndex(h, row) &&
      mark.m_nStaff == GetStaffIndex(h, row)) {
    // Only the left and right edges of the marked measure are used; the height comes from the
    // staff. With 5 lines spaced 8 pixels apart the fill is 4 * 8 = 32 pixels high.
    Rect m = mark.m_rcMeasure;
    zoom.ScaleRect(m);
    m_dc.FillSolidRect({m.left, area.top, m.right + g.m_nDevUnit, area.top + (lines - 1) * g.m_nDevSpacing},
                       ColorFromRef(m_settings.m_crCurrentSystem));
  }
  for (int i = 0; i < lines; ++i) {
    const int top = area.top + i * g.m_nDevSpacing;
    // Lines are filled rectangles at least one pixel thick, so they do not vanish at a small zoom.
    // From a top of 100 with spacing 8, five lines start at 100, 108, 116, 124 and 132.
    m_dc.FillSolidRect({area.left, top, area.right, top + std::max(1, int(g.m_nDevUnit))}, ColorFromRef(colour));
  }
  return true;
}

// Registers each pane under the key of the staff the cursor has just reached, so GoToStaff must
// come before GetRowKey. The tempo kind takes just the first staff, and min keeps the count at 0
// for a system without staves.
void CScoreDrawer::PlaceControllerPanes(int row, const CZoomRatio& zoom) {
  const int kind = m_settings.m_nController & kControllerKindMask;
  const int staves = kind == kPanesTempo ? std::min(1, m_score.GetStaffCount(row)) : m_score.GetStaffCount(row);
  const StaffList* list = m_score.GetRowStaffList(row);
  for (int i = 0; i < staves; ++i) {
    if (!m_score.GoToStaff(row, i)) continue;
    Rect area;
    if (ControllerPaneRect(row, zoom, list && i < list->Count() ? list->m_aEntry[i].m_nTemplate : 0, &area))
      m_score.m_Panes.PlacePane(m_score.GetRowKey(row), area);
  }
}

// The row must stand on the staff in question. The staff and its band are in page units and the
// geometry in device units, so the two are only combined once the free band has been scaled.
bool CScoreDrawer::ControllerPaneRect(int row, const CZoomRatio& zoom, int templateIndex, Rect* pane) {
  Rect staff, band;
  CStaffGeometry g;
  if (!m_score.GetStaffBand(row, &staff, &band) || !m_score.GetStaffGeometry(row, &g, &zoom)) return false;
  // The free band of the first and last staves of a page runs to the page's edge: there the
  // gap on the staff's other side stands for it (the staff's own height when it is alone),
  // so that an edge staff's pane does not cover the page.
  ScoreHeader* h = m_score.GetScore();
  const int index = GetStaffIndex(h, row), system = GetSystemIndex(h, row);
  // For a staff at 300 to 340 in a band from 200 to 460, above is 100 and below 120, giving a free
  // band of 250 to 400. For the first staff of the page, above becomes 120 as well, and the free
  // band starts at 240.
  int above = staff.top - band.top, below = band.bottom - staff.bottom;
  const bool edgeAbove = index == 0 && system == 0;
  const bool edgeBelow = index + 1 >= m_score.GetStaffCount(row) && system + 1 >= GetSystemCount(h, row);
  if (edgeAbove && edgeBelow)
    above = below = staff.Height();
  else if (edgeAbove)
    above = below;
  else if (edgeBelow)
    below = above;
  // Each staff's band takes at most half the space to its neighbour, so that the panes of two
  // staves never cover each other, and stays on the page.
  Rect free{band.left, std::max(band.top, staff.top - above / 2), band.right,
            std::min(band.bottom, staff.bottom + below / 2)};
  // From here on everything is in device units, like the geometry.
  zoom.ScaleRect(free);
  // The band the controller kind reserves over and under the lines: eighths of the staff's
  // height (the velocity panes take the low nibble of the sizes, the tempo pane the high one),
  // within the staff's share of its free band.
  const int lines = StaffLineCount(templateIndex);
  // From the top of the first line to the bottom of the last one: 5 lines with spacing 8 and
  // thickness 1 give 4 * 8 + 1 = 33.
  const int linesHeight = (lines - 1) * g.m_nDevSpacing + std::max(1, int(g.m_nDevUnit));
  const int over = GetControllerBandHeight(linesHeight, m_settings.m_nController, m_settings.m_nControllerSizes);
  *pane = {g.m_nDevLeft, std::max(free.top, g.m_nDevTop - over), g.m_nDevLeft + g.m_nDevWidth,
           std::min(free.bottom, g.m_nDevTop + linesHeight - 1 + over)};
  return true;
}

// Keeps one picture per staff in the score's pane manager, under the same row key that
// PlaceControllerPanes uses. Only the size decides whether a stored picture is reused, not its
// kind or the staff's notes, so it has to be dropped there when either changes.
void CScoreDrawer::DrawPicture(int row, const Rect& pane, int kind) {
  QPainter* target = m_dc.Painter();
  if (!target || pane.Width() <= 0 || pane.Height() <= 0) return;
  CGrCtPaneManager& panes = m_score.m_Panes;
  const uint32_t key = m_score.GetRowKey(row);
  const CPanePicture* picture = panes.FindPicture(key);
  // A picture of another size (the zoom changed) is drawn afresh.
  const int width = std::max(1, pane.Width() / kPictureScale), height = std::max(1, pane.Height() / kPictureScale);
  // The comparison uses the reduced size: a pane of 400 by 48 pixels has a picture of 100 by 12.
  // Panes that differ by less than a picture pixel therefore share one picture.
  if (!picture || picture->width != width || picture->height != height) {
    // The image is null when its memory cannot be had. The function then leaves without storing
    // anything, so the next drawing tries again.
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull()) return;
    {
      // The inner block ends the painter before the pixels are read below; an image must not be
      // read while a painter is still active on it.
      QPainter painter(&image);
      CDrawContext dc(&painter);
      const Rect area{0, 0, width, height};
      if (kind == kPanesTempo)
        DrawTempoBackground(dc, row, area);
      else
        DrawVelocityBackground(dc, row, area);
    }
    CPanePicture made;
    made.width = width;
    made.height = height;
    // Stored as tightly packed rows of four bytes per pixel. The copy goes row by row through
    // constScanLine, and the QImage wrapped around these pixels below relies on the same row
    // length of width * 4.
    made.pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
      std::memcpy(made.pixels.data() + size_t(y) * size_t(width), image.constScanLine(y), size_t(width) * 4);
    // From here the pixels are read from the manager's copy, since made has been moved from. The
    // QImage below only wraps that memory, so the picture must stay stored until drawImage is
    // done.
    picture = &panes.StorePicture(key, std::move(made));
  }
  // Stretched by copying pixels, as the picture was drawn: no smoothing between them.
  const QImage image(reinterpret_cast<const uchar*>(picture->pixels.data()), picture->width, picture->height,
                     picture->width * 4, QImage::Format_ARGB32);
  // The painter is shared with the rest of the page, so its smoothing hint is remembered and put
  // back after the stretch.
  const bool smooth = target->testRenderHint(QPainter::SmoothPixmapTransform);
  target->setRenderHint(QPainter::SmoothPixmapTransform, false);
  target->drawImage(QRect(pane.left, pane.top, pane.Width(), pane.Height()), image);
  target->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

// Draws one bar per point, standing on the pane's bottom. The pane here is the reduced picture's
// area, not the place on the page.
void CScoreDrawer::DrawVelocityBackground(CDrawContext& dc, int row, const Rect& pane) {
  StaffBlock* block = m_score.GetStaffBlock(row);
  if (!block || pane.Width() <= 0 || pane.Height() <= 0) return;
  CGrCtPointList points;
  LoadStaffVelocities(block, points);
  const CGrCtPaneManager& panes = m_score.m_Panes;
  dc.FillSolidRect(pane, ColorFromRef(panes.BackgroundPlot()));
  // At least 1, because the point positions are divided by it.
  const int width = std::max(1, int(block->m_rcStaff.Width()));
  // Bars are one pixel wide until the picture reaches 400 pixels, where 400 / 200 gives 2.
  const int bar = std::max(1, pane.Width() / 200);
  for (const GrCtPoint& p : points.m_Points) {
    // Scales from the staff's page width to the picture: with a staff 1600 wide and a picture 100
    // wide, a point at 400 lands 25 pixels from the left.
    const int x = pane.left + int(p.x * pane.Width() / width);
    // The largest velocity fills the whole height. In a picture 50 pixels high, velocity 64 gives
    // 64 * 50 / 127 = 25 pixels.
    const int top = pane.bottom - p.value * pane.Height() / kMostVelocity;
    dc.FillSolidRect({x, top, x + bar, pane.bottom}, ColorFromRef(panes.BackgroundGraph()));
  }
}

void CScoreDrawer::DrawTempoBackground(CDrawContext& dc, int row, const Rect& pane) {
  StaffBlock* block = m_score.GetStaffBlock(row);
  CGrCtTempoBuffer* tempo = m_score.m_pTempoBuffer.get();
  if (!block || !tempo || pane.Width() <= 0 || pane.Height() <= 0) return;
  CGrCtPointList points;
  // The buffer is shared by the whole score and holds the staff last selected, so the selection
  // has to come before the curve is copied out.
  tempo->SelectStaffInRow(block, row, m_score.GetRowKey(row));
  tempo->CopyCurveTo(points);
  const CGrCtPaneManager& panes = m_score.m_Panes;
  dc.FillSolidRect(pane, ColorFromRef(panes.BackgroundPlot()));
  const int width = std::max(1, int(block->m_rcStaff.Width()));
  const int range = CGrCtTempoBuffer::kMaxTempo - CGrCtTempoBuffer::kMinTempo;
  // A fortieth of the height, so a picture 80 pixels high gets a line of 2 pixels, and never less
  // than one.
  const int thick = std::max(1, pane.Height() / 40);
  // Returns the top edge of the line for a tempo. Values outside the range are clamped, the lowest
  // giving bottom - thick and the highest the pane's top, so the full thickness stays inside the
  // pane. The product is taken in 64 bits so that it cannot overflow.
  auto yOf = [&](int32_t value) {
    const int32_t v = std::clamp<int32_t>(value, CGrCtTempoBuffer::kMinTempo, CGrCtTempoBuffer::kMaxTempo);
    return pane.bottom - thick - int((v - CGrCtTempoBuffer::kMinTempo) * int64_t(pane.Height() - thick) / range);
  };
  const QColor graph = ColorFromRef(panes.BackgroundGraph());
  // A step curve: each value holds from its point to the next one.
  int32_t value = points.GetValueAt(0, points.m_nDefault);
  int x = pane.left;
  for (const GrCtPoint& p : points.m_Points) {
    // Points beyond the staff's width are pulled back to the pane's edges.
    const int px = std::clamp(pane.left + int(p.x * pane.Width() / width), pane.left, pane.right);
    dc.FillSolidRect({x, yOf(value), px, yOf(value) + thick}, graph);
    // The riser joins the old level to the new one. It runs from the upper line's top to the lower
    // line's bottom, hence the added thickness, so that the corner has no gap.
    const int y0 = yOf(value), y1 = yOf(p.value);
    dc.FillSolidRect({px, std::min(y0, y1), px + thick, std::max(y0, y1) + thick}, graph);
    x = px;
    value = p.value;
  }
  // The last value holds to the right edge. Without any points this is the only line drawn, across
  // the whole pane.
  dc.FillSolidRect({x, yOf(value), pane.right, yOf(value) + thick}, graph);
}

// A missing header or template table, or an index outside the table, gives the default number of
// lines.
int CScoreDrawer::StaffLineCount(int templateIndex) {
  ScoreHeader* h = m_score.GetScore();
  const StaveTemplateTable* templates = h ? GetStaveTemplates(h) : nullptr;
  return templates && templateIndex >= 0 && templateIndex < templates->Count()
             ? templates->m_aTemplate[templateIndex].m_nLines
             : kDefaultStaffLines;
}

// Goes through the staves from top to bottom and remembers where a bracket or brace began until
// the staff that ends it is reached. The First tests come before the Last tests, so a group of a
// single staff, carrying both bits, is drawn correctly.
void CScoreDrawer::DrawBrackets(int row, const CZoomRatio& zoom) {
  const int staves = m_score.GetStaffCount(row);
  const StaffList* list = m_score.GetRowStaffList(row);
  if (!list) return;
  const QColor colour = ColorFromRef(m_settings.m_crDefault);
  CPenSelector pen(m_dc, Qt::NoPen, 0, colour);
  CBrushSelector brush(m_dc, colour);
  int bracketX = 0, bracketTop = 0;
  int braceLeft = 0, braceRight = 0, braceTop = 0;
  for (int i = 0; i < staves && i < list->Count(); ++i) {
    if (!m_score.GoToStaff(row, i)) continue;
    CStaffGeometry g;
    if (!m_score.GetStaffGeometry(row, &g, &zoom)) continue;
    const int L = g.m_nDevLeft, T = g.m_nDevTop, s = g.m_nDevSpacing, w = std::max(1, int(g.m_nDevUnit));
    const uint16_t groups = list->m_aEntry[i].m_wGroups;
    if (groups & kGroupBracketFirst) {
      bracketX = L - s;
      bracketTop = T;
    }
    if (groups & kGroupBracketLast) {
      CFontSelector music(m_dc, 0, s, colour, Qt::TransparentMode);
      CSymbolMetrics metrics;
      CStaffGeometry page;  // page coordinates: no origin of its own, the staff's size
      page.m_nDevHeight = g.m_nDevHeight;
      page.m_nLogHeight = g.m_nLogHeight;
      metrics.Attach(&page);
      const int e = metrics.GetGlyphHeight(&m_dc, kBracketTopGlyph);
      // With the first staff at 100, the last at 200, spacing 8, line thickness 1 and a glyph
      // height of 12, upper is 106 and lower is 200 + 32 + 1 - 6 = 227. The glyphs are placed at
      // 94 and 227, so the bracket reaches half a glyph beyond the staves at both ends.
      const int upper = bracketTop + e / 2, lower = T + kStandardSpaces * s + w - e / 2;
      metrics.DrawGlyph(&m_dc, bracketX, upper - e, kBracketTopGlyph, nullptr);
      metrics.DrawGlyph(&m_dc, bracketX, lower, kBracketBottomGlyph, nullptr);
      // The bar runs one line thickness into each end glyph, so that rounding leaves no gap at the
      // joints.
      m_dc.FillSolidRect({bracketX, upper - w, bracketX + 2 * w, lower + w}, colour);
    }
    if (groups & kGroupBraceFirst) {
      // A brace on a staff inside a bracket moves one space further out to clear it. With the
      // staff's left at 100, spacing 8 and thickness 1, the brace spans 84 to 101, or 76 to 93
      // beside a bracket, which starts at 92.
      braceLeft = L - ((groups & kGroupBracketMember) ? 3 : 2) * s;
      braceRight = braceLeft + 2 * s + w;
      braceTop = T;
    }
    if (groups & kGroupBraceLast) DrawBrace({braceLeft, braceTop, braceRight, T + kStandardSpaces * s + w});
  }
}

bool CScoreDrawer::DrawBrace(const Rect& r) {
  if (r.IsEmpty()) return false;
  // The font size is a quarter of the brace's height, matching an em of four staff spaces, and at
  // least 1 for a very low rectangle.
  CFontSelector music(m_dc, 0, std::max(1, r.Height() / kStandardSpaces), Qt::black, Qt::TransparentMode);
  return music.IsSelected() && m_dc.DrawMusicCodePointInRect(kBraceGlyph, r, ColorFromRef(m_settings.m_crDefault));
}

// The row must stand on the staff the mark belongs to. The shifts dx and dy are added after
// scaling, so they are in device units.
void CScoreDrawer::DrawScoreTempo(int row, const CZoomRatio& zoom, int dx, int dy) {
  ScoreHeader* h = m_score.GetScore();
  Rect staff;
  if (!h || h->m_nTempo <= 0 || !m_score.GetStaffRect(row, &staff) || staff.top <= kTempoMinStaffTop) return;
  const int u = zoom.Scale(kHeadingUnit);
  const int left = zoom.Scale(staff.left) + dx + u / 2;
  // With u at 25 and a staff top of 400, the box starts at 400 - 175 = 225 and is 13 * 25 / 4 = 81
  // high, so it ends at 306, well above the staff.
  const int top = zoom.Scale(staff.top) + dy - 7 * u;
  // The score's tempo has no record of its own in the staves, so one is built in this local buffer
  // and drawn like any other tempo mark. The cursor must be attached before the tempo is written
  // through it.
  uint8_t record[kTempoMarkBytes] = {};
  CTemkCursor mark;
  mark.SetDetached(record);
  SetRecU8(record, kRecordLengthOffset, kTempoMarkBytes);
  // A note value of zero or less stands for a quarter note. A negative result means the tempo
  // could not be written, and no mark is drawn.
  if (mark.SetQuarterTempo(h->m_nTempo, uint16_t(h->m_nTempoNote > 0 ? h->m_nTempoNote : kQuarterNoteValue)) < 0)
    return;
  DrawTempoMarkRecord(m_dc, reinterpret_cast<const SymbolRecord*>(record), {left, top, left + 6 * u, top + 13 * u / 4},
                      m_settings.m_crDefault, true, ColorFromRef(m_settings.m_crPaper));
}

void CScoreDrawer::DrawStaffLabels(int row, const CZoomRatio& zoom) {
  // Mode 1 writes staff numbers, 2 full names, and any other value short names. A part's first
  // system uses full names whatever the setting is; with setting 2 the later systems get no labels
  // at all.
  int mode = m_settings.LabelMode();
  if (mode == 0) return;
  ScoreHeader* h = m_score.GetScore();
  CRowPosition guard(&m_score, row, false);
  const bool firstSystem = IsFirstSystemOfPart(h, row);
  if (firstSystem)
    mode = 2;
  else if (mode == 2)
    return;
  const TextStyle* style = m_score.m_TextStyles.Get(kStyleInstrument);
  const PageFormat* format = m_score.GetPageFormat(row);
  const PartStaves* staves = m_score.GetPartStaves(row);
  if (!style || !format || !staves) return;
  const QFont font = StyleFont(*style, m_score, row, &zoom, !firstSystem);
  int x0 = zoom.Scale(format->m_nMarginLeft);
  // The margin is used only when it lies between 0 and 12 page units; otherwise labels start at
  // 12. Unzoomed, a margin of 8 gives 8 and a margin of 150 gives 12.
  if (x0 <= 0 || x0 >= zoom.Scale(kLabelMinLeft)) x0 = zoom.Scale(kLabelMinLeft);
  Rect first;
  // If the longest full name would touch the staves, all labels of the system switch to short
  // names, so that the two forms are not mixed. Mode 2 remains only on the first system here,
  // which is also where the measuring function takes full names.
  if (m_score.GoToStaff(row, 0) && m_score.GetStaffRect(row, &first) && mode == 2 &&
      x0 + zoom.Scale(MeasureLongestStaffName(m_score, row, font)) >= zoom.Scale(first.left))
    mode = 3;
  const bool hasWidth = MeasurePartNameWidth(m_score, row, &m_dc) > 0;
  const int margin = zoom.Scale(format->m_nMarginLeft);
  m_dc.Painter()->save();
  m_dc.Painter()->setFont(font);
  const QColor oldColour = m_dc.SetTextColor(ColorFromRef(style->m_dwColor));
  const TextAlign oldAlign = m_dc.SetTextAlign(TextAlign::BaselineLeft);
  const StaffList* list = m_score.GetRowStaffList(row);
  const int count = m_score.GetStaffCount(row);
  for (int i = 0; i < count; ++i) {
    Rect r;
    if (!m_score.GoToStaff(row, i) || !m_score.GetStaffRect(row, &r)) continue;
    // The label follows the staff's index in the part, which can differ from its position in this
    // system.
    const int partStaff = list && i < list->Count() ? list->m_aEntry[i].m_nPartStaff : i;
    QString text;
    if (mode == 1)
      text = QStringLiteral("%1.").arg(partStaff + 1);
    else if (mode == 2)
      text = QString::fromLatin1(Cut(staves->GetStaffName(partStaff, &h->m_Instruments), kFullNameChars).c_str());
    else
      text =
          QString::fromLatin1(Cut(staves->GetStaffShortName(partStaff, &h->m_Instruments), kShortLabelChars).c_str());
    // The baseline lies a quarter of the staff's height above its bottom: a staff from 300 to 340
    // gives 330.
    const int y = zoom.Scale(r.bottom - (r.bottom - r.top) / 4);
    int x = x0;
    // When no extra width is set aside for names, each label is centred between x0 and the margin.
    // With x0 at 12, the margin at 150 and a text 62 wide, x is 50, leaving 38 on either side.
    if (!hasWidth) x = (x0 + margin - QFontMetrics(font).horizontalAdvance(text)) / 2;
    m_dc.TextOut(x, y, text);
  }
  m_dc.SetTextAlign(oldAlign);
  m_dc.SetTextColor(oldColour);
  m_dc.Painter()->restore();
}

void CScoreDrawer::DrawStaffPreview(const Rect& r, ScorePos pos, const CZoomRatio& zoom) {
  m_dc.FillSolidRect(r, ColorFromRef(m_settings.m_crPaper));
  CRowPosition guard(&m_score, 0, false);
  // An unreachable position leaves just the paper colour in the rectangle.
  if (!m_score.GoToPosition(pos, 0)) return;
  CStaffGeometry g;
  if (!m_score.GetStaffGeometry(0, &g, &zoom)) return;
  // The staff takes its share of the height below the controller band kept over it, and is
  // centred in that share.
  const int share = GetStaffHeightInBand(r.Height(), m_settings.m_nController, m_settings.m_nControllerSizes);
  // With the bottom at 120, a share of 80 and a staff 32 high, y is 120 - 80 + 24 = 64. The staff
  // then covers 64 to 96, in the middle of the share from 40 to 120.
  const int y = r.bottom - share + (share - g.m_nDevHeight) / 2;
  const StaffList* list = m_score.GetRowStaffList(0);
  const int index = m_score.GetStaffIndex(0);
  const int templateIndex = list && index >= 0 && index < list->Count() ? list->m_aEntry[index].m_nTemplate : 0;
  DrawStaffLines(0, zoom, templateIndex, false, true, r.left, y);
  // DrawStaffLines was given its own origin, so the geometry must be moved to the same point;
  // otherwise the symbols would land at the staff's place on the page.
  g.m_nDevLeft = r.left;
  g.m_nDevTop = y;
  DrawRecord(0, g);
}

// ---- labels' widths ------------------------------------------------------------------------

int MeasureLongestStaffName(CScoreContext& score, int row, const QFont& font) {
  ScoreHeader* h = score.GetScore();
  const PartStaves* staves = score.GetPartStaves(row);
  if (!h || !staves) return 0;
  const bool full = IsFirstSystemOfPart(h, row);
  const QFontMetrics metrics(font);
  int widest = 0;
  // Runs over all staves of the part, not just those shown in this system. The result is in the
  // units of the font passed in: device units for DrawStaffLabels, page units for
  // MeasurePartNameWidth.
  for (int i = 0; i < staves->m_List.Count(); ++i) {
    const std::string name = full ? Cut(staves->GetStaffName(i, &h->m_Instruments), kFullNameChars)
                                  : Cut(staves->GetStaffShortName(i, &h->m_Instruments), kMeasureShortChars);
    widest = std::max(widest, int(metrics.horizontalAdvance(QString::fromLatin1(name.c_str()))));
  }
  return widest;
}

int MeasurePartNameWidth(CScoreContext& score, int row, CDrawContext* dc) {
  (void)dc;  // measured in the font's own metrics, the same on every device
  ScoreHeader* h = score.GetScore();
  const ScorePart* part = score.GetPartBlock(row);
  const PageFormat* format = score.GetPageFormat(row);
  const PartStaves* staves = score.GetPartStaves(row);
  const TextStyle* style = score.m_TextStyles.Get(kStyleInstrument);
  // Returns 0 for a scanned layout as well as for missing data, and DrawStaffLabels answers a 0 by
  // centring its labels in the margin.
  if (!h || !part || !format || !staves || !style || (part->m_bFlags & kPartScannedLayout)) return 0;
  CRowPosition guard(&score, row, false);
  const int count = score.GetStaffCount(row);
  Rect last;
  if (count <= 0 || !score.GoToStaff(row, count - 1) || !score.GetStaffRect(row, &last)) return 0;
  const int g = last.Height() / 4 + kLabelPartNameGap;
  const bool firstSystem = IsFirstSystemOfPart(h, row);
  // No zoom is passed, so the widths come out in page units and can be compared with the margin.
  const QFont font = StyleFont(*style, score, row, nullptr, !firstSystem);
  if (firstSystem && GetPageIndex(h, row) == 0) return MeasureLongestStaffName(score, row, font) + g;
  const int m = format->m_nMarginLeft;
  const QFontMetrics metrics(font);
  auto widest = [&](size_t n) {
    int w = 0;
    for (int i = 0; i < staves->m_List.Count(); ++i)
      w = std::max(w, int(metrics.horizontalAdvance(
                          QString::fromLatin1(Cut(staves->GetStaffShortName(i, &h->m_Instruments), n).c_str()))));
    return w;
  };
  int width = widest(kMeasureShortChars);
  // If three characters do not fit in the margin, two are measured instead. A last staff 40 high
  // gives g = 10 + 12 = 22; with names 30 wide, any margin below 22 + 30 + 12 = 64 takes the
  // shorter form.
  if (m < g + width + kLabelPartNameGap) width = widest(kMeasureShortChars - 1);
  width += m >= 1 && m <= 11 ? m : kLabelPartNameGap;
  // Only what exceeds the margin is returned. With g at 22, a two-character width of 20 and a
  // margin of 40, this is 22 + 32 - 40 = 14; with a margin of 150 it would be negative and becomes
  // 0.
  const int result = g + width - m;
  return result > 0 ? result : 0;
}

bool DrawScorePage(CScoreContext& score, int row, CDrawContext& dc, const CZoomRatio& zoom, bool highlightCurrent) {
  // The drawer lives for this one page only. Staff pictures outlast it, because they are kept in
  // the score's panes.
  CScoreDrawer drawer(score, dc);
  return drawer.DrawPage(row, zoom, highlightCurrent);
}

}  // namespace vuvoze
