/*
 * Walks a track's events and paints one glyph over the device span of each marked anchor. The
 * marker band gives the vertical extent once for the whole call, while each anchor's start and
 * length give its horizontal extent. A caller that hands the same set to several calls gets a
 * measure painted once among them.
 */
#include "sequencer/score_glyphs.h"

#include <QFont>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "midi/midi_track.h"
#include "midi/score_note.h"
#include "platform/gfx/music_glyphs.h"
#include "platform/gfx/units.h"
#include "sequencer/mapping_dc.h"

namespace vuvoze {
namespace {

// The design's music-font character of the sign.
constexpr char kMeasureRepeatChar = '\x8B';
constexpr const char* kMusicFaceFallback = "Bravura";

}  // namespace

int DrawMeasureRepeatSigns(QPainter& p, const CMappingDC& dc, const CMidiTrack& track, const QRect& clip,
                           const QColor& colour, DrawnSigns* drawn) {
  const MusicGlyph* glyph = FindMusicCharGlyph(kMeasureRepeatChar);
  if (!glyph || clip.isEmpty()) return 0;
  const char32_t codePoint = glyph->codePoint;
  const QString text = QString::fromUcs4(&codePoint, 1);
  int32_t top = 0, bottom = 0;
  dc.GetMarkerBand(&top, &bottom);
  // The mapping may turn the vertical axis over, so the edges are sorted before the box is built.
  const int y0 = std::min(dc.LPtoDPY(top), dc.LPtoDPY(bottom)), y1 = std::max(dc.LPtoDPY(top), dc.LPtoDPY(bottom));
  int count = 0;
  for (uint16_t pos = track.m_Events.GetHeadPosition(); pos; pos = track.m_Events.NextPosition(pos)) {
    const CMidiScoreNote* anchor = AsScoreNoteEvent(track.EventAt(pos));
    if (!anchor || !(anchor->m_wMarks & kMarkFlagRepeatMeasure) || anchor->m_nSpan <= 0) continue;
    const int32_t t = anchor->AbsTime();
    const int x0 = dc.LPtoDPX(t), x1 = dc.LPtoDPX(t + anchor->m_nSpan);
    const QRect box(QPoint(x0, y0), QPoint(x1, y1));
    if (!box.intersects(clip)) continue;
    // Recorded only after the clip test, so a measure outside clip is not taken for a drawn one.
    if (drawn && !drawn->insert({t, anchor->m_nSpan}).second) continue;
    QFont font(QString::fromStdString(g_strMusicFace.empty() ? kMusicFaceFallback : g_strMusicFace));
    // A band 20 pixels high over a measure 12 wide gives size 12; the floor of 1 is there because
    // Qt refuses sizes of zero or less.
    font.setPixelSize(std::max(1, std::min(y1 - y0, x1 - x0)));
    p.save();
    p.setClipRect(clip);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
    p.restore();
    ++count;
  }
  return count;
}

}  // namespace vuvoze
