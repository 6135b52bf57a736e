// The words of a MIDI sequence, read for a score made of it.

#include "convert/midi_lyrics.h"

#include <algorithm>
#include <cstdlib>

#include "midi/data_events.h"
#include "midi/mid_doc.h"
#include "midi/midi_event.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "scorecontext/lyric_text.h"

namespace vuvoze {
namespace {

constexpr char kKaraokeMark[] = "@KMIDI KARAOKE FILE";
constexpr char kKaraokeHeader = '@';
constexpr uint8_t kVerseFormatLeftBit = kSyllableLeftAligned;

std::string TextOf(const CMidiMetaEvent& meta) {
  const uint8_t* data = meta.GetData();
  return data ? std::string(reinterpret_cast<const char*>(data), meta.DataSize()) : std::string();
}

bool StartsWord(const std::string& text) {
  return !text.empty() && (text[0] == ' ' || text[0] == '/' || text[0] == '\\');
}

// A karaoke text in the lyric events' form: the line and word marks in front taken off, a
// blank behind when the next syllable starts a word (or none follows).
std::string KaraokeSyllable(const std::string& text, bool wordEnds) {
  size_t from = 0;
  while (from < text.size() && (text[from] == '/' || text[from] == '\\' || text[from] == ' ')) ++from;
  std::string s = text.substr(from);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  if (wordEnds) s += ' ';
  return s;
}

// The time of the song's first note-on; 0 without notes.
int32_t FirstNoteTime(CMidDoc& doc) {
  int32_t first = -1;
  for (int t = 0; t < doc.m_Song.GetTrackCount(); ++t) {
    CMidiTrack* track = doc.m_Song.GetTrack(t);
    if (!track) continue;
    for (uint16_t pos = track->m_Events.GetHeadPosition(); pos; pos = track->m_Events.NextPosition(pos)) {
      const CMidiEvent* e = track->EventAt(pos);
      if (e && e->IsNoteOn()) {
        if (first < 0 || e->AbsTime() < first) first = e->AbsTime();
        break;
      }
    }
  }
  return std::max(0, first);
}

}  // namespace

std::string LyricOfEventText(const std::string& text, bool leftAligned) {
  CLyricText lyric(kSyllableWordEnd);
  bool any = false;
  size_t start = 0;
  for (int verse = 0; verse < kMaxVerses && start <= text.size(); ++verse) {
    size_t end = text.find(char(kVerseSeparator), start);
    if (end == std::string::npos) end = text.size();
    std::string syllable = text.substr(start, end - start);
    uint8_t format;
    if (syllable.empty() || syllable == "_") {
      format = kSyllableLine;
      syllable.clear();
    } else if (syllable.back() == ' ') {
      format = kSyllableWordEnd;
      while (!syllable.empty() && syllable.back() == ' ') syllable.pop_back();
    } else {
      format = kSyllableHyphen;
      // The hyphen is drawn from the format; one written into the text would show twice.
      if (syllable.size() > 1 && syllable.back() == '-') syllable.pop_back();
    }
    if (leftAligned) format |= kVerseFormatLeftBit;
    any = any || !syllable.empty();
    lyric.SetVerse(verse, syllable.c_str(), format);
    if (end == text.size()) break;
    start = end + 1;
  }
  return any ? lyric.GetText() : std::string();
}

int KaraokeWordsTrack(CMidDoc& doc) {
  bool marked = false;
  int best = -1, bestTexts = 0;
  for (int t = 0; t < doc.m_Song.GetTrackCount(); ++t) {
    CMidiTrack* track = doc.m_Song.GetTrack(t);
    if (!track) continue;
    int texts = 0;
    for (uint16_t pos = track->m_Events.GetHeadPosition(); pos; pos = track->m_Events.NextPosition(pos)) {
      const CMidiMetaEvent* meta = AsMetaEvent(track->EventAt(pos));
      if (!meta || meta->m_nType != kMetaText) continue;
      const std::string text = TextOf(*meta);
      if (text.rfind(kKaraokeMark, 0) == 0) marked = true;
      if (!text.empty() && text[0] != kKaraokeHeader) ++texts;
    }
    if (texts > bestTexts) {
      best = t;
      bestTexts = texts;
    }
  }
  return marked ? best : -1;
}

std::vector<MidiSyllable> ReadTrackSyllables(CMidDoc& doc, int trackIndex, bool karaokeTexts, bool leftAligned) {
  std::vector<MidiSyllable> out;
  CMidiTrack* track = doc.m_Song.GetTrack(trackIndex);
  if (!track) return out;
  // Karaoke texts before the song's first note are titles and notes on the tracks, not words.
  const int32_t firstNote = karaokeTexts ? FirstNoteTime(doc) : 0;
  struct Raw {
    int32_t time;
    std::string text;
    bool karaoke;
  };
  std::vector<Raw> raw;
  for (uint16_t pos = track->m_Events.GetHeadPosition(); pos; pos = track->m_Events.NextPosition(pos)) {
    const CMidiMetaEvent* meta = AsMetaEvent(track->EventAt(pos));
    if (!meta) continue;
    if (meta->m_nType == kMetaLyric) {
      raw.push_back({meta->AbsTime(), TextOf(*meta), false});
    } else if (karaokeTexts && meta->m_nType == kMetaText) {
      std::string text = TextOf(*meta);
      if (text.empty() || text[0] == kKaraokeHeader || meta->AbsTime() < firstNote) continue;
      raw.push_back({meta->AbsTime(), std::move(text), true});
    }
  }
  for (size_t i = 0; i < raw.size(); ++i) {
    std::string text = raw[i].text;
    if (raw[i].karaoke) text = KaraokeSyllable(text, i + 1 == raw.size() || StartsWord(raw[i + 1].text));
    std::string lyric = LyricOfEventText(text, leftAligned);
    if (!lyric.empty()) out.push_back({raw[i].time, std::move(lyric)});
  }
  return out;
}

namespace {

// The note a syllable goes to: the highest of those starting nearest its time; -1.
int NoteOfSyllable(const std::vector<ConvInputNote>& notes, int32_t time, int32_t tolerance) {
  int best = -1;
  int32_t bestDistance = 0;
  for (size_t i = 0; i < notes.size(); ++i) {
    const int32_t distance = std::abs(notes[i].start - time);
    if (distance > tolerance) continue;
    if (best < 0 || distance < bestDistance || (distance == bestDistance && notes[i].key > notes[size_t(best)].key)) {
      best = int(i);
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace

int AttachSyllables(std::vector<ConvInputNote>& notes, const std::vector<MidiSyllable>& syllables, int32_t tolerance) {
  // Each note takes the syllable nearest it (of two as near, the later one: a text written
  // just before a note belongs to it rather than the one before).
  std::vector<int> chosen(notes.size(), -1);
  for (size_t k = 0; k < syllables.size(); ++k) {
    const int i = NoteOfSyllable(notes, syllables[k].time, tolerance);
    if (i < 0) continue;
    int& taken = chosen[size_t(i)];
    if (taken < 0 || std::abs(syllables[k].time - notes[size_t(i)].start) <=
                         std::abs(syllables[size_t(taken)].time - notes[size_t(i)].start))
      taken = int(k);
  }
  int placed = 0;
  for (size_t i = 0; i < notes.size(); ++i) {
    if (chosen[i] < 0 || !notes[i].lyric.empty()) continue;
    notes[i].lyric = syllables[size_t(chosen[i])].lyric;
    ++placed;
  }
  return placed;
}

int CountSungSyllables(const std::vector<ConvInputNote>& notes, const std::vector<MidiSyllable>& syllables,
                       int32_t tolerance) {
  int n = 0;
  for (const MidiSyllable& s : syllables) n += NoteOfSyllable(notes, s.time, tolerance) >= 0;
  return n;
}

}  // namespace vuvoze
