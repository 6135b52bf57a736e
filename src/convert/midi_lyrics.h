#pragma once
// The words of a MIDI sequence, read for a score made of it.
//
// Words come as lyric events (meta type 5), each the syllable of the note it is sung on, its
// verses separated by the byte 25; or, in a karaoke file (one whose texts include the
// "@KMIDI KARAOKE FILE" mark), as text events (meta type 1) whose leading blank starts a new
// word and whose leading "/" or "\" starts a new line. A syllable is put on the note that
// starts with it; syllables of a track without notes (a karaoke file's words track) go to the
// notes of the track that sings most of them.
//
// A syllable is kept as the lyric string of a chord column (lyric_text.h): one verse a verse
// of the event, as an extended syllable when it is "_" or empty, else ending as a word or
// hyphenated to the next one. Which of the two a track's lyric events mean is read from the
// track as a whole: where some syllable ends with a blank (this program's files), a syllable
// without one goes on; where syllables start words with a blank, one goes on when the next
// starts without; where neither is found (whole words, as LilyPond writes them), only a
// syllable ending with "-" goes on.

#include <cstdint>
#include <string>
#include <vector>

#include "convert/midi_note_analysis.h"

namespace vuvoze {

class CMidDoc;

struct MidiSyllable {
  int32_t time = 0;
  std::string lyric;  // the chord column's lyric string (verses with their headers)
};

// The lyric string of one lyric event's text: at most eight verses split at the byte 25.
// leftAligned adds the left-alignment bit (0x10) to every verse's format. Empty when the text
// holds nothing but separators.
std::string LyricOfEventText(const std::string& text, bool leftAligned);

// The track whose text events are a karaoke file's words: in a sequence whose texts carry the
// karaoke mark, the track with the most texts that are no karaoke headers; -1 for a sequence
// without the mark (its texts are no words).
int KaraokeWordsTrack(CMidDoc& doc);

// The syllables of a track in time order: its lyric events, and with karaokeTexts its text
// events too (a text beginning with "@" is a karaoke header, not a syllable).
std::vector<MidiSyllable> ReadTrackSyllables(CMidDoc& doc, int track, bool karaokeTexts, bool leftAligned);

// What attaching a track's syllables did. A syllable of several verses (separated by the byte
// 25 in one event) counts once a verse.
struct SyllablesAttached {
  int placed = 0;   // verses of syllables now standing under a note
  int leftOut = 0;  // verses of syllables that found no note, met a verse already there or
                    // would go past the eighth verse
  int verses = 0;   // verses the track's syllables take (from firstVerse on)
};

// Puts each syllable on the highest note that starts nearest its time, within `tolerance`
// ticks, as verse firstVerse of that note (its further verses after it): a further lyric
// track sung on the same notes is the next verse. A note takes one syllable of a track: of
// two as near, the later one; the other is left out. Verses a note lacks before the new ones
// are left empty in defaultFormat (the score's verse format).
SyllablesAttached AttachSyllables(std::vector<ConvInputNote>& notes, const std::vector<MidiSyllable>& syllables,
                                  int32_t tolerance, int firstVerse = 0, uint8_t defaultFormat = 0x0D);
// The verses of the syllables (counted as SyllablesAttached counts them).
int CountSyllableVerses(const std::vector<MidiSyllable>& syllables);

// How many syllables would find a note (AttachSyllables without changing the notes).
int CountSungSyllables(const std::vector<ConvInputNote>& notes, const std::vector<MidiSyllable>& syllables,
                       int32_t tolerance);

}  // namespace vuvoze
