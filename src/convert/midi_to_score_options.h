#pragma once
// What the MIDI To VEZ dialog chooses for the conversion of a sequence into a score, as its
// members hold it (indices of its lists), and the grid table of its two quantisation lists.

namespace vuvoze {

struct MidiToScoreOptions {
  bool smoothVoices = true;  // keep voice ranges apart
  bool byChannel = false;    // one staff per MIDI channel of a one-track sequence
  bool interpretTuplets = false;
  bool divideByBeats = true;  // split notes at beats
  bool noQuantisation = false;  // the finest grid for both lists
  int noteOnIndex = 6;          // grid of start times: index into the grid table ("1/16")
  int durationIndex = 6;        // grid of ends or lengths, the same table
  int maxVoicesIndex = 1;       // voices a staff may take = index + 1
  int quantMode = 0;            // 0: ends from note-offs, 1: from durations
  int lengthMode = 2;           // 0 shorten, 1 lengthen, 2 justify
  int measuresPerSystemIndex = 0;  // 0 automatic, else the count (1-6)
  int systemsPerPageIndex = 0;     // 0 automatic, else the count
  int largestSystemsPerPage = 16;  // the largest count the systems list offers
  bool singleTrack = false;        // the sequence has one track (the channel choice applies)
};

// The grid table: index of a quantisation list to divisions of a whole note (the triplet rows
// give the common grid of the straight and the triplet value); 16 for any other index.
constexpr int kGridIndexFinest = 0;  // "1/128"
constexpr int kGridIndexSixteenth = 6;
constexpr int kGridIndexCount = 10;
inline int GridDivisionOfCode(int index) {
  constexpr int kDivisions[kGridIndexCount] = {128, 1, 2, 4, 8, 24, 16, 48, 32, 96};
  return index >= 0 && index < kGridIndexCount ? kDivisions[index] : 16;
}
inline bool IsTripletGridIndex(int index) { return index == 5 || index == 7 || index == 9; }

}  // namespace vuvoze
