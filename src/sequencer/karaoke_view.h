#pragma once
// CKaraokeView: the lyrics of a sequence in time with playback. Each track with lyrics gives
// one text line on black; the lines scroll from right to left past a fixed column a quarter
// of the way in, where a ball bounces on the beat. The syllable being sung is red and slides
// left past the ball while it lasts, the coming ones are light grey, the sung ones fade to
// black towards the left edge.
//
// Between the ball at rest and the first line runs the glyph row: the signs a score's
// sequence carries over its measures (a measure repeating the one before) pass through it
// from right to left, the time shown standing under the ball's left edge (where the syllable
// being sung begins), at the time scale a piano roll opens with. A sign passes under the ball
// while its measure plays.
//
// The lines, their syllables (start, end, text) and the syllable each line is at belong to the
// document (CMidDoc::BuildLyricTables, AdvanceLyricPositions); the view measures and draws
// them. It is a piano roll only for what the sequencer's views share (document commands,
// realtime commands, the picture it paints into); it has no scroll bars, ruler or notes.

#include <QFont>
#include <QImage>
#include <cstdint>
#include <vector>

#include "sequencer/mid_view.h"

namespace vuvoze {

// Options of the karaoke view.
constexpr uint32_t ID_KARAOKE_TEXT_LARGEST = 57394;  // .. 57398 Smallest
constexpr uint32_t ID_KARAOKE_TEXT_SMALLEST = 57398;
constexpr uint32_t ID_KARAOKE_BALL_QUARTER = 57399;  // 57400 Eighth, 57401 Sixteenth
constexpr uint32_t ID_KARAOKE_BALL_SIXTEENTH = 57401;
constexpr uint32_t ID_KARAOKE_SHOW_DASHES = 57402;

// The ball is a picture of this many pixels square.
constexpr int kKaraokeBallSize = 32;
// The time that asks for the start of the song (the syllables back to their first).
constexpr int32_t kKaraokeRestart = 0x7FFFFFFF;

class CKaraokeView : public CMidView {
 public:
  CKaraokeView(CDocTemplate& tmpl, CDocumentBase& doc);

  int GetViewKind() const override { return kViewKaraoke; }
  void SetViewTrack(int, int) override {}
  int GetChannelSlot() const override { return 0; }
  void OnInitialUpdate() override;
  void OnUpdate(IDocumentObserver* sender, long hint, void* object) override;
  bool OnCmdMsg(uint32_t id, CCmdUI* ui) override;
  void OnDraw(const QRect& update) override;

  // Draws the ball and the lines for a time (kKaraokeRestart: the start).
  void ShowTime(int32_t time);
  // The syllable widths of every line, in pixels, for the view's font.
  void MeasureSyllables(const QFontMetrics& metrics);
  // The ball's top (pixels) at a time, and the amplitude it bounces with in this window.
  int BallTop(int32_t time) const;
  int Amplitude() const;
  // The ball's column: its left edge.
  int BallLeft() const;
  // The index of a line's current syllable (0 for an empty line).
  size_t CurrentSyllable(size_t line) const;
  // Where the current syllable of a line begins (pixels) at the time shown.
  int CurrentLeft(size_t line) const;
  // Where a line's current syllable is drawn in a window of the given width: moved right of
  // CurrentLeft as far as the word sung before it needs to show whole, while the current
  // syllable still fits.
  int LineLeft(size_t line, int width) const;
  // The top of a line's text (pixels).
  int LineTop(size_t line) const;
  // The glyph row: the band from the ball's lowest point to the first line.
  QRect GlyphRow() const;
  // The pixel of the glyph row where a time passes at the time shown.
  int GlyphRowX(int32_t time) const;

  int32_t m_nTime = 0;
  int m_nMeasure = 0;
  bool m_bLayoutValid = false;
  std::vector<std::vector<int32_t>> m_widths;
  int m_nTextSize = 40;
  int m_nBallFrequency = 4;

 protected:
  // The view takes no mouse of its own and has no mapping to keep up; of the keys, the space
  // bar plays and pauses as in the piano roll.
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent*) override {}
  void mouseReleaseEvent(QMouseEvent*) override {}
  void mouseMoveEvent(QMouseEvent*) override {}
  void mouseDoubleClickEvent(QMouseEvent*) override {}
  void wheelEvent(QWheelEvent*) override {}

 private:
  QFont TextFont() const;
  void DrawLine(QPainter& p, size_t line, int width);
  // The signs of every track's anchors in the glyph row; the number drawn.
  int DrawGlyphRow(QPainter& p);
  void MapGlyphRow(CMappingDC& dc) const;
  void OnTextSize(uint32_t id);
  void OnUpdateTextSize(CCmdUI& ui);
  void OnBallFrequency(uint32_t id);
  void OnUpdateBallFrequency(CCmdUI& ui);
  void OnShowDashes(uint32_t id);
  void OnUpdateShowDashes(CCmdUI& ui);

  QImage m_ball;
};

}  // namespace vuvoze
