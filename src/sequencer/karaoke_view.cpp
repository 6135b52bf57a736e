#include "sequencer/karaoke_view.h"

#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "midi/midi_text.h"
#include "platform/gfx/draw_context.h"
#include "playback/sequence_transport.h"
#include "playback/step_time_window.h"
#include "sequencer/mapping_dc.h"
#include "sequencer/score_glyphs.h"
#include "sequencer/voice_selectors.h"

namespace vuvoze {
namespace {

// The text sizes of Options > Text size, Largest to Smallest (pixels).
constexpr int kTextSizes[] = {60, 50, 40, 30, 20};
// The bounce note values of Options > Ball frequency: quarter, eighth, sixteenth.
constexpr int kBallFrequencies[] = {4, 8, 16};
// The ball bounces at most this high, and stays this far under the window's middle.
constexpr int kMaxAmplitude = 170;
// The first line starts this far below the ball's resting place; lines are apart by the text
// size and this gap.
constexpr int kFirstLineGap = 48;
constexpr int kLineGap = 5;
// A syllable without text keeps the width of five m's.
constexpr int kEmptyWidthInM = 5;
// The sine's half period as the bounce is timed (not quite pi: the ball lands a hair early).
constexpr double kHalfTurn = 3.14;
// Colours of the syllables: being sung, still to come, and the brightest grey of sung ones.
constexpr QColor kSungNow(255, 0, 0);
constexpr QColor kToCome(0xEE, 0xEE, 0xEE);
constexpr int kSungBrightest = 238;

// A syllable's bytes as the file's encoding means them (UTF-8, else Latin-1).
QString SyllableText(const std::string& bytes) { return QString::fromStdString(MidiTextToUtf8(bytes)); }
constexpr QColor kBallColor(255, 210, 0);
constexpr QColor kBallShine(255, 250, 200);

// The ball: a yellow disc with a highlight, on black.
QImage MakeBall() {
  QImage ball(kKaraokeBallSize, kKaraokeBallSize, QImage::Format_RGB32);
  ball.fill(Qt::black);
  QPainter p(&ball);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient shade(QPointF(11, 11), 20);
  shade.setColorAt(0, kBallShine);
  shade.setColorAt(1, kBallColor);
  p.setPen(Qt::NoPen);
  p.setBrush(shade);
  p.drawEllipse(QRectF(2, 2, kKaraokeBallSize - 4, kKaraokeBallSize - 4));
  return ball;
}

}  // namespace

CKaraokeView::CKaraokeView(CDocTemplate& tmpl, CDocumentBase& doc) : CMidView(tmpl, doc), m_ball(MakeBall()) {
  delete m_pChanCombo;
  m_pChanCombo = nullptr;
  m_pHorz->hide();
  m_pVert->hide();
  m_bScrollBars = false;
  m_nTrack = int8_t(kNoTrack);
}

void CKaraokeView::keyPressEvent(QKeyEvent* e) {
  // Only the space bar: the piano roll's other keys move selected notes this view never shows.
  if (e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier && OnKeyDown(Qt::Key_Space, 0)) return;
  CView::keyPressEvent(e);
}

void CKaraokeView::resizeEvent(QResizeEvent* e) {
  CView::resizeEvent(e);
  EnsurePicture();
  m_picture.fill(Qt::black);
  InvalidateAll();
}

void CKaraokeView::OnInitialUpdate() {
  // A view opened before anything played shows the first syllables.
  CMidDoc* doc = GetMidDoc();
  if (doc && !doc->m_bLyricsBuilt) doc->BuildLyricTables();
  InvalidateAll();
}

void CKaraokeView::OnUpdate(IDocumentObserver*, long hint, void* object) {
  auto* record = static_cast<CMidUpdateHint*>(object);
  if (hint == kHintPlayTime) {
    // The end of playback (no time) leaves the lines where they are.
    if (record && record->m_nData != kNoTime) ShowTime(record->m_nData);
    return;
  }
  if (hint == kHintLyricsBuilt) {
    m_bLayoutValid = false;
    return;
  }
  ShowTime(m_nTime);
}

void CKaraokeView::OnDraw(const QRect&) { ShowTime(m_nTime); }

QFont CKaraokeView::TextFont() const {
  // A serif face metric-compatible with the one the lyrics were laid out for.
  QFont font(QStringLiteral("Liberation Serif"));
  font.setStyleHint(QFont::Serif);
  font.setPixelSize(m_nTextSize);
  font.setWeight(QFont::Normal);
  return font;
}

void CKaraokeView::MeasureSyllables(const QFontMetrics& metrics) {
  CMidDoc* doc = GetMidDoc();
  m_widths.clear();
  if (doc) {
    const bool dashes = doc->Env().bShowLyricDashes;
    const int empty = kEmptyWidthInM * metrics.horizontalAdvance(QLatin1Char('m'));
    m_widths.resize(doc->m_LyricLines.size());
    for (size_t j = 0; j < doc->m_LyricLines.size(); ++j) {
      for (const LyricEntry& s : doc->m_LyricLines[j]) {
        int32_t w = 0;
        if (dashes || s.strText != "_") {
          w = metrics.horizontalAdvance(SyllableText(s.strText));
          if (w == 0) w = empty;
        }
        m_widths[j].push_back(w);
      }
    }
  }
  m_bLayoutValid = true;
}

int CKaraokeView::Amplitude() const {
  const int d = std::min(ClientRect().height() / 2 - kKaraokeBallSize, kMaxAmplitude);
  // Too low a window has no room for the ball: the lines move up into its place.
  return d < 1 ? -kKaraokeBallSize : d;
}

int CKaraokeView::BallLeft() const { return ClientRect().width() / 4 - kKaraokeBallSize / 2; }

int CKaraokeView::BallTop(int32_t time) const {
  CMidDoc* doc = GetMidDoc();
  const int d = Amplitude();
  if (!doc || d < 1) return d;
  const CMeasureMap& map = doc->m_MeasureMap;
  if (map.GetCount() == 0) return d;
  const int m = std::max(0, map.FindMeasure(time, std::min(m_nMeasure, map.GetCount() - 1)));
  const CMeasureRecord& measure = map.GetMeasure(m);
  const int beats = std::max(1, int(measure.m_nNumerator));
  const int32_t beat = map.GetMeasureLength(m) / beats;
  const int denominator = 1 << (measure.m_bMeter & kMeterDenominatorMask);
  // One bounce a quarter, eighth or sixteenth note, whatever the metre's beat.
  const double period = double(beat) / (double(m_nBallFrequency) / denominator);
  const int64_t whole = int64_t(period);
  // A period shorter than a tick (a tiny time base) has no phase: the ball rests.
  if (whole <= 0) return d;
  const int64_t phase = (int64_t(time) - map.GetMeasureStart(m)) % whole;
  return d - int(std::trunc(std::sin(double(phase) * kHalfTurn / period) * d));
}

int CKaraokeView::LineTop(size_t line) const {
  return (m_nTextSize + kLineGap) * int(line) + Amplitude() + kFirstLineGap;
}

QRect CKaraokeView::GlyphRow() const {
  // Too low a window has no ball: the row then stands at the top, over the first line.
  const int top = Amplitude() + kKaraokeBallSize;
  return QRect(0, top, ClientRect().width(), std::max(0, LineTop(0) - top));
}

void CKaraokeView::MapGlyphRow(CMappingDC& dc) const {
  // Pixels are pixels down the row; along it ticks as the view's mapping counts them.
  const QRect row = GlyphRow();
  dc.SetWindowExt(WindXExt, 1);
  dc.SetViewportExt(ViewXExt, 1);
  dc.SetWindowOrg(m_nTime, 0);
  dc.SetViewportOrg(BallLeft(), 0);
  dc.SetMarkerBand(row.top(), row.top() + row.height());
}

int CKaraokeView::GlyphRowX(int32_t time) const {
  CMappingDC dc;
  MapGlyphRow(dc);
  return dc.LPtoDPX(time);
}

int CKaraokeView::DrawGlyphRow(QPainter& p) {
  CMidDoc* doc = GetMidDoc();
  const QRect row = GlyphRow();
  if (!doc || row.isEmpty()) return 0;
  p.fillRect(row, Qt::black);
  CMappingDC dc;
  MapGlyphRow(dc);
  // The staves of a system repeating one measure give one sign.
  DrawnSigns drawn;
  int count = 0;
  for (int t = 0; t < doc->m_Song.GetTrackCount(); ++t)
    if (const CMidiTrack* track = doc->m_Song.GetTrack(t))
      count += DrawMeasureRepeatSigns(p, dc, *track, row, kToCome, &drawn);
  return count;
}

size_t CKaraokeView::CurrentSyllable(size_t line) const {
  CMidDoc* doc = GetMidDoc();
  if (!doc || line >= doc->m_LyricLines.size() || doc->m_LyricLines[line].empty()) return 0;
  const int32_t last = int32_t(doc->m_LyricLines[line].size()) - 1;
  return size_t(std::clamp<int32_t>(line < doc->m_LyricPos.size() ? doc->m_LyricPos[line] : 0, 0, last));
}

int CKaraokeView::CurrentLeft(size_t line) const {
  CMidDoc* doc = GetMidDoc();
  const int x0 = BallLeft();
  if (!doc || line >= doc->m_LyricLines.size() || line >= m_widths.size()) return x0;
  const LyricList& list = doc->m_LyricLines[line];
  if (list.empty()) return x0;
  const size_t cur = CurrentSyllable(line);
  const int w = cur < m_widths[line].size() ? m_widths[line][cur] : 0;
  const int64_t e = list[cur].nEnd;
  // A syllable not yet begun waits at the ball.
  const int64_t s = std::min<int64_t>(list[cur].nTime, m_nTime);
  if (e == s) return x0;
  // While it is sung it slides left past the ball, by its width over its duration.
  const double done = double(w) * double(std::llabs(int64_t(m_nTime) - s)) / double(std::llabs(e - s));
  return x0 - int(std::min<double>(w, done));
}

int CKaraokeView::LineLeft(size_t line, int width) const {
  CMidDoc* doc = GetMidDoc();
  const int start = CurrentLeft(line);
  if (!doc || line >= doc->m_LyricLines.size() || line >= m_widths.size()) return start;
  const LyricList& list = doc->m_LyricLines[line];
  const std::vector<int32_t>& widths = m_widths[line];
  if (list.empty()) return start;
  const size_t cur = CurrentSyllable(line);
  auto widthOf = [&](size_t i) { return i < widths.size() ? widths[i] : 0; };
  // The word the syllable before the current one belongs to: back to a syllable that starts
  // with a blank or follows one that ends with a blank.
  int word = 0;
  for (size_t i = cur; i-- > 0;) {
    word += widthOf(i);
    const std::string& text = list[i].strText;
    if (!text.empty() && text.front() == ' ') break;
    if (i > 0 && !list[i - 1].strText.empty() && list[i - 1].strText.back() == ' ') break;
  }
  const int room = std::max(0, width - start - widthOf(cur));
  return start + std::clamp(word - start, 0, room);
}

void CKaraokeView::ShowTime(int32_t time) {
  CMidDoc* doc = GetMidDoc();
  if (!doc) return;
  if (time == kKaraokeRestart) {
    doc->ResetLyricPositions();
    time = 0;
  }
  m_nTime = time;
  EnsurePicture();
  m_pending = QRegion();
  QPainter p(&m_picture);
  const QFont font = TextFont();
  p.setFont(font);
  if (!m_bLayoutValid) MeasureSyllables(p.fontMetrics());
  if (doc->m_MeasureMap.GetCount() > 0)
    m_nMeasure =
        std::max(0, doc->m_MeasureMap.FindMeasure(time, std::min(m_nMeasure, doc->m_MeasureMap.GetCount() - 1)));
  const QRect rc = ClientRect();
  const int d = Amplitude();
  const int x0 = BallLeft();
  if (d >= 1) {
    const int y = BallTop(time);
    p.fillRect(QRect(QPoint(x0, 0), QPoint(x0 + kKaraokeBallSize - 1, y - 1)), Qt::black);
    p.drawImage(QPoint(x0, y), m_ball);
    p.fillRect(QRect(QPoint(x0, y + kKaraokeBallSize), QPoint(x0 + kKaraokeBallSize - 1, d + kKaraokeBallSize - 1)),
               Qt::black);
  }
  DrawGlyphRow(p);
  doc->AdvanceLyricPositions(time);
  for (size_t j = 0; j < doc->m_LyricLines.size(); ++j)
    if (!doc->m_LyricLines[j].empty()) DrawLine(p, j, rc.width());
  update();
}

void CKaraokeView::DrawLine(QPainter& p, size_t line, int width) {
  CMidDoc* doc = GetMidDoc();
  const LyricList& list = doc->m_LyricLines[line];
  const std::vector<int32_t>& widths = m_widths[line];
  const size_t cur = CurrentSyllable(line);
  const int top = LineTop(line);
  // The band of the line down to the next one: cleared whole, the text kept inside it (the
  // descenders of a syllable reach below the text size).
  const int height = m_nTextSize + kLineGap;
  const int x0 = BallLeft();
  const int start = LineLeft(line, width);
  p.save();
  p.setClipRect(QRect(0, top, width, height));
  p.fillRect(QRect(0, top, width, height), Qt::black);
  auto box = [&](size_t i, int left, const QColor& colour) {
    const int w = i < widths.size() ? widths[i] : 0;
    const QRect r(left, top, w, height);
    p.fillRect(r, Qt::black);
    if (list[i].strText.empty()) return;
    p.setPen(colour);
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
               SyllableText(list[i].strText));
  };
  // From the syllable being sung to the right edge.
  int k = start;
  for (size_t i = cur; i < list.size(); ++i) {
    box(i, k, i == cur ? kSungNow : kToCome);
    k += i < widths.size() ? widths[i] : 0;
    if (k > width) break;
  }
  if (k < width) p.fillRect(QRect(k, top, width - k, height), Qt::black);
  // The sung ones to the left, darker the further they are from the ball.
  int right = start;
  for (size_t i = cur; i-- > 0;) {
    const int w = i < widths.size() ? widths[i] : 0;
    const int left = right - w;
    const int level = x0 > 0 ? std::clamp(right * kSungBrightest / x0, 0, kSungBrightest) : kSungBrightest;
    box(i, left, QColor(level, level, level));
    right = left;
    if (right < 0) break;
  }
  if (right > 0) p.fillRect(QRect(0, top, right, height), Qt::black);
  p.restore();
}

// ---- commands ----

bool CKaraokeView::OnCmdMsg(uint32_t id, CCmdUI* ui) {
  struct Entry {
    uint32_t first, last;
    void (CKaraokeView::*run)(uint32_t);
    void (CKaraokeView::*update)(CCmdUI&);
  };
  static const Entry entries[] = {
      {ID_KARAOKE_TEXT_LARGEST, ID_KARAOKE_TEXT_SMALLEST, &CKaraokeView::OnTextSize, &CKaraokeView::OnUpdateTextSize},
      {ID_KARAOKE_BALL_QUARTER, ID_KARAOKE_BALL_SIXTEENTH, &CKaraokeView::OnBallFrequency,
       &CKaraokeView::OnUpdateBallFrequency},
      {ID_KARAOKE_SHOW_DASHES, ID_KARAOKE_SHOW_DASHES, &CKaraokeView::OnShowDashes, &CKaraokeView::OnUpdateShowDashes},
  };
  for (const Entry& e : entries) {
    if (id < e.first || id > e.last) continue;
    if (ui)
      (this->*e.update)(*ui);
    else
      (this->*e.run)(id);
    return true;
  }
  // The piano roll's own commands (zoom, track stepping, synchronising, deleting its track) are
  // not here, nor recording: of the realtime commands sent to a view, only playing and the loop
  // and solo options (22421-22426) are the karaoke view's.
  if (id == ID_EDIT_MODE_ZOOM || id == ID_VIEW_SYNCHRONIZE || id == ID_SEQ_NEXT_TRACK || id == ID_SEQ_PREV_TRACK ||
      id == ID_MAPPING_DIAGNOSTICS || id == ID_RECORD_NEW_TRACK || id == ID_SEQ_DELETE_TRACK ||
      (CSequenceTransport::IsViewCommand(id) && id > ID_VIEW_SOLO) ||
      (id >= uint32_t(kStepCommandFirst) && id <= uint32_t(kStepCommandLast)))
    return false;
  return CMidView::OnCmdMsg(id, ui);
}

void CKaraokeView::OnTextSize(uint32_t id) {
  m_nTextSize = kTextSizes[id - ID_KARAOKE_TEXT_LARGEST];
  m_bLayoutValid = false;
  EnsurePicture();
  m_picture.fill(Qt::black);
  ShowTime(m_nTime);
}

void CKaraokeView::OnUpdateTextSize(CCmdUI& ui) {
  ui.SetCheck(kTextSizes[ui.m_nID - ID_KARAOKE_TEXT_LARGEST] == m_nTextSize ? 1 : 0);
}

void CKaraokeView::OnBallFrequency(uint32_t id) { m_nBallFrequency = kBallFrequencies[id - ID_KARAOKE_BALL_QUARTER]; }

void CKaraokeView::OnUpdateBallFrequency(CCmdUI& ui) {
  ui.SetCheck(kBallFrequencies[ui.m_nID - ID_KARAOKE_BALL_QUARTER] == m_nBallFrequency ? 1 : 0);
}

void CKaraokeView::OnShowDashes(uint32_t) {
  CMidDoc* doc = GetMidDoc();
  if (!doc) return;
  doc->Env().bShowLyricDashes = !doc->Env().bShowLyricDashes;
  doc->BuildLyricTables();
  OnUpdate(nullptr, 0, nullptr);
}

void CKaraokeView::OnUpdateShowDashes(CCmdUI& ui) {
  CMidDoc* doc = GetMidDoc();
  ui.SetCheck(doc && doc->Env().bShowLyricDashes ? 1 : 0);
}

}  // namespace vuvoze
