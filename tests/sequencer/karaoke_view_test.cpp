// The karaoke view (offscreen): where the ball and the lines go in windows of several sizes,
// how the syllable being sung slides past the ball, the widths of held and empty syllables,
// its options, what it draws, and the syllable sung at given play times on the log sink's
// clock, from a file whose lyrics another program wrote (tests/midi/data/birthday_lyrics.mid,
// made by LilyPond from birthday_lyrics.ly beside it).

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>

#include "common/golden_image.h"
#include "common/manual_timing.h"
#include "karaoke_scene.h"
#include "midi/data_events.h"
#include "midi/mid_doc.h"
#include "midi/midi_environment.h"
#include "midi/midi_track.h"
#include "platform/gui/command.h"
#include "platform/gui/doctemplate.h"
#include "playback/playback_system.h"
#include "playback/sequence_playback.h"
#include "playback/sequence_transport.h"
#include "sequencer/karaoke_view.h"
#include "sequencer/mapping_dc.h"
#include "sequencer/score_glyphs.h"

namespace vuvoze::test {
namespace {

QImage Golden(const char* name) { return QImage(QString(VUVOZE_TEST_DATA_DIR "/golden/") + name); }

const std::string kLyricsFile = std::string(VUVOZE_SOURCE_DIR) + "/tests/midi/data/birthday_lyrics.mid";

class Karaoke : public ::testing::Test {
 protected:
  Karaoke() {
    doc = std::make_unique<CMidDoc>(env);
    doc->NewSequence(false, false, false);
    tmpl = std::make_unique<CDocTemplate>(kTemplateKaraoke, nullptr, nullptr, nullptr);
    view = std::make_unique<CKaraokeView>(*tmpl, *doc);
    Resize(640, 400);
  }
  ~Karaoke() override {
    view.reset();
    doc.reset();
  }
  void Resize(int w, int h) {
    view->resize(w, h);
    view->show();
    QApplication::processEvents();
  }
  // One line of syllables (start, end, text), as the document's tables hold them.
  void SetLine(const LyricList& line) {
    doc->m_LyricLines = {line};
    doc->m_LyricPos = {0};
    doc->m_bLyricsBuilt = true;
    view->m_bLayoutValid = false;
  }
  int Width(size_t syllable) const { return view->m_widths.at(0).at(syllable); }

  CMidiEnvironment env;
  std::unique_ptr<CMidDoc> doc;
  std::unique_ptr<CDocTemplate> tmpl;
  std::unique_ptr<CKaraokeView> view;
};

TEST_F(Karaoke, TheBallAndTheLinesFitTheWindow) {
  struct Case {
    int w, h;
    int amplitude, ballLeft, firstLine, secondLine;
  };
  const Case cases[] = {
      {640, 400, 168, 144, 168 + 48, 168 + 48 + 45},
      {640, 600, 170, 144, 170 + 48, 170 + 48 + 45},  // no higher than 170
      {400, 65, -32, 84, 16, 16 + 45},                // too low for the ball
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    Resize(c.w, c.h);
    EXPECT_EQ(view->Amplitude(), c.amplitude);
    EXPECT_EQ(view->BallLeft(), c.ballLeft);
    EXPECT_EQ(view->LineTop(0), c.firstLine);
    EXPECT_EQ(view->LineTop(1), c.secondLine);
  }
}

TEST_F(Karaoke, TheBallBouncesOnTheChosenNoteValue) {
  // 4/4 at 96 ticks a quarter: a quarter bounce lasts 96 ticks, an eighth 48.
  const int d = view->Amplitude();
  ASSERT_GT(d, 0);
  struct Case {
    int frequency;
    int32_t time;
    int top;  // with the ball's highest point given as 1: the sine of 3.14 / 2 is just below 1
  };
  const Case cases[] = {
      {4, 0, d}, {4, 48, 1}, {4, 96, d}, {4, 96 * 4 + 48, 1}, {8, 24, 1}, {8, 48, d}, {16, 12, 1}, {16, 24, d},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frequency << " at " << c.time);
    view->m_nBallFrequency = c.frequency;
    EXPECT_EQ(view->BallTop(c.time), c.top);
  }
  // Between, it is on its way: lower than the top, higher than the floor.
  view->m_nBallFrequency = 4;
  EXPECT_GT(view->BallTop(24), 1);
  EXPECT_LT(view->BallTop(24), d);
}

TEST_F(Karaoke, TheSyllableBeingSungSlidesPastTheBall) {
  SetLine({{0, 0, "la"}, {96, 192, "di"}, {192, 384, "da"}, {384, 480, ""}, {480, 576, "m"}});
  const int x0 = view->BallLeft();
  // At its start a syllable sits at the ball; one whose start and end coincide stays there.
  view->ShowTime(0);
  EXPECT_EQ(view->CurrentLeft(0), x0);
  view->ShowTime(50);
  EXPECT_EQ(view->CurrentLeft(0), x0);
  // Halfway through "di" it has moved left by half its width.
  view->ShowTime(144);
  ASSERT_EQ(doc->m_LyricPos[0], 1);
  EXPECT_EQ(view->CurrentLeft(0), x0 - Width(1) / 2);
  // A syllable reached before its time (positions move on one a step) waits at the ball.
  doc->m_LyricPos[0] = 2;
  view->m_nTime = 150;
  EXPECT_EQ(view->CurrentLeft(0), x0);
  // An empty syllable keeps room for five m's.
  EXPECT_EQ(Width(3), 5 * Width(4));
}

TEST_F(Karaoke, HeldSyllablesTakeNoRoomWithoutDashes) {
  SetLine({{0, 96, "Hap"}, {96, 192, "_"}, {192, 288, ""}});
  env.bShowLyricDashes = true;
  view->ShowTime(0);
  const int held = Width(1), empty = Width(2);
  EXPECT_GT(held, 0);
  env.bShowLyricDashes = false;
  view->m_bLayoutValid = false;
  view->ShowTime(0);
  EXPECT_EQ(Width(1), 0);
  EXPECT_GT(Width(0), 0);
  EXPECT_EQ(Width(2), empty) << "an empty text keeps its room";
}

// A syllable shows its letters whether the file wrote it in UTF-8 (LilyPond) or Latin-1: "Süßes"
// in either takes the room of the same five letters, less than the UTF-8 bytes read one by one
// as Latin-1 letters ("SÃ¼Ã\u009Fes", the third syllable) would take.
TEST_F(Karaoke, SyllablesOfEitherEncodingShowTheirLetters) {
  SetLine({{0, 96, "S\xC3\xBC\xC3\x9F" "es"},
           {96, 192, "S\xFC\xDF" "es"},
           {192, 288, "S\xC3\x83\xC2\xBC\xC3\x83\xC2\x9F" "es"}});
  view->ShowTime(0);
  EXPECT_GT(Width(0), 0);
  EXPECT_EQ(Width(0), Width(1));
  EXPECT_LT(Width(0), Width(2));
}

TEST_F(Karaoke, DrawsTheBallTheSyllableBeingSungInRedAndTheComingOnesInGrey) {
  SetLine({{0, 192, "HAP"}, {192, 384, "PY"}, {384, 576, "DAY"}});
  view->ShowTime(96);
  const QImage& picture = view->Picture();
  const int x0 = view->BallLeft(), top = view->LineTop(0), y = view->BallTop(96);
  auto count = [&](QRect area, auto&& match) {
    int n = 0;
    for (int py = area.top(); py <= area.bottom(); ++py)
      for (int px = area.left(); px <= area.right(); ++px) n += match(picture.pixelColor(px, py));
    return n;
  };
  // The ball, yellow, where the bounce puts it; black above it.
  EXPECT_GT(count(QRect(x0, y, 32, 32), [](QColor c) { return c.red() > 200 && c.green() > 150 && c.blue() < 150; }),
            300);
  EXPECT_EQ(count(QRect(x0, 0, 32, std::max(0, y - 1)), [](QColor c) { return c != Qt::black; }), 0);
  // "HAP" is red from where it has slid to; "PY" after it light grey; nothing of them on the left.
  const int start = view->CurrentLeft(0);
  const int w0 = view->m_widths[0][0], w1 = view->m_widths[0][1];
  auto red = [](QColor c) { return c.red() > 150 && c.green() < 80 && c.blue() < 80; };
  auto grey = [](QColor c) {
    return c.red() > 150 && std::abs(c.red() - c.blue()) < 10 && std::abs(c.red() - c.green()) < 10;
  };
  EXPECT_GT(count(QRect(start, top, w0, 40), red), 20);
  EXPECT_EQ(count(QRect(start + w0, top, w1, 40), red), 0);
  EXPECT_GT(count(QRect(start + w0, top, w1, 40), grey), 20);
  EXPECT_EQ(count(QRect(0, top, std::max(1, start - 1), 40), [](QColor c) { return c != Qt::black; }), 0);
  // Later "HAP" is sung: it fades to a grey left of the current syllable.
  view->ShowTime(288);
  const int now = view->CurrentLeft(0);
  EXPECT_GT(count(QRect(now - w0, top, w0, 40), grey), 20);
  EXPECT_EQ(count(QRect(now - w0, top, w0, 40), red), 0);
}

// The descenders of a syllable reach below the text size: a line drawn again leaves none of
// them behind.
TEST_F(Karaoke, ALineDrawnAgainLeavesNothingOfWhatItShowedBefore) {
  const int width = view->ClientRect().width();
  auto inked = [&] {
    const int top = view->LineTop(0);
    int n = 0;
    for (int y = top; y < top + view->m_nTextSize + 12; ++y)
      for (int x = 0; x < width; ++x) n += view->Picture().pixelColor(x, y) != Qt::black;
    return n;
  };
  SetLine({{0, 96, "gjpqy"}, {96, 192, "gjpqy"}});
  view->ShowTime(0);
  ASSERT_GT(inked(), 100);
  SetLine({{0, 96, ""}});
  view->ShowTime(0);
  EXPECT_EQ(inked(), 0);
}

// A word sung just before the current syllable and wider than the room left of the ball
// shows whole: the line moves right rather than cutting the word at the window's left edge.
// Its ink in a narrow window equals its ink in a wide one, where nothing is cut.
TEST_F(Karaoke, TheWordBeforeTheCurrentOneShowsWhole) {
  struct Case {
    const char* what;
    LyricList line;
  };
  const Case cases[] = {
      {"a word of one syllable", {{0, 96, "Brothers "}, {96, 192, "come"}}},
      {"a word of two syllables", {{0, 48, "Wan-"}, {48, 96, "der "}, {96, 192, "on"}}},
  };
  // The grey of the sung syllables (the previous word's ink) or the red of the current one.
  auto ink = [&](bool grey) {
    const QImage& picture = view->Picture();
    const int top = view->LineTop(0), width = view->ClientRect().width();
    int n = 0;
    for (int y = top; y < top + view->m_nTextSize + 5; ++y)
      for (int x = 0; x < width; ++x) {
        const QColor c = picture.pixelColor(x, y);
        const bool isGrey = c.red() == c.green() && c.green() == c.blue();
        n += c != Qt::black && (grey ? isGrey : c.green() == 0 && c.blue() == 0);
      }
    return n;
  };
  for (const Case& c : cases) {
    const size_t cur = c.line.size() - 1;
    Resize(1200, 400);
    SetLine(c.line);
    // Playback moves a line on by one syllable a step.
    for (const LyricEntry& syllable : c.line) view->ShowTime(syllable.nTime);
    ASSERT_EQ(doc->m_LyricPos[0], int32_t(cur)) << c.what;
    const int whole = ink(true), sung = ink(false);
    ASSERT_GT(whole, 100) << c.what;
    ASSERT_GT(sung, 100) << c.what;
    Resize(400, 400);
    view->m_bLayoutValid = false;
    view->ShowTime(c.line[cur].nTime);
    int wordWidth = 0;
    for (size_t i = 0; i < cur; ++i) wordWidth += Width(i);
    ASSERT_GT(wordWidth, view->BallLeft()) << c.what << ": the word is wider than the room left of the ball";
    EXPECT_GE(ink(true) * 100, whole * 97) << c.what;
    EXPECT_GE(ink(false) * 100, sung * 97) << c.what << ": the syllable being sung still shows whole";
  }
}

TEST_F(Karaoke, OptionsSetTheTextSizeTheBallAndTheDashes) {
  struct Case {
    uint32_t id;
    int size;
  };
  for (const Case& c : {Case{57394, 60}, Case{57395, 50}, Case{57396, 40}, Case{57397, 30}, Case{57398, 20}}) {
    ASSERT_TRUE(view->OnCmdMsg(c.id, nullptr));
    EXPECT_EQ(view->m_nTextSize, c.size);
    CCmdUI ui(c.id);
    view->OnCmdMsg(c.id, &ui);
    EXPECT_EQ(ui.m_nCheck, 1);
    CCmdUI other(c.id == 57394 ? 57398 : 57394);
    view->OnCmdMsg(other.m_nID, &other);
    EXPECT_EQ(other.m_nCheck, 0);
  }
  EXPECT_EQ(view->LineTop(1) - view->LineTop(0), 25);
  for (const auto& [id, frequency] : {std::pair{57399u, 4}, std::pair{57400u, 8}, std::pair{57401u, 16}}) {
    ASSERT_TRUE(view->OnCmdMsg(id, nullptr));
    EXPECT_EQ(view->m_nBallFrequency, frequency);
  }
  ASSERT_TRUE(doc->OnOpenDocument(kLyricsFile));
  // A held syllable ("_") after the first: shown with the dashes and underlines, not without.
  CMidiTrack* lyrics = nullptr;
  for (size_t t = 0; t < doc->m_Song.m_Tracks.size() && !lyrics; ++t)
    if (doc->m_Song.m_Tracks[t] && doc->m_Song.m_Tracks[t]->HasLyrics()) lyrics = doc->m_Song.m_Tracks[t].get();
  ASSERT_NE(lyrics, nullptr);
  CMidiMetaEvent held(kMetaLyric, 1, reinterpret_cast<const uint8_t*>("_"));
  held.m_nTime = 96;
  held.InsertIntoTrack(*lyrics, true, false, 0, 0, false, false);
  doc->BuildLyricTables();
  ASSERT_FALSE(doc->m_LyricLines.empty());
  EXPECT_EQ(doc->m_LyricLines[0][1].strText, "_");
  ASSERT_TRUE(view->OnCmdMsg(ID_KARAOKE_SHOW_DASHES, nullptr));
  EXPECT_FALSE(env.bShowLyricDashes);
  EXPECT_EQ(doc->m_LyricLines[0][1].strText, "py ") << "the lines are built again, without the held syllable";
  CCmdUI ui(ID_KARAOKE_SHOW_DASHES);
  view->OnCmdMsg(ID_KARAOKE_SHOW_DASHES, &ui);
  EXPECT_EQ(ui.m_nCheck, 0);
}

TEST(KaraokePlayback, TheSyllableSungFollowsPlaybackOnTheLogSinksClock) {
  ManualTiming manual{1 << 14};
  CTimingLibrary& timing = manual.timing;
  {
    CPlaybackSystem system(timing);
    CMidiEnvironment env;
    CMidDoc doc(env);
    ASSERT_TRUE(doc.OnOpenDocument(kLyricsFile));
    CDocTemplate tmpl(kTemplateKaraoke, nullptr, nullptr, nullptr);
    CKaraokeView view(tmpl, doc);
    view.resize(640, 400);
    view.show();
    QApplication::processEvents();
    CSequencePlayback& playback = CSequencePlayback::Attach(doc, system);
    // Play, as the Realtime menu starts it: the lyric lines are built first.
    CSequenceTransport(playback).StartPlay(&view, false, false, false);
    ASSERT_TRUE(doc.m_bLyricsBuilt);
    ASSERT_EQ(doc.m_LyricLines.size(), 1u);
    const LyricList& line = doc.m_LyricLines[0];
    std::vector<std::string> sung;
    int32_t last = -1;
    for (int64_t ms = 50; ms <= 15000; ms += 50) {
      timing.RunUntil(ms * 1000);
      QApplication::processEvents();
      if (doc.m_nPlayTime == kNoTime || view.m_nTime == last) continue;
      last = view.m_nTime;
      ASSERT_EQ(view.m_nTime, doc.m_nPlayTime);
      // The syllable sung is the one whose time holds the play time.
      const LyricEntry& now = line.at(size_t(doc.m_LyricPos[0]));
      const LyricEntry& next = line.at(std::min(line.size() - 1, size_t(doc.m_LyricPos[0]) + 1));
      EXPECT_LE(now.nTime, view.m_nTime) << now.strText;
      if (next.nTime > now.nTime) {
        EXPECT_LT(view.m_nTime, next.nTime) << now.strText;
      }
      if (sung.empty() || sung.back() != now.strText) sung.push_back(now.strText);
    }
    // The first phrase went by in order, one syllable after the other.
    ASSERT_GE(sung.size(), 6u);
    const std::vector<std::string> phrase = {"Hap ", "py ", "birth ", "day ", "to ", "you, "};
    EXPECT_EQ(std::vector<std::string>(sung.begin(), sung.begin() + 6), phrase);
    playback.m_Player.Stop(true);
  }
}

// A score's measures that repeat the one before pass through the glyph row (between the ball
// at rest and the first line) with the measure-repeat sign, the time shown at the ball's left
// edge: one sign over each marked measure (two staves marking one measure give one), none
// elsewhere, and a measure's sign moves left as the time goes on.
TEST(KaraokeSigns, AMeasureRepeatPassesThroughTheGlyphRow) {
  KaraokeScene scene;
  ASSERT_TRUE(scene.fontLoaded) << "the music font is fetched by scripts/setup";
  const QImage golden = Golden("karaoke.png");
  ASSERT_FALSE(golden.isNull());
  const QImage drawn = scene.Render();
  ASSERT_EQ(drawn.size(), golden.size());
  const GoldenComparison c = CompareWithGolden(drawn, golden);
  EXPECT_TRUE(c.MatchesEverywhere()) << c.different << " different, worst tile " << c.worstTile;
  // Any one sign missing is noticed.
  for (int measure : {1, 6}) {
    KaraokeScene without(measure);
    EXPECT_FALSE(CompareWithGolden(without.Render(), golden).MatchesEverywhere()) << "measure " << measure;
  }

  // Where the signs are: ink in the row only over the marked measures.
  CKaraokeView& view = *scene.view;
  const QRect row = view.GlyphRow();
  EXPECT_EQ(row.top(), view.Amplitude() + kKaraokeBallSize);
  EXPECT_EQ(row.bottom() + 1, view.LineTop(0));
  auto inkIn = [&](const QImage& picture, int from, int to) {
    int n = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
      for (int x = std::max(from, 0); x <= std::min(to, picture.width() - 1); ++x)
        n += picture.pixelColor(x, y) != Qt::black;
    return n;
  };
  auto measureX = [&](int measure, int32_t shown) {
    view.m_nTime = shown;
    return std::pair{view.GlyphRowX((measure - 1) * kKaraokeMeasure), view.GlyphRowX(measure * kKaraokeMeasure)};
  };
  const auto [m3left, m3right] = measureX(3, kKaraokeShownTime);
  EXPECT_EQ(m3left, view.BallLeft() + view.GlyphRowX(2 * kKaraokeMeasure) - view.GlyphRowX(kKaraokeMeasure));
  EXPECT_GT(inkIn(drawn, m3left, m3right), 10) << "the sign of measure 3";
  const auto [m2left, m2right] = measureX(2, kKaraokeShownTime);
  EXPECT_EQ(inkIn(drawn, m2left + 1, m2right - 1), 0) << "measure 2 repeats nothing";
  const auto [m4left, m5right] = std::pair{measureX(4, kKaraokeShownTime).first, measureX(5, kKaraokeShownTime).second};
  EXPECT_EQ(inkIn(drawn, m4left + 1, m5right - 1), 0) << "nor do measures 4 and 5";
  // Two staves marking measure 3 give one sign: track 2 adds only measure 6's.
  {
    QImage scratch(drawn.size(), QImage::Format_RGB32);
    QPainter p(&scratch);
    CMappingDC dc;
    dc.SetWindowExt(view.WindXExt, 1);
    dc.SetViewportExt(view.ViewXExt, 1);
    dc.SetMarkerBand(row.top(), row.top() + row.height());
    DrawnSigns signs;
    EXPECT_EQ(DrawMeasureRepeatSigns(p, dc, *scene.doc->m_Song.GetTrack(1), scratch.rect(), Qt::white, &signs), 2);
    EXPECT_EQ(DrawMeasureRepeatSigns(p, dc, *scene.doc->m_Song.GetTrack(2), scratch.rect(), Qt::white, &signs), 1);
  }
  // Later in the song the signs have moved on to the left, measure 3's now under the ball.
  const QImage later = scene.Render(2 * kKaraokeMeasure);
  const auto [now3left, now3right] = measureX(3, 2 * kKaraokeMeasure);
  EXPECT_EQ(now3left, view.BallLeft());
  EXPECT_GT(inkIn(later, now3left, now3right), 10);
  EXPECT_EQ(inkIn(later, m3left + 1, m3right - 1), 0) << "nothing is left where the sign was drawn before";
}

}  // namespace
}  // namespace vuvoze::test
