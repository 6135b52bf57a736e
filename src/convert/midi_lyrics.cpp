// The words of a MIDI sequence, read for a score made of it.

#include "convert/midi_lyrics.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "midi/data_events.h"
#include "midi/mid_doc.h"
#include "midi/midi_event.h"
#include "midi/midi_text.h"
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
  // The score keeps its texts in Latin-1; the file's may be UTF-8.
  return data ? MidiTextToLatin1(std::string_view(reinterpret_cast<const char*>(data), meta.DataSize())) : std::string();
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

std::vector<std::string> SplitVerses(const std::string& text) {
  std::vector<std::string> verses;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(char(kVerseSeparator), start);
    verses.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return verses;
    start = end + 1;
  }
}

bool IsExtender(const std::string& verse) { return verse.empty() || verse == "_"; }

// How a track's lyric events tell that a syllable goes on into the next one. Programs differ:
// a blank after the last syllable of each word (this program's own files), a blank before the
// first syllable of each word (as karaoke texts do), or whole words with "-" after a syllable
// that goes on and nothing after any other (as LilyPond writes its words, without the "-").
enum class WordMarks { TrailingBlank, LeadingBlank, WholeWords };

WordMarks WordMarksOf(const std::vector<std::vector<std::string>>& events) {
  bool leading = false;
  for (const auto& verses : events)
    for (const std::string& v : verses) {
      if (IsExtender(v)) continue;
      if (v.back() == ' ') return WordMarks::TrailingBlank;
      leading = leading || StartsWord(v);
    }
  return leading ? WordMarks::LeadingBlank : WordMarks::WholeWords;
}

// The lyric events' texts of a track rewritten in this program's own form: a syllable that
// ends a word ends with a blank, one that goes on does not.
std::vector<std::string> LyricTextsOfTrack(const std::vector<std::string>& texts) {
  std::vector<std::vector<std::string>> events;
  for (const std::string& t : texts) events.push_back(SplitVerses(t));
  const WordMarks marks = WordMarksOf(events);
  std::vector<std::string> out;
  for (size_t i = 0; i < events.size(); ++i) {
    std::string text;
    for (size_t v = 0; v < events[i].size(); ++v) {
      std::string verse = events[i][v];
      if (!IsExtender(verse) && marks != WordMarks::TrailingBlank) {
        bool wordEnds;
        if (marks == WordMarks::LeadingBlank) {
          // The word ends where the same verse of the next syllable starts one.
          const bool last = i + 1 == events.size() || v >= events[i + 1].size() || IsExtender(events[i + 1][v]);
          wordEnds = last || StartsWord(events[i + 1][v]);
          verse = KaraokeSyllable(verse, false);
        } else {
          wordEnds = verse.back() != '-';
        }
        if (wordEnds && !verse.empty()) verse += ' ';
      }
      if (v > 0) text += char(kVerseSeparator);
      text += verse;
    }
    out.push_back(std::move(text));
  }
  return out;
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
      // "_" holds the syllable before it; an empty text alone sings nothing.
      any = any || !syllable.empty();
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
  // The lyric events are read in the convention of the program that wrote them.
  std::vector<std::string> lyricTexts;
  for (const Raw& r : raw)
    if (!r.karaoke) lyricTexts.push_back(r.text);
  lyricTexts = LyricTextsOfTrack(lyricTexts);
  size_t nextLyric = 0;
  for (size_t i = 0; i < raw.size(); ++i) {
    std::string text = raw[i].karaoke ? raw[i].text : lyricTexts[nextLyric++];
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

namespace {

int VersesOf(const std::string& lyric) { return CLyricText(lyric.c_str(), kSyllableWordEnd).GetVerseCount(); }

}  // namespace

int CountSyllableVerses(const std::vector<MidiSyllable>& syllables) {
  int n = 0;
  for (const MidiSyllable& s : syllables) n += VersesOf(s.lyric);
  return n;
}

SyllablesAttached AttachSyllables(std::vector<ConvInputNote>& notes, const std::vector<MidiSyllable>& syllables,
                                  int32_t tolerance, int firstVerse, uint8_t defaultFormat) {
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
  SyllablesAttached out;
  for (size_t i = 0; i < notes.size(); ++i) {
    if (chosen[i] < 0) continue;
    const CLyricText syllable(syllables[size_t(chosen[i])].lyric.c_str(), kSyllableWordEnd);
    CLyricText lyric(notes[i].lyric.c_str(), defaultFormat);
    const int verses = syllable.GetVerseCount();
    bool any = false;
    for (int v = 0; v < verses; ++v) {
      const int verse = firstVerse + v;
      // A verse the note already sings keeps its syllable.
      if (verse >= kMaxVerses || (verse < lyric.GetVerseCount() && !lyric.GetVerse(verse).empty())) continue;
      lyric.SetVerse(verse, syllable.GetVerse(v).c_str(), syllable.GetVerseFormat(v));
      ++out.placed;
      any = true;
    }
    if (any) notes[i].lyric = lyric.GetText();
    out.verses = std::max(out.verses, std::min(verses, kMaxVerses - firstVerse));
  }
  out.leftOut = CountSyllableVerses(syllables) - out.placed;
  return out;
}

int CountSungSyllables(const std::vector<ConvInputNote>& notes, const std::vector<MidiSyllable>& syllables,
                       int32_t tolerance) {
  int n = 0;
  for (const MidiSyllable& s : syllables) n += NoteOfSyllable(notes, s.time, tolerance) >= 0;
  return n;
}

}  // namespace vuvoze
