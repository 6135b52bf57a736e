#include "recognition/driver/recog_options.h"

#include <cstdlib>
#include <cstring>

#include "recognition/geometry/page_setup.h"

namespace vuvoze {

uint16_t RecogOptionWord(const uint8_t* block) {
  return uint16_t(block[kRecogOptionBits] | (block[kRecogOptionBits + 1] << 8));
}

void SetRecogOptionWord(uint8_t* block, uint16_t word) {
  block[kRecogOptionBits] = uint8_t(word & 0xFF);
  block[kRecogOptionBits + 1] = uint8_t(word >> 8);
}

void ApplyRecogSettings(const uint8_t* block, RecognitionJob* job) {
  const uint16_t bits = RecogOptionWord(block);
  job->options = bits;
  job->voiceLimit = block[kRecogRerunMark];
  job->textLanguage = block[kRecogTextLanguage];
  job->recognizeText = (bits & kRecogText) ? 1 : 0;
  job->triplets = (bits & kRecogTriplets) ? 1 : 0;
  job->fretboardStrings = block[kRecogFretboardStrings];
  job->heavyBeams = block[kRecogHeavyBeams] != 0;
  job->rowAssemblyFlag = (bits & kRecogEndings) ? 1 : 0;
}

int FretboardEntryOf(int strings) {
  for (int i = 0; i < kFretboardEntryCount; ++i)
    if (std::atoi(kFretboardEntries[i]) == strings) return i;
  return -1;
}

RecogOptionControls LoadRecogOptions(const uint8_t* block, const RecogOptionControls& current) {
  const uint16_t bits = RecogOptionWord(block);
  RecogOptionControls c = current;
  c.endings = bits & kRecogEndings;
  c.joinOffsetVoices = block[kRecogJoinOffsetVoices];
  c.language = block[kRecogTextLanguage];
  c.text = bits & kRecogText;
  c.triplets = bits & kRecogTriplets;
  c.hymnalFonts = false;
  c.pedals = bits & kRecogPedals;
  c.bowings = bits & kRecogBowings;
  c.partLinking = block[kRecogPartLinking];
  c.implied = bits & kRecogImplied;
  c.lyrics = bits & kRecogLyricsUnderLastStaff;
  const int strings = block[kRecogFretboardStrings];
  c.fretboardShown = strings != 0;
  c.fretboardEntry = strings != 0 ? FretboardEntryOf(strings) : -1;
  return c;
}

void StoreRecogOptions(const RecogOptionControls& c, uint8_t* block) {
  uint16_t bits = RecogOptionWord(block);
  auto put = [&bits](uint16_t bit, bool on) { bits = on ? uint16_t(bits | bit) : uint16_t(bits & ~bit); };
  put(kRecogEndings, c.endings);
  put(kRecogText, c.text);
  put(kRecogLyricsUnderLastStaff, c.lyrics);
  put(kRecogTriplets, c.triplets);
  put(kRecogImplied, c.implied);
  put(kRecogClearedBit, false);
  put(kRecogHymnalFonts, c.hymnalFonts);
  put(kRecogPedals, c.pedals);
  put(kRecogBowings, c.bowings);
  SetRecogOptionWord(block, bits);
  block[kRecogJoinOffsetVoices] = uint8_t(c.joinOffsetVoices);
  block[kRecogTextLanguage] = uint8_t(c.language);
  block[kRecogHeavyBeams] = c.heavyBeams ? 1 : 0;
  block[kRecogRerunMark] = 0;
  block[kRecogPartLinking] = uint8_t(c.partLinking);
  if (block[kRecogFretboardStrings] != 0 && c.fretboardEntry >= 0 && c.fretboardEntry < kFretboardEntryCount)
    block[kRecogFretboardStrings] = uint8_t(std::atoi(kFretboardEntries[c.fretboardEntry]));
}

int GetFretboardLastString(const uint8_t* block) { return block[kRecogFretboardStrings] - 1; }

int JoinOffsetDistance(int index, int headWidth) {
  if (index <= 0) return 0;
  if (index == 1) return headWidth / 8;
  return (index - 1) * headWidth / 4;
}

}  // namespace vuvoze
