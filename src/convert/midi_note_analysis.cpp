// The notes of a MIDI track turned into notation: quantisation, chords, voices, measures,
// values, rests, ties and beams.

#include "convert/midi_note_analysis.h"

#include <algorithm>
#include <cstdlib>

namespace vuvoze {
namespace {

// Turns a track's plain list of timed notes into voices, measures and written values.
// CollectTrackNotes takes the notes through rounding, chord cutting, clef choice, voice dealing,
// measure cutting and, if asked, smoothing; each step relies on the order by start and falling
// pitch that the one before leaves. AssignNoteValues must run on that result before GroupBeams,
// which reads the codes and stem flags it sets. A note cut on the way leaves a later piece marked
// continued, with kSplitVelocity and no lyric. Notes dropped by rounding or for want of a voice
// are counted in ConvLeftOut.
constexpr int kDefaultMaxVoices = 2;
constexpr int kBassCentreKey = 50;    // D3: the middle of the bass staff
constexpr int kTrebleCentreKey = 70;  // B-flat 4: near the middle of the treble staff
// Codes rise by one with each halving of the value: whole 2, half 3, quarter 4, eighth 5.
// NoteValueOf and the beam counts both calculate with this.
constexpr int kWholeCode = 2;
constexpr int kQuarterCode = 4;
constexpr int kEighthCode = 5;
constexpr int kLongestCodeSearch = 30;

bool ByStartFallingPitch(const ConvInputNote& a, const ConvInputNote& b) {
  return a.start != b.start ? a.start < b.start : a.key > b.key;
}
bool ItemOrder(const ConvItem& a, const ConvItem& b) {
  return a.start != b.start ? a.start < b.start : a.key > b.key;
}

// Counts a dropped note as left out unless it is the rest of a note whose start is kept.
void CountDropped(const ConvInputNote& n, int ConvLeftOut::*reason, ConvLeftOut* leftOut) {
  if (leftOut && !n.continued) ++(leftOut->*reason);
}

// Sorts by start and falling pitch and keeps at most kNotesAtOneTime notes at one start.
void Regroup(std::vector<ConvInputNote>& notes, ConvLeftOut* leftOut) {
  std::stable_sort(notes.begin(), notes.end(), ByStartFallingPitch);
  std::vector<ConvInputNote> kept;
  kept.reserve(notes.size());
  size_t run = 0;
  for (size_t i = 0; i < notes.size(); ++i) {
    // run is the note's place within its start group. As the group is in falling pitch, the notes
    // beyond the limit are its lowest.
    run = (i > 0 && notes[i].start == notes[i - 1].start) ? run + 1 : 0;
    if (run < size_t(kNotesAtOneTime))
      kept.push_back(std::move(notes[i]));
    else
      CountDropped(notes[i], &ConvLeftOut::voices, leftOut);
  }
  notes.swap(kept);
}

// Removes the notes of no length.
void DropEmpty(std::vector<ConvInputNote>& notes, ConvLeftOut* leftOut) {
  std::erase_if(notes, [leftOut](const ConvInputNote& n) {
    if (n.end > n.start) return false;
    CountDropped(n, &ConvLeftOut::tooShort, leftOut);
    return true;
  });
}

// Integer division cuts towards zero, so negative values need their own branch to round down:
// FloorTo(-5, 4) is -8, not -4. grid must be positive.
int64_t FloorTo(int64_t v, int64_t grid) { return v >= 0 ? v / grid * grid : -((-v + grid - 1) / grid) * grid; }
int64_t CeilTo(int64_t v, int64_t grid) { return -FloorTo(-v, grid); }

// A length that is a triplet value: whole-note ticks divided by it is a multiple of 3.
bool IsTripletLength(int32_t length, int32_t whole) {
  // With a whole note of 384, lengths 128 and 64 give 3 and 6 and are triplet values, while 96
  // gives 4 and is not. The range test also keeps a zero length from being divided by.
  if (length <= 0 || length > whole) return false;
  return (whole / length) % 3 == 0;
}

// Inserts an item into a time-ordered list after the items that sort before or with it.
void InsertOrdered(std::vector<ConvItem>& list, ConvItem item, size_t from = 0) {
  // The list must already be in ItemOrder from `from` on. Callers that walk the list pass the
  // index after the current item, so what they have already handled does not move.
  auto at = std::upper_bound(list.begin() + long(std::min(from, list.size())), list.end(), item, ItemOrder);
  list.insert(at, std::move(item));
}

ConvItem RestItem(int32_t start, int32_t end, int voice) {
  ConvItem r;
  r.kind = ConvKind::Rest;
  r.start = start;
  r.end = end;
  r.voice = voice;
  return r;
}

bool HasNotes(const std::vector<ConvItem>& items) {
  return std::any_of(items.begin(), items.end(), [](const ConvItem& i) { return i.IsNote() && i.key > 0; });
}
int HighestKey(const std::vector<ConvItem>& items) {
  int k = 0;
  for (const ConvItem& i : items)
    if (i.IsNote()) k = std::max<int>(k, i.key);
  return k;
}
// Without notes this gives 255 and HighestKey gives 0, so an empty list would seem to lie above
// any other. SmoothVoices therefore asks HasNotes first.
int LowestKey(const std::vector<ConvItem>& items) {
  int k = 255;
  for (const ConvItem& i : items)
    if (i.IsNote()) k = std::min<int>(k, i.key);
  return k;
}

// Where a chord of keys in falling pitch is divided: the number of notes that stay above.
// The widest gap between neighbours decides (on equal gaps the lowest one); when it lies just
// above the lowest note, (n + 1) / 2 stay instead.
size_t ChordSplitAt(const std::vector<int>& keys) {
  const size_t n = keys.size();
  size_t best = 0;
  int widest = -1;
  for (size_t i = 0; i + 1 < n; ++i) {
    const int gap = keys[i] - keys[i + 1];
    if (gap >= widest) {
      widest = gap;
      best = i;
    }
  }
  // For keys 72, 67, 64, 52 the widest gap is above the lowest note, so two stay instead of three.
  // With two or more keys the result lies between 1 and n - 1, which leaves both voices a note.
  if (best + 2 == n) return (n + 1) / 2;
  return best + 1;
}

}  // namespace

ConvSettings ConvSettings::FromOptions(const MidiToScoreOptions& o, int32_t wholeTicks, bool overlapMode) {
  ConvSettings s;
  s.wholeTicks = wholeTicks > 0 ? wholeTicks : 384;
  // Without quantisation the notes still go through the rounding, only on the finest grid.
  s.noteOnDivision = GridDivisionOfCode(o.noQuantisation ? kGridIndexFinest : o.noteOnIndex);
  s.durationDivision = GridDivisionOfCode(o.noQuantisation ? kGridIndexFinest : o.durationIndex);
  s.quantMode = o.quantMode == 0 ? 1 : 2;
  s.lengthMode = std::clamp(o.lengthMode, 0, 2);
  s.tuplets = o.interpretTuplets;
  s.divideByBeats = o.divideByBeats;
  s.smoothVoices = o.smoothVoices;
  s.overlapMode = overlapMode;
  const int voices = o.maxVoicesIndex + 1;
  // The index counts from zero, so index 0 means one voice. A count out of range becomes the
  // default of two rather than the nearest limit.
  s.maxVoices = voices >= 1 && voices <= kMaxConvVoices ? voices : kDefaultMaxVoices;
  return s;
}

// ---- reading: quantisation and chords ----

void QuantiseNotes(std::vector<ConvInputNote>& notes, const ConvSettings& s, ConvLeftOut* leftOut) {
  // Empty notes go first so that they do not use up places among the notes allowed at one start.
  DropEmpty(notes, leftOut);
  Regroup(notes, leftOut);
  const int64_t grid = s.DurationGrid();
  // S is the step the starts are rounded to, and in mode 2 the lengths as well; L is the step that
  // lengths are raised to when tuplets are on.
  const int64_t S = s.tuplets ? 2 * int64_t(s.NoteOnGrid()) : grid;
  const int64_t L = s.tuplets ? 2 * grid : grid;
  for (ConvInputNote& n : notes) {
    const int64_t length = int64_t(n.end) - n.start;
    // Rounds to the nearest step, halves upwards: with S = 48 a start at 70 goes to 48 and one at
    // 72 to 96.
    const int64_t start = FloorTo(n.start + S / 2, S);
    int64_t end;
    // Mode 1 rounds the end's own position, mode 2 the length. With a grid of 24 and no tuplets, a
    // note from 10 to 37 starts at 0; mode 1 ends it at 48, while mode 2 turns its length of 27
    // into 24, or into 48 when lengthMode is 1.
    if (s.quantMode == 1) {
      end = s.tuplets ? start + CeilTo(int64_t(n.end) - start, L) : FloorTo(n.end + grid / 2, grid);
    } else {
      int64_t q = s.lengthMode == 0 ? FloorTo(length, S) : s.lengthMode == 1 ? CeilTo(length, S) : FloorTo(length + S / 2, S);
      if (s.tuplets) q = CeilTo(q, L);
      end = start + q;
    }
    n.start = int32_t(start);
    // An end that falls before the rounded start is raised to it, so the note has no length and
    // the next DropEmpty removes and counts it.
    n.end = int32_t(std::max(start, end));
  }
  DropEmpty(notes, leftOut);
  // Rounding can bring different starts together, so the order and the limit at one start must be
  // set up again.
  Regroup(notes, leftOut);
}

void CutChords(std::vector<ConvInputNote>& notes, const ConvSettings& s, ConvLeftOut* leftOut) {
  const size_t v = size_t(std::clamp(s.maxVoices, 1, kMaxConvVoices));
  size_t i = 0;
  while (i < notes.size()) {
    size_t j = i;
    while (j < notes.size() && notes[j].start == notes[i].start) ++j;
    const size_t n = j - i;
    // a becomes the first moment at which something changes after the group's start: the earliest
    // end in the group or the start of the next group. It lies after the start, because empty
    // notes are gone, so each cut leaves two pieces with length.
    int32_t a = notes[i].end;
    for (size_t k = i; k < j; ++k) a = std::min(a, notes[k].end);
    if (j < notes.size()) a = std::min(a, notes[j].start);
    // The pieces wait here because cut works on a reference into notes, and growing that vector
    // could move its elements.
    std::vector<ConvInputNote> pieces;
    auto cut = [&](ConvInputNote& note) {
      if (note.end <= a) return;
      ConvInputNote rest = note;
      rest.start = a;
      rest.velocity = kSplitVelocity;
      rest.continued = true;
      // The syllable is sung at the note's start, so the later piece must not repeat it.
      rest.lyric.clear();
      note.end = a;
      pieces.push_back(std::move(rest));
    };
    if (v == 1) {
      // A single voice can hold only one length at a time, so the whole group ends at a.
      if (n > 1 || notes[i].end > a)
        for (size_t k = i; k < j; ++k) cut(notes[k]);
    } else if (v < n || (v == n && notes[j - 1].end > a)) {
      // Cuts the highest notes and leaves the lowest v - 1 whole. The cut ones now all end at a
      // and form one chord, so the group needs at most v voices: with three notes and two voices,
      // the upper two are cut and the lowest keeps its length.
      for (size_t k = i; k < j && j - k >= v; ++k) cut(notes[k]);
    }
    if (!pieces.empty()) {
      // The pieces start later than the group: the group keeps its place.
      for (ConvInputNote& p : pieces) notes.push_back(std::move(p));
      // The pieces take their place among the notes still to come, so one starting together with a
      // later group is cut again as part of it.
      std::stable_sort(notes.begin() + long(j), notes.end(), ByStartFallingPitch);
    }
    i = j;
  }
  // Pieces that meet other notes at their start can exceed the limit there, so it is applied once
  // more.
  Regroup(notes, leftOut);
}

int ChooseClef(const std::vector<ConvInputNote>& notes) {
  if (notes.empty()) return 1;
  int64_t sum = 0;
  for (const ConvInputNote& n : notes) sum += n.key;
  const int average = int(sum / int64_t(notes.size()));
  // An average midway goes to clef 2: at 60 both distances are 10.
  return std::abs(average - kBassCentreKey) <= std::abs(average - kTrebleCentreKey) ? 2 : 1;
}

// ---- voices ----

std::vector<std::vector<ConvItem>> DealVoices(const std::vector<ConvInputNote>& notes, const ConvSettings& s,
                                              ConvLeftOut* leftOut) {
  const int v = std::clamp(s.maxVoices, 1, kMaxConvVoices);
  std::vector<std::vector<ConvItem>> voices(static_cast<size_t>(v));
  // The lowest possible end makes each voice free for the first group, even one at a negative
  // time.
  std::vector<int32_t> voiceEnd(size_t(v), INT32_MIN);
  int used = 0;
  size_t i = 0;
  while (i < notes.size()) {
    size_t j = i;
    while (j < notes.size() && notes[j].start == notes[i].start) ++j;
    // Sub-chords of equal end, in falling pitch; a note needing one more than allowed is dropped.
    std::vector<std::vector<const ConvInputNote*>> subs;
    for (size_t k = i; k < j; ++k) {
      // Only the sub-chord opened last is compared, so two notes of equal end with a different end
      // between them in pitch take two voices.
      if (subs.empty() || notes[k].end != subs.back().front()->end) {
        if (int(subs.size()) == v) {
          CountDropped(notes[k], &ConvLeftOut::voices, leftOut);
          continue;
        }
        subs.emplace_back();
      }
      subs.back().push_back(&notes[k]);
    }
    const int32_t start = notes[i].start;
    std::vector<int> freeVoices;
    for (int k = 0; k < v; ++k)
      if (start >= voiceEnd[size_t(k)]) freeVoices.push_back(k);
    // Sub-chords are not placed in part: when there are fewer free voices than sub-chords, the
    // whole group is dropped and counted.
    if (freeVoices.empty() || freeVoices.size() < subs.size()) {
      for (const auto& sub : subs)
        for (const ConvInputNote* n : sub) CountDropped(*n, &ConvLeftOut::voices, leftOut);
    } else {
      // In overlap mode a lone chord that finds each voice free is shared between the first two.
      // As v is above 1, the second sub-chord is sure to have a voice.
      if (s.overlapMode && v > 1 && int(freeVoices.size()) == v && subs.size() == 1 && subs[0].size() > 1) {
        std::vector<int> keys;
        for (const ConvInputNote* n : subs[0]) keys.push_back(n->key);
        size_t upper;
        bool allEqual = true;
        for (size_t k = 0; k + 1 < keys.size(); ++k) allEqual = allEqual && keys[k] == keys[k + 1];
        if (allEqual) {
          // Equal keys have no gap to divide at, so the count decides: four leave one above, five
          // leave two.
          upper = size_t(std::max<int>(1, int(keys.size() + 1) / 2 - 1));
        } else {
          // The widest gap, the upper one on equal gaps.
          int widest = -1;
          // Unlike ChordSplitAt, this has no special rule for a gap just above the lowest note.
          upper = 1;
          for (size_t k = 0; k + 1 < keys.size(); ++k)
            if (keys[k] - keys[k + 1] > widest) {
              widest = keys[k] - keys[k + 1];
              upper = k + 1;
            }
        }
        // The lower notes must be copied out before the resize, which would discard them.
        std::vector<const ConvInputNote*> lower(subs[0].begin() + long(upper), subs[0].end());
        subs[0].resize(upper);
        subs.push_back(std::move(lower));
      }
      for (size_t k = 0; k < subs.size(); ++k) {
        // freeVoices rises in number and subs falls in pitch, so higher sub-chords get lower voice
        // numbers.
        const int voice = freeVoices[k];
        for (const ConvInputNote* n : subs[k]) {
          ConvItem item;
          item.start = n->start;
          item.end = n->end;
          item.key = n->key;
          item.velocity = n->velocity;
          item.channel = n->channel;
          item.lyric = n->lyric;
          item.continued = n->continued;
          item.voice = voice;
          voices[size_t(voice)].push_back(std::move(item));
        }
        voiceEnd[size_t(voice)] = subs[k].front()->end;
        used = std::max(used, voice + 1);
      }
    }
    i = j;
  }
  // Voices above the highest one used are cut off, while an unused one below it stays as an empty
  // list. If all notes were dropped the result is empty, and CollectTrackNotes then fails.
  voices.resize(size_t(used));
  return voices;
}

// ---- measures ----

void CutIntoMeasures(const std::vector<std::vector<ConvItem>>& voices, const std::vector<ConvMeasure>& measures,
                     const ConvSettings& s, ConvTrack* track) {
  track->voices.assign(voices.size(), std::vector<std::vector<ConvItem>>(measures.size()));
  track->voiceCount = int(voices.size());
  for (size_t v = 0; v < voices.size(); ++v) {
    // A working copy, sorted from next on. Pieces cut off below go back into it and pass through
    // the same loop, so a note spanning several measures is cut at each barline in turn.
    std::vector<ConvItem> pending = voices[v];
    std::stable_sort(pending.begin(), pending.end(), ItemOrder);
    size_t next = 0;
    for (size_t m = 0; m < measures.size(); ++m) {
      const ConvMeasure& ms = measures[m];
      std::vector<ConvItem>& out = track->voices[v][m];
      // The last measure takes all that remains, including items that start after its end.
      while (next < pending.size() && (pending[next].start < ms.end || m + 1 == measures.size())) {
        ConvItem item = pending[next++];
        item.measure = int(m);
        item.voice = int(v);
        // In a measure from 0 to 384, a note from 300 to 500 becomes 300 to 384 with a tie, and
        // 384 to 500 waits for the next measure.
        if (item.end > ms.end) {
          ConvItem rest = item;
          rest.start = ms.end;
          rest.velocity = kSplitVelocity;
          rest.continued = true;
          rest.lyric.clear();
          rest.measure = int(m) + 1;
          item.end = ms.end;
          item.tieOn = true;
          // rest was copied before the tie was set, so it still holds the item's former tieOn.
          if (m + 1 < measures.size()) InsertOrdered(pending, std::move(rest), next);
          else item.tieOn = rest.tieOn;  // nothing follows the last measure
        }
        // Drops items that start at or after the last measure's end, whose end was just pulled
        // back to it.
        if (item.end <= item.start) continue;
        if (s.divideByBeats) {
          const int32_t beat = ms.Beat(s.wholeTicks);
          const int32_t offset = item.start - ms.start;
          const int32_t nextBeat = ms.start + int32_t(CeilTo(offset, beat));
          // With beats of 96 and a whole note of 384, a note from 48 to 144 becomes 48 to 96 tied
          // to 96 to 144. The second piece starts on a beat and is not divided again here.
          if (offset % beat != 0 && item.end > nextBeat && !IsTripletLength(item.Duration(), s.wholeTicks)) {
            // Copied after the barline cut, so the second piece ends at the barline and keeps the
            // tie into the next measure.
            ConvItem rest = item;
            rest.start = nextBeat;
            rest.velocity = kSplitVelocity;
            rest.continued = true;
            rest.lyric.clear();
            item.end = nextBeat;
            item.tieOn = true;
            InsertOrdered(pending, std::move(rest), next);
          }
        }
        out.push_back(std::move(item));
      }
      std::stable_sort(out.begin(), out.end(), ItemOrder);
    }
  }
}

// ---- smoothing ----

void SmoothVoices(ConvTrack& track, const std::vector<ConvMeasure>& measures) {
  const int v = track.voiceCount;
  // The code below reads voices[1], which exists only from two voices on.
  if (v < 2) return;
  for (size_t m = 0; m < measures.size(); ++m) {
    // Whole-measure exchange: a higher-numbered voice lying wholly above the one before it.
    for (int s = 1; s < v; ++s)
      for (int k = s; k < v; ++k) {
        auto& upper = track.voices[size_t(k - 1)][m];
        auto& lower = track.voices[size_t(k)][m];
        if (HasNotes(upper) && HasNotes(lower) && LowestKey(lower) >= HighestKey(upper)) upper.swap(lower);
      }
  }
  // A chord of one voice over a stretch where the next voice is silent gives that voice its
  // lower notes.
  for (size_t m = 0; m < measures.size(); ++m) {
    // A measure whose second voice has no notes is left as it is, so music in one voice is not
    // spread over two.
    if (!HasNotes(track.voices[1][m])) continue;
    int active = 0;
    for (int k = 0; k < v; ++k)
      if (!track.voices[size_t(k)][m].empty()) ++active;
    for (int k = 1; k < active; ++k) {
      auto& upper = track.voices[size_t(k - 1)][m];
      auto& lower = track.voices[size_t(k)][m];
      size_t i = 0;
      while (i < upper.size()) {
        size_t j = i;
        while (j < upper.size() && upper[j].start == upper[i].start && upper[j].end == upper[i].end &&
               upper[j].IsNote())
          ++j;
        if (j - i >= 2) {
          const int32_t start = upper[i].start, end = upper[i].end;
          // Items that only touch the stretch, ending at its start or starting at its end, do not
          // count as sounding in it.
          const bool silent = std::none_of(lower.begin(), lower.end(),
                                           [&](const ConvItem& it) { return it.start < end && it.end > start; });
          if (silent) {
            std::vector<int> keys;
            for (size_t k2 = i; k2 < j; ++k2) keys.push_back(upper[k2].key);
            const size_t stay = ChordSplitAt(keys);
            for (size_t k2 = i + stay; k2 < j; ++k2) {
              ConvItem moved = upper[k2];
              moved.voice = k;
              // The next round of k reads this list as its upper voice, so notes moved here can be
              // divided once more.
              InsertOrdered(lower, std::move(moved));
            }
            upper.erase(upper.begin() + long(i + stay), upper.begin() + long(j));
            // The moved notes are gone from upper, so the walk goes on right after those that
            // stayed.
            j = i + stay;
          }
        }
        // j stays at i when the item is a rest, and the walk must still move on.
        i = std::max(j, i + 1);
      }
    }
  }
  // Lists exchanged as a whole still carry the voice numbers of their old place.
  for (int k = 0; k < v; ++k)
    for (auto& list : track.voices[size_t(k)])
      for (ConvItem& it : list) it.voice = k;
}

// ---- values, rests and ties ----

int32_t NoteValueOf(ConvItem& item, const ConvSettings& s) {
  // Returns the ticks that the chosen code and dots leave uncovered, never below zero; the caller
  // decides whether they need an item of their own.
  const int32_t whole = s.wholeTicks;
  int64_t d = item.Duration();
  item.triplet = s.tuplets && IsTripletLength(int32_t(d), whole);
  // A triplet is written as the value half as long again: 64 ticks are looked up as 96, a quarter
  // when the whole note is 384.
  if (item.triplet) d += d / 2;
  // Lets a length slightly short of a value still count as that value. With a grid of 24, t is 6,
  // so 92 ticks are written as a quarter of 96.
  const int64_t t = std::max<int64_t>(1, s.DurationGrid() / 4);
  int c = 0;
  while (c < kLongestCodeSearch && ((d + t) << c) < whole) ++c;
  item.code = kWholeCode + c;
  item.dots = 0;
  const int64_t b = int64_t(whole) >> c;
  int64_t r = d - b;
  // For a whole note of 384, 144 ticks are a quarter of 96 with 48 over, which gives one dot; 168
  // leaves 24 more and gives the second. The tests against zero keep very small values from
  // getting dots worth nothing.
  if (r >= b / 2 && b / 2 > 0) {
    item.dots = 1;
    r -= b / 2;
    if (r >= b / 4 && b / 4 > 0) {
      item.dots = 2;
      r -= b / 4;
    }
  }
  // Turns the remainder from the enlarged triplet scale back into real ticks.
  if (item.triplet) r = 2 * r / 3;
  return int32_t(std::max<int64_t>(r, 0));
}

namespace {

// Values the item at i and, when its written value leaves half a grid or more, splits off a
// continuation (tied for a note) that is valued in its turn.
void ValueItem(std::vector<ConvItem>& items, size_t i, int voice, int measure, const ConvSettings& s, int32_t* p,
               int32_t* lastStart, int32_t* lastWrittenEnd, bool* lastWasNote) {
  ConvItem& it = items[i];
  const int32_t left = NoteValueOf(it, s);
  it.measure = measure;
  it.voice = voice;
  const int32_t writtenEnd = it.end - left;
  if (it.IsNote()) {
    if (it.code != kWholeCode) it.stemFlags = voice == 0 ? kConvStemUp : kConvStemDown;
    if (it.code >= kEighthCode) it.stemFlags |= kConvFlagged;
    // A note with the same start and written end as the note just before joins its column. The
    // negative code marks this, and GroupBeams builds its chords from it.
    if (*lastWasNote && it.start == *lastStart && writtenEnd == *lastWrittenEnd) {
      it.code = -it.code;
      it.dots = 0;
    }
  }
  *lastWasNote = it.IsNote();
  *lastStart = it.start;
  *lastWrittenEnd = writtenEnd;
  *p = writtenEnd;
  const int32_t grid = s.DurationGrid();
  // With a grid of 24, a whole note of 384 and tuplets off, 120 ticks give a quarter and leave 24,
  // so the item ends after 96 and a continuation of 24 follows. Less than half a grid is passed
  // over.
  if (grid > 1 && left >= grid / 2) {
    // Copied before the tie is set below, so the last piece keeps the tie the whole note had.
    ConvItem cont = it;
    cont.start = writtenEnd;
    cont.continued = true;
    cont.lyric.clear();
    cont.code = 0;
    cont.dots = 0;
    if (cont.IsNote()) cont.velocity = kSplitVelocity;
    it.end = writtenEnd;
    if (it.IsNote()) it.tieOn = true;
    // This must stay the last step: growing items can move its elements, after which the reference
    // `it` is no longer valid.
    InsertOrdered(items, std::move(cont), i + 1);
  }
}

// The rests of a gap: one, or with divideByBeats two when it starts off a beat and passes the
// next one (unless its length is a triplet value).
void AddGapRests(std::vector<ConvItem>& items, size_t at, int32_t from, int32_t to, int voice, const ConvMeasure& ms,
                 const ConvSettings& s) {
  if (s.divideByBeats) {
    const int32_t beat = ms.Beat(s.wholeTicks);
    const int32_t offset = from - ms.start;
    const int32_t nextBeat = ms.start + int32_t(CeilTo(offset, beat));
    if (offset % beat != 0 && to > nextBeat && !IsTripletLength(to - from, s.wholeTicks)) {
      // Both go in at the same index, so the later rest is inserted first and the earlier one ends
      // up before it.
      items.insert(items.begin() + long(at), RestItem(nextBeat, to, voice));
      items.insert(items.begin() + long(at), RestItem(from, nextBeat, voice));
      return;
    }
  }
  items.insert(items.begin() + long(at), RestItem(from, to, voice));
}

}  // namespace

void AssignNoteValues(ConvTrack& track, const std::vector<ConvMeasure>& measures, const ConvSettings& s) {
  const int32_t gap = s.DurationGrid() / 4;
  const int voices = std::min(track.voiceCount, std::clamp(s.maxVoices, 1, kMaxConvVoices));
  for (int v = 0; v < voices; ++v)
    for (size_t m = 0; m < measures.size() && m < track.voices[size_t(v)].size(); ++m) {
      std::vector<ConvItem>& items = track.voices[size_t(v)][m];
      // A voice without items in a measure gets no rests there.
      if (items.empty()) continue;
      const ConvMeasure& ms = measures[m];
      // p is where the written music has got to. It follows the written ends rather than the
      // played ones, so gaps are measured as they will appear on the page.
      int32_t p = ms.start, lastStart = INT32_MIN, lastWrittenEnd = INT32_MIN;
      bool lastWasNote = false;
      size_t i = 0;
      while (i < items.size()) {
        if (items[i].Duration() <= 0) {
          items.erase(items.begin() + long(i));
          continue;
        }
        if (items[i].start >= ms.end) break;
        if (items[i].start - p > gap) {
          // The new rest now stands at i and starts at p, so the next pass finds no gap before it
          // and gives it a value like any other item.
          AddGapRests(items, i, p, items[i].start, v, ms, s);
          continue;
        }
        ValueItem(items, i, v, int(m), s, &p, &lastStart, &lastWrittenEnd, &lastWasNote);
        ++i;
        // A rest added at the end makes the list longer than i again, so the loop goes on and
        // values it too.
        if (i == items.size() && ms.end - p > gap) AddGapRests(items, i, p, ms.end, v, ms, s);
      }
    }
}

// ---- beams ----

void GroupBeams(std::vector<ConvItem>& items, const ConvMeasure& ms, const ConvSettings& s) {
  // Takes back an earlier grouping so that the function can be run again on the same items.
  for (ConvItem& it : items) {
    it.beamsLeft = it.beamsRight = 0;
    if (it.stemFlags & kConvBeamed) it.stemFlags = (it.stemFlags & ~kConvBeamed) | kConvFlagged;
  }
  const int numerator = std::max(1, ms.numerator);
  int32_t beat = (ms.end - ms.start) / numerator;
  // In halves the unit of grouping is the quarter: a 2/2 measure of 384 gives 192, then 96.
  if (ms.denominator == 2) beat /= 2;
  if (beat <= 0) return;
  const int n = numerator, d = ms.denominator;
  const bool pairRule =
      !s.divideByBeats && ((n == 4 && d == 4) || d == 2 || (d == 8 && (n == 4 || n == 6 || n == 8 || n == 10 || n == 12)));
  // The chords: an item that opens a column and the notes that join it.
  struct Chord {
    size_t first, last;  // [first, last)
  };
  std::vector<Chord> chords;
  for (size_t i = 0; i < items.size(); ++i) {
    // A negative code is a note that ValueItem joined to the column before it.
    if (items[i].code < 0 && !chords.empty()) {
      chords.back().last = i + 1;
      continue;
    }
    chords.push_back({i, i + 1});
  }
  auto onBeat = [&](int32_t t, int32_t unit) { return (t - ms.start) % unit == 0; };
  for (size_t c = 0; c + 1 < chords.size(); ++c) {
    ConvItem& a = items[chords[c].first];
    ConvItem& b = items[chords[c + 1].first];
    if (!a.IsNote() || !b.IsNote()) continue;
    if (std::abs(a.code) < kEighthCode || std::abs(b.code) < kEighthCode) continue;
    // A beam needs notes that follow each other without a gap and are both triplets or both plain.
    if (b.start != a.end || a.triplet != b.triplet) continue;
    // A group opens on its unit and goes on until b falls on the next one. In 4/4 with beats of
    // 96, eighths at 0, 48, 96 and 144 join and the one at 192 starts anew; without the pair rule
    // the one at 96 would already do so. An off-beat note with no beam to its left opens no group.
    bool join;
    if (pairRule)
      join = onBeat(a.start, 2 * beat) || (!onBeat(b.start, 2 * beat) && (onBeat(a.start, beat) || a.beamsLeft > 0));
    else
      join = onBeat(a.start, beat) || (!onBeat(b.start, beat) && a.beamsLeft > 0);
    if (!join) continue;
    // One beam for an eighth, two for a sixteenth. Each side takes its own note's count, so the
    // two can differ where the values change.
    const int right = std::abs(a.code) - kQuarterCode, left = std::abs(b.code) - kQuarterCode;
    for (size_t k = chords[c].first; k < chords[c].last; ++k) {
      items[k].beamsRight = right;
      items[k].stemFlags = (items[k].stemFlags & ~kConvFlagged) | kConvBeamed;
    }
    for (size_t k = chords[c + 1].first; k < chords[c + 1].last; ++k) {
      items[k].beamsLeft = left;
      items[k].stemFlags = (items[k].stemFlags & ~kConvFlagged) | kConvBeamed;
    }
  }
}

// Works on its own copy of the notes. When it returns false after rounding or dealing,
// track->leftOut still tells what was dropped.
bool CollectTrackNotes(std::vector<ConvInputNote> notes, const std::vector<ConvMeasure>& measures,
                       const ConvSettings& s, ConvTrack* track) {
  *track = ConvTrack();
  if (measures.empty()) return false;
  QuantiseNotes(notes, s, &track->leftOut);
  if (notes.empty()) return false;
  CutChords(notes, s, &track->leftOut);
  // Chosen after the cutting, so a note cut into pieces weighs in the average once for each piece.
  track->clef = ChooseClef(notes);
  const std::vector<std::vector<ConvItem>> voices = DealVoices(notes, s, &track->leftOut);
  if (voices.empty()) return false;
  CutIntoMeasures(voices, measures, s, track);
  if (s.smoothVoices) SmoothVoices(*track, measures);
  return true;
}

}  // namespace vuvoze
