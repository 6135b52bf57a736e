// Lyrics under the chord columns of a staff: each verse's syllable under its column, one
// verse line below the other, with hyphens, dash runs and extender lines joining the
// syllables of a verse from column to column and running on to the staff's end.

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <array>

#include "editor/follow_queue.h"
#include "editor/inplace_text_editor.h"
#include "editor/lyric_verses.h"
#include "editor/palette_state.h"
#include "editor/score_drawer.h"
#include "platform/gfx/draw_context.h"
#include "platform/gfx/font_faces.h"
#include "platform/gfx/windows1252.h"
#include "store/store.h"
#include "store/text_pool.h"

namespace vuvoze {
namespace {

// Connector codes of a syllable (the format's low nibble).
constexpr int kExtendToEnd = 11;
constexpr int kHyphenRun = 12;
constexpr int kWordEnd = 13;
constexpr int kHyphen = 14;
constexpr int kExtender = 15;
constexpr uint8_t kLeftAligned = 0x10;

constexpr int kDefaultLyricDistance = 20;  // page units below a staff without a next one
constexpr int kLeftShift = 5;              // a left-aligned syllable starts this far left of its column
constexpr ColorRef kShapeColour = 0x466AB5;
constexpr ColorRef kHighlight = 0xFF00FF;

QString Decode(const std::string& s) { return FromWindows1252(s.data(), int(s.size())); }

// The connectors, in the painter's current font and the context's text colour.
class CConnectors {
 public:
  // The metrics are those of the painter's font at this moment, so a change of font needs a new
  // object.
  explicit CConnectors(CDrawContext& dc) : m_dc(dc), m_metrics(dc.Painter()->font(), dc.Painter()->device()) {
    const QRect dot = m_metrics.tightBoundingRect(QStringLiteral("."));
    // The height of a full stop sets the line weight, so the connectors grow with the lyric font
    // but never fall below one pixel.
    m_thickness = std::max(1, dot.height());
  }
  // A solid line on the text's baseline.
  void Line(int x1, int x2, int y) {
    if (x2 <= x1) return;
    // y is the top of the text line; adding the ascent reaches the baseline, which is the lower
    // edge of the bar.
    m_dc.FillSolidRect({x1, y + m_metrics.ascent() - m_thickness, x2, y + m_metrics.ascent()}, m_dc.GetTextColor());
  }
  // A run of dashes at the middle of the text line.
  void Dashes(int x1, int x2, int y, bool centred) {
    const int h = m_metrics.horizontalAdvance(QStringLiteral("-"));
    const int s = m_metrics.horizontalAdvance(QStringLiteral("  "));
    // Each dash has a gap of s on both sides. With h = 4 and s = 3 the period is 10, so from x1 =
    // 100 to x2 = 145 four dashes fit in either mode.
    const int period = h + 2 * s;
    if (period <= 0) return;
    const int k = ((centred ? 0 : s) + x2 - x1) / period;
    if (k <= 0) return;
    // Centred, the spare 5 pixels are halved and x starts at 102, with the first dash at 105.
    // Otherwise x starts at 108 and the last dash covers 141 to 145, ending exactly at x2.
    int x = centred ? x1 + ((x2 - x1) - k * period) / 2 : x2 + s - k * period;
    const int middle = y + (m_metrics.ascent() + m_metrics.descent()) / 2;
    for (int i = 0; i < k; ++i, x += period)
      m_dc.FillSolidRect({x + s, middle - m_thickness / 2, x + s + h, middle - m_thickness / 2 + m_thickness},
                         m_dc.GetTextColor());
  }
  // One hyphen centred between x1 and x2.
  void Hyphen(int x1, int x2, int y) {
    const int w = m_metrics.horizontalAdvance(QStringLiteral("-"));
    m_dc.TextOut((x1 + x2 - w) / 2, y, QStringLiteral("-"));
  }
  int Width(const QString& s) const { return m_metrics.horizontalAdvance(s); }

 private:
  CDrawContext& m_dc;
  QFontMetrics m_metrics;
  int m_thickness;
};

// The first verse line's y of a staff (device units): the staff's own lyric distance, else
// the verses centred in the gap to the next staff, else just below the staff.
int FirstLyricLine(CScoreContext& score, int row, const CStaffGeometry& g, int lineHeight, int verses) {
  const StaffBlock* block = score.GetStaffBlock(row);
  const CZoomRatio one;
  const CZoomRatio& zoom = g.m_pZoom ? *g.m_pZoom : one;
  Rect staff;
  score.GetStaffRect(row, &staff);
  // A stored distance wins over any centring, so neither the next staff nor the verse count
  // matters then.
  if (block && block->m_nFileValue > 0) return zoom.Scale(block->m_nFileValue) + g.m_nDevTop;
  int gap = 0;
  const int index = score.GetStaffIndex(row);
  if (index >= 0 && index + 1 < score.GetStaffCount(row)) {
    // GoToStaff moves the row itself, so the guard is needed around the look at the next staff.
    // The current staff's rectangle was read before the move.
    CRowPosition guard(&score, row, false);
    Rect next;
    if (score.GoToStaff(row, index + 1) && score.GetStaffRect(row, &next)) gap = next.top - staff.bottom;
  }
  // With zoom 1, a staff bottom of 200, a gap of 100 and two verses of height 20, the first line
  // starts at 200 + (100 - 40) / 2 = 230.
  if (gap > 0) return zoom.Scale(staff.bottom) + (zoom.Scale(gap) - verses * lineHeight) / 2;
  return zoom.Scale(staff.bottom + kDefaultLyricDistance);
}

// The lyric of a chord column: its string and style; false when it has none.
bool ColumnLyric(CScoreContext& score, int row, const SymbolRecord* column, const char** text, const TextStyle** style,
                 int* styleIndex) {
  // The two bytes of the text id must lie inside the record before they are read.
  if (column->m_nLength < kColumnLyricOffset + 2) return false;
  const int id = RecI16(column, kColumnLyricOffset);
  // Zero or a negative id means that the column has no lyric.
  if (id <= 0) return false;
  CTextPool pool(&score, row);
  *text = pool.GetText(id);
  *style = pool.GetStyle(id);
  *styleIndex = pool.GetStyleIndex(id, true);
  return *text && *style;
}

// The union of the column's stems' rectangles (its own without stems), staff coordinates.
Rect ColumnRect(const CScoreDrawer::StaffDraw& s, int column) {
  const SymbolRecord* col = s.At(column);
  Rect r;
  col->m_rcBounds.ToRect(&r);
  int stems = ColumnStemCount(col);
  bool any = false;
  // Starts behind the column record and stops once its stems have been counted off, so the records
  // after the last stem aren't searched.
  for (int at = column + col->m_nLength; at < s.last && stems > 0;) {
    const SymbolRecord* rec = s.At(at);
    // The next column ends the search even if fewer stems were found than announced, so the stems
    // of another column never widen this rectangle.
    if (rec->m_nLength <= 0 || (IsColumnTag(rec->m_dwTag) && at != column)) break;
    if (rec->m_dwTag == kTagStem) {
      Rect sr;
      rec->m_rcBounds.ToRect(&sr);
      // The first stem replaces the column's own rectangle; only the later ones are joined to it.
      if (!any) {
        r = sr;
        any = true;
      } else {
        r = {std::min(r.left, sr.left), std::min(r.top, sr.top), std::max(r.right, sr.right),
             std::max(r.bottom, sr.bottom)};
      }
      --stems;
    }
    at += rec->m_nLength;
  }
  return r;
}

}  // namespace

int GetRowVerseCount(CScoreContext& score, int row) {
  const StaffBlock* block = score.GetStaffBlock(row);
  // At least one verse is reported, also for a missing block or a staff without lyrics, so the
  // layout always has a line to place.
  int most = 1;
  if (!block) return most;
  const uint8_t* area = block->RecordArea();
  for (int at = 0; at <= block->m_nLastRecord && at < block->m_nUsed;) {
    const SymbolRecord* r = reinterpret_cast<const SymbolRecord*>(area + at);
    if (r->m_nLength <= 0) break;
    const char* text = nullptr;
    const TextStyle* style = nullptr;
    int index = 0;
    if (r->m_dwTag == kTagChordColumn && ColumnLyric(score, row, r, &text, &style, &index))
      most = std::max(most, CLyricText(text, ScoreVerseFormat(score.GetScore())).GetVerseCount());
    at += r->m_nLength;
  }
  return most;
}

bool CScoreDrawer::DrawLyrics(const StaffDraw& s) {
  const CStaffGeometry& g = *s.g;
  struct VerseState {
    // A connector can't be drawn until its far end is known, so each verse carries this from
    // column to column: startX is where its last text ended, endX the right edge of its last
    // extender or hyphen-run column, pending the code still to be drawn.
    int startX = 0, endX = 0, lineY = 0, pending = 0;
    // Set when the verse has nothing at the latest column; a dash run then stops at endX instead
    // of reaching for the next syllable.
    bool empty = false;
  };
  std::array<VerseState, kMaxVerses> verses;
  // startX equal to the staff's left edge also serves as the sign that no syllable of the verse
  // has been drawn yet.
  for (VerseState& v : verses) v.startX = v.endX = g.m_nDevLeft;
  QPainter* painter = m_dc.Painter();
  bool fontSet = false;
  int fontStyle = -1;
  const QColor savedColour = m_dc.GetTextColor();
  const TextAlign savedAlign = m_dc.GetTextAlign();
  std::unique_ptr<CConnectors> connectors;
  // Counted over the whole staff, not per column, since centring by each column's own count would
  // put the verses at different heights.
  const int verseCount = GetRowVerseCount(m_score, s.row);
  const int partStaff = m_state.follow ? std::max(0, m_score.GetStaffPart(s.row, m_score.GetStaffIndex(s.row))) : 0;
  bool firstColumn = true;
  const bool hyphenLine = m_settings.m_wDocOptions44 & kDocLyricHyphenLine;

  for (int at = 0; at <= s.last;) {
    const SymbolRecord* column = s.At(at);
    if (column->m_nLength <= 0) break;
    const int next = at + column->m_nLength;
    if (column->m_dwTag != kTagChordColumn) {
      at = next;
      continue;
    }
    const bool first = firstColumn;
    // Cleared before the lyric is looked up, so "first" means the staff's first chord column, with
    // or without text.
    firstColumn = false;
    const char* text = nullptr;
    const TextStyle* style = nullptr;
    int styleIndex = 0;
    if (!ColumnLyric(m_score, s.row, column, &text, &style, &styleIndex)) {
      // The gap is noted for all verses, but open connectors stay pending and can run across it.
      for (VerseState& v : verses) v.empty = true;
      at = next;
      continue;
    }
    // A hidden column leaves the verse states as they are, so connectors pass over it as if it
    // weren't there.
    if (!IsRecordVisible(column->m_bFlags)) {
      at = next;
      continue;
    }
    if (!fontSet || styleIndex != fontStyle) {
      // The painter is saved only once, at the first lyric, however often the style changes later;
      // the single restore at the end relies on this.
      if (!fontSet) {
        painter->save();
        m_dc.SetTextAlign(TextAlign::TopLeft);
      }
      painter->setFont(MakeFont(ScaleFont(*style, m_score, s.row, g.m_pZoom)));
      connectors = std::make_unique<CConnectors>(m_dc);
      fontSet = true;
      fontStyle = styleIndex;
    }
    // A colour other than the default, such as that of a selected column, is kept. The default one
    // gives way to the style's own colour, or to the shape colour in edit mode, and the
    // black-lyrics option overrides everything.
    ColorRef colour = GetRecordColour(s.row, column, g);
    if (m_settings.PrintColourMode() || m_state.plainColour)
      colour = m_settings.m_crPrint;
    else if (colour == m_settings.m_crDefault)
      colour = (m_state.paletteMode & kModeEditShape) ? kShapeColour : style->m_dwColor;
    if (m_settings.m_dwViewOptions & kViewBlackLyrics) colour = 0;
    m_dc.SetTextColor(ColorFromRef(colour));

    const Rect rect = ColumnRect(s, at);
    const int left = (g.m_pZoom ? g.m_pZoom->Scale(rect.left) : rect.left) + g.m_nDevLeft;
    const int right = (g.m_pZoom ? g.m_pZoom->Scale(rect.right) : rect.right) + g.m_nDevLeft;
    // The height depends on the font just set, so it can differ between columns of different
    // styles.
    const int lineHeight = m_dc.GetTextExtent(QStringLiteral(" ")).cy;
    int lineY = FirstLyricLine(m_score, s.row, g, lineHeight, verseCount);

    // The column being edited shows the editor's string, whatever its record holds yet.
    CInPlaceTextEditor* edit = IsEditedRecord(s, at) && m_state.textEdit->m_bLyric ? m_state.textEdit : nullptr;
    const std::vector<Verse> lyric =
        ReadVerses(edit ? edit->GetString().c_str() : text, ScoreVerseFormat(m_score.GetScore()));
    // The syllable that playback sings now is drawn highlighted.
    const int litVerse = m_state.follow ? m_state.follow->GetMark(FollowEntry{uint16_t(at), 0, s.position,
                                                                              uint16_t(partStaff)})
                                        : -1;
    // Verses beyond the fixed state array are not drawn.
    for (size_t i = 0; i < lyric.size() && i < verses.size(); ++i) {
      VerseState& v = verses[i];
      const bool editing = edit && int(i) == edit->m_nVerse;
      const int code = lyric[i].format & 0x0F;
      const bool leftAligned = lyric[i].format & kLeftAligned;
      const bool blank = lyric[i].text.empty();
      // The added blank is part of the width, so sRight already includes the gap before a
      // connector or the next word.
      const QString syllable = Decode(lyric[i].text + ' ');
      const int cx = connectors->Width(syllable);
      // With left = 100, right = 120 and a width of 40, a centred syllable spans 90 to 130 and a
      // left-aligned one 95 to 135.
      const int sLeft = first || leftAligned ? left - kLeftShift : (left + right - cx) / 2;
      const int sRight = first || leftAligned ? sLeft + cx : (left + right + cx) / 2;
      // These codes only stretch the open connector: endX moves to this column and the drawing
      // waits for a column with another code, so a long melisma becomes one line. A blank word end
      // after a hyphen is passed over too, which leaves the hyphen waiting for the next syllable.
      if (code == kExtender || code == kHyphenRun) {
        v.endX = sRight;
        v.pending = code;
      } else if (!(blank && code == kWordEnd && v.pending == kHyphen)) {
        // When the verse has had no syllable on this staff, the connector starts halfway to its
        // end: a left edge of 0 and endX of 80 give 40.
        const int from = v.startX == g.m_nDevLeft ? (g.m_nDevLeft + v.endX) / 2 : v.startX;
        switch (v.pending) {
          case kHyphen:
            connectors->Hyphen(v.startX, sLeft, lineY);
            break;
          case kExtender:
            connectors->Line(from, v.endX, lineY);
            break;
          case kHyphenRun:
            if (hyphenLine)
              connectors->Line(v.startX, v.endX, lineY);
            else if (v.empty)
              connectors->Dashes(from, v.endX, lineY, false);
            else
              connectors->Dashes(from, sLeft, lineY, !blank);
            break;
          default:
            break;
        }
        // A blank with nothing pending leaves the state at 0, so no connector starts from an empty
        // place.
        if (!(v.pending == 0 && blank)) v.pending = code;
      }
      if (editing) {
        // The last argument is where this verse's text begins in the editor's string, just behind
        // the verse header.
        Rect box = DrawEditedText(sLeft, lineY, lyric[i].text + ' ', edit->VerseStart() + kVerseHeaderBytes);
        // The box comes back in device units and is stored without the zoom.
        if (g.m_pZoom) g.m_pZoom->UnscaleRect(box);
        edit->m_rcText = box;
        // Has to run while the painter still holds the lyric font, or the caret would be measured
        // with another one.
        edit->MeasureCaret(painter->font());
        v.startX = sRight;
        v.empty = false;
      } else if (blank) {
        // Only a blank word end counts as empty; a blank that continues an extender or a hyphen
        // run does not. startX stays at the last text.
        v.empty = code == kWordEnd;
      } else {
        // The sung verse wraps round in a column with fewer verses: mark 2 lights verse 0 where
        // there are two.
        if (litVerse >= 0 && size_t(litVerse) % lyric.size() == i) {
          m_dc.SetTextColor(ColorFromRef(kHighlight));
          m_dc.TextOut(sLeft, lineY, syllable);
          // The connectors take the context's text colour, so the highlight must not outlast its
          // syllable.
          m_dc.SetTextColor(ColorFromRef(colour));
        } else {
          m_dc.TextOut(sLeft, lineY, syllable);
        }
        v.startX = sRight;
        v.empty = false;
      }
      v.lineY = lineY;
      lineY += lineHeight;
    }
    // Verses this column lacks are treated like a column without a lyric.
    for (size_t i = lyric.size(); i < verses.size(); ++i) verses[i].empty = true;
    StepDrawn(s, at);
    at = next;
  }

  // The connectors still open run on to the staff's end.
  if (fontSet) {
    // The line stops five units short of the staff's right edge: left 10, width 500 and unit 8
    // give 470.
    const int end = g.m_nDevLeft + g.m_nDevWidth - 5 * g.m_nDevUnit;
    for (VerseState& v : verses) {
      switch (v.pending) {
        case kHyphen:
          // With no next syllable to centre on, the hyphen is placed in a space three blanks wide.
          connectors->Hyphen(v.startX, v.startX + connectors->Width(QStringLiteral("   ")), v.lineY);
          break;
        case kExtender:
          connectors->Line(v.startX, v.endX, v.lineY);
          break;
        // This code has no case in the column loop, so its line appears only when it is still
        // pending at the end of the staff.
        case kExtendToEnd:
          connectors->Line(v.startX, end, v.lineY);
          break;
        case kHyphenRun:
          if (hyphenLine)
            connectors->Line(v.startX, v.endX, v.lineY);
          else
            connectors->Dashes(v.startX, v.endX, v.lineY, false);
          break;
        default:
          break;
      }
    }
    connectors.reset();
    // Undoes the save made with the first lyric, and so runs only if there was one.
    painter->restore();
  }
  m_dc.SetTextColor(savedColour);
  m_dc.SetTextAlign(savedAlign);
  return true;
}

bool CScoreDrawer::DrawLyricSyllable(int row, int offset, int verse, bool highlight, const CStaffGeometry& g, int dx,
                                     int dy) {
  StaffDraw s;
  // OpenStaff has to come first because the range test reads s.last. The offset must be the start
  // of a record, as its tag and length are read from there.
  if (!OpenStaff(row, g, &s) || offset < 0 || offset > s.last) return false;
  const SymbolRecord* column = s.At(offset);
  if (column->m_dwTag != kTagChordColumn || !IsRecordVisible(column->m_bFlags)) return false;
  const char* text = nullptr;
  const TextStyle* style = nullptr;
  int styleIndex = 0;
  if (!ColumnLyric(m_score, row, column, &text, &style, &styleIndex)) return false;
  const uint8_t newVerse = ScoreVerseFormat(m_score.GetScore());
  const std::vector<Verse> lyric = ReadVerses(text, newVerse);
  // A column without verses has nothing to show (and no verse count to wrap by).
  const int count = CLyricText(text, newVerse).GetVerseCount();
  if (count <= 0 || lyric.empty() || verse < 0) return false;
  // Verses wrap round, so verse 3 of a column with two shows verse 1; the test above keeps the
  // divisor from being 0.
  verse %= std::min(count, int(lyric.size()));
  std::string syllable = lyric[size_t(verse)].text + ' ';
  // No connectors are drawn for a single syllable, so an underscore stands in for the extender
  // line. It is added before measuring and therefore counts in the centring.
  if ((lyric[size_t(verse)].format & 0x0F) == kExtender) syllable += '_';
  QPainter* painter = m_dc.Painter();
  painter->save();
  painter->setFont(MakeFont(ScaleFont(*style, m_score, row, g.m_pZoom)));
  const ColorRef recordColour = GetRecordColour(row, column, g);
  const ColorRef colour = highlight || recordColour == kHighlight ? kHighlight : style->m_dwColor;
  const QColor oldColour = m_dc.SetTextColor(ColorFromRef(colour));
  const TextAlign oldAlign = m_dc.SetTextAlign(TextAlign::TopLeft);
  const int lineHeight = m_dc.GetTextExtent(QStringLiteral(" ")).cy;
  // Uses the same line helper and staff-wide verse count as DrawLyrics, so that with dx and dy at
  // 0 the syllable falls on its verse's line.
  const int firstLine = FirstLyricLine(m_score, row, g, lineHeight, GetRowVerseCount(m_score, row));
  const Rect rect = ColumnRect(s, offset);
  const int left = (g.m_pZoom ? g.m_pZoom->Scale(rect.left) : rect.left) + g.m_nDevLeft;
  const int right = (g.m_pZoom ? g.m_pZoom->Scale(rect.right) : rect.right) + g.m_nDevLeft;
  const QString shown = Decode(syllable);
  const int width = m_dc.GetTextExtent(shown).cx;
  const int x = (lyric[size_t(verse)].format & kLeftAligned) ? left - kLeftShift : (left + right - width) / 2;
  m_dc.TextOut(x + dx, firstLine + verse * lineHeight + dy, shown);
  // Alignment and colour are put back on the context separately from the painter's own save and
  // restore, so a caller in the midst of drawing finds both unchanged.
  m_dc.SetTextAlign(oldAlign);
  m_dc.SetTextColor(oldColour);
  painter->restore();
  return true;
}

}  // namespace vuvoze
