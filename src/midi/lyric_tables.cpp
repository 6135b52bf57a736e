// The karaoke view's texts: per track with lyrics, the texts in the order they are sung, with
// repeats and jumps unfolded, and the position of each list that follows the play time.

#include <algorithm>

#include "midi/data_events.h"
#include "midi/event_cursor.h"
#include "midi/mid_doc.h"
#include "midi/midi_track.h"

namespace vuvoze {
namespace {

// A lyric text is at most this long (with a hyphen or blank added, two fewer than the verse's
// 255).
constexpr size_t kMaxLyricText = 253;
constexpr size_t kMaxVerseBytes = 255;
// The track's end: two blank texts, each at twice the time of the one before.
constexpr const char* kEndText = "     ";

bool HasLyrics(CMidiTrack& track) {
  for (uint16_t p = track.m_Events.GetHeadPosition(); p; p = track.m_Events.NextPosition(p))
    if (CMidiEvent* e = track.EventAt(p); e && e->m_bStatus == kStatusMeta && e->IsMetaOfType(kMetaLyric)) return true;
  return false;
}

// Whether a track's lyrics say where words end: some syllable begins or ends with a blank, or
// ends with a hyphen. Files that split words into bare syllables without such marks (some
// notation programs write them so) give no clue where a word goes on.
bool MarksWordEnds(CMidiTrack& track) {
  for (uint16_t p = track.m_Events.GetHeadPosition(); p; p = track.m_Events.NextPosition(p)) {
    const CMidiMetaEvent* meta = AsMetaEvent(track.EventAt(p));
    if (!meta || meta->m_nType != kMetaLyric || !meta->GetData() || meta->DataSize() == 0) continue;
    const char* text = reinterpret_cast<const char*>(meta->GetData());
    const char last = text[meta->DataSize() - 1];
    if (text[0] == ' ' || last == ' ' || last == '-') return true;
  }
  return false;
}

// The shown texts of a track's syllables, in sung order. Where the syllables mark word ends,
// a syllable that goes on into the next one shows a hyphen (with the option on): not one
// that ends its word (a blank after it or before the next), not one that has its own hyphen
// or is held ("_"), and not the last. Bare syllables are shown as words, a blank after each.
void JoinSyllables(std::vector<LyricEntry*>& sung, bool marked, bool dashes) {
  for (size_t i = 0; i < sung.size(); ++i) {
    std::string& text = sung[i]->strText;
    const char last = text.back();
    if (!marked) {
      if (last != ' ' && text != "_") text += ' ';
      continue;
    }
    if (!dashes || last == ' ' || last == '_' || last == '-' || i + 1 == sung.size()) continue;
    if (sung[i + 1]->strText.front() != ' ') text += '-';
  }
}

}  // namespace

void CMidDoc::BuildLyricTables() {
  const int tracks = int(m_Song.m_Tracks.size());
  // The visits of measures with notes, in playing order.
  std::vector<int> visits;
  {
    CMidiEventCursor cursor(&m_Song, 0, std::max(0, tracks - 1), kAllChannelClasses, 0, 0, kNoTime, 0, 0, true);
    int32_t start = 0, end = 0, previous = 0;
    while (cursor.MoveNext()) {
      CMidiEvent* e = cursor.GetCurrent();
      if (!e || !e->IsNote()) continue;
      const int32_t t = e->AbsTime();
      if (e->IsNoteOn() && (t < start || t >= end || t < previous)) {
        const int m = m_MeasureMap.FindMeasure(t);
        if (m >= 0) {
          visits.push_back(m);
          start = m_MeasureMap.GetMeasureStart(m);
          end = m_MeasureMap.GetMeasureEnd(m);
        }
      }
      previous = t;
    }
  }
  m_LyricLines.clear();
  m_LyricPos.clear();
  const bool dashes = m_Env.bShowLyricDashes;
  for (int slot = 0; slot < tracks && slot != kNoTrack; ++slot) {
    CMidiTrack* track = m_Song.GetTrack(slot);
    if (!track || !HasLyrics(*track)) continue;
    LyricList list;
    std::vector<size_t> syllables;  // the entries that hold a text
    CMidiEventCursor cursor(&m_Song, slot, slot, kAllChannelClasses, 0, 0, kNoTime, 0, 0, true);
    int32_t start = 0, end = 0, previous = 0;
    size_t next = 0;  // the next visit to match
    while (cursor.MoveNext()) {
      CMidiEvent* e = cursor.GetCurrent();
      const CMidiMetaEvent* meta = AsMetaEvent(e);
      if (!meta) continue;
      const int32_t t = meta->AbsTime();
      if (t < start || t >= end || t < previous) {
        // A new visit of a measure: the visited measures with notes before it get empty lines.
        const int m = std::max(0, m_MeasureMap.FindMeasure(t));
        if (m_MeasureMap.GetMeasureStart(m) != end && !list.empty()) list.back().nEnd = end;
        while (next < visits.size() && visits[next] != m) {
          list.push_back({m_MeasureMap.GetMeasureStart(visits[next]), 0, std::string()});
          ++next;
        }
        if (next < visits.size()) ++next;
        start = m_MeasureMap.GetMeasureStart(m);
        end = m_MeasureMap.GetMeasureEnd(m);
      }
      previous = t;
      if (meta->m_nType != kMetaLyric) continue;
      uint32_t from = 0, length = 0;
      if (!meta->GetVerseForPass(cursor.GetPassNumber(t), &from, &length)) continue;
      std::string text(reinterpret_cast<const char*>(meta->GetData()) + from, std::min<size_t>(length, kMaxVerseBytes));
      if (text.size() > kMaxLyricText) text.resize(kMaxLyricText);
      if (text.empty() || (!dashes && text == "_")) continue;
      syllables.push_back(list.size());
      list.push_back({t, 0, text});
    }
    std::vector<LyricEntry*> sung;
    for (size_t i : syllables) sung.push_back(&list[i]);
    JoinSyllables(sung, MarksWordEnds(*track), dashes);
    if (!list.empty()) {
      const int32_t last = list.back().nTime;
      const int32_t first = int32_t(std::min<int64_t>(int64_t(last) * 2, kMaxEventTime));
      list.push_back({first, 0, kEndText});
      list.push_back({int32_t(std::min<int64_t>(int64_t(first) * 2, kMaxEventTime)), 0, kEndText});
    }
    for (size_t i = 0; i + 1 < list.size(); ++i)
      if (list[i].nEnd == 0) list[i].nEnd = list[i + 1].nTime;
    m_LyricLines.push_back(std::move(list));
    m_LyricPos.push_back(0);
  }
  m_bLyricsBuilt = true;
  if (!m_bHoldNotify) {
    CMidUpdateHint hint;
    UpdateViews(nullptr, kHintLyricsBuilt, &hint);
  }
}

void CMidDoc::ResetLyricPositions() { std::fill(m_LyricPos.begin(), m_LyricPos.end(), 0); }

void CMidDoc::AdvanceLyricPositions(int32_t time) {
  for (size_t j = 0; j < m_LyricLines.size() && j < m_LyricPos.size(); ++j) {
    const LyricList& list = m_LyricLines[j];
    int32_t& pos = m_LyricPos[j];
    if (pos < 0 || size_t(pos) >= list.size()) pos = 0;
    // An empty list ends the pass: the lists after it wait.
    if (list.empty()) return;
    if (size_t(pos) + 1 >= list.size()) continue;
    const LyricEntry& e = list[size_t(pos)];
    const LyricEntry& f = list[size_t(pos) + 1];
    if ((e.nTime <= f.nTime && time >= f.nTime) || (e.nTime > f.nTime && time < e.nTime)) ++pos;
  }
}

}  // namespace vuvoze
