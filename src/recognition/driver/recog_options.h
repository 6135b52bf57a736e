#pragma once
// The recognition options: program-wide choices kept in the score-document settings block
// (store/vez_doc_settings.h) and read by the recognition stages and the page list. The two
// recognition dialogs show them as check boxes and lists; RecogOptionControls is that state,
// loaded from and stored into the block's bytes.

#include <cstddef>
#include <cstdint>

namespace vuvoze {

struct RecognitionJob;

// Byte offsets in the score-document settings block.
constexpr size_t kRecogRerunMark = 40;     // 4 while a score is recognised a second time
constexpr size_t kRecogTextLanguage = 41;  // index of the language list
constexpr size_t kRecogOptionBits = 42;    // 16 bits, low byte first
constexpr size_t kRecogJoinOffsetVoices = 46;
constexpr size_t kRecogPartLinking = 47;
constexpr size_t kRecogFretboardStrings = 48;  // 0 hides the choice
constexpr size_t kRecogHeavyBeams = 108;

// Bits of the 16-bit option word.
constexpr uint16_t kRecogAutoPreview = 1u << 0;
constexpr uint16_t kRecogEndings = 1u << 1;
constexpr uint16_t kRecogClearedBit = 1u << 2;  // always cleared by a store
constexpr uint16_t kRecogHymnalFonts = 1u << 3;
constexpr uint16_t kRecogText = 1u << 4;
constexpr uint16_t kRecogPedals = 1u << 5;
constexpr uint16_t kRecogTriplets = 1u << 7;
constexpr uint16_t kRecogBowings = 1u << 8;
constexpr uint16_t kRecogImplied = 1u << 9;
constexpr uint16_t kRecogUnifySignatures = 1u << 10;
constexpr uint16_t kRecogLyricsUnderLastStaff = 1u << 11;

// The entries of the Fretboard Strings list, as the list shows them.
constexpr const char* kFretboardEntries[] = {"10 ", "8", "6", "5", "4"};
constexpr int kFretboardEntryCount = 5;

// What the option controls of a recognition dialog show.
struct RecogOptionControls {
  bool endings = false;
  bool text = false;
  bool triplets = false;
  bool hymnalFonts = false;
  bool pedals = false;
  bool bowings = false;
  bool implied = false;
  bool lyrics = false;
  bool heavyBeams = false;
  int joinOffsetVoices = 0;  // index: never, within 1/8, 1/4, 1/2, 3/4 of a notehead
  int language = 0;          // index: any, English, French, Dutch
  int partLinking = 0;       // index: new parts to top, to bottom
  // The selected Fretboard Strings entry (-1: none), and whether the list is shown at all.
  int fretboardEntry = -1;
  bool fretboardShown = false;
};

uint16_t RecogOptionWord(const uint8_t* block);
void SetRecogOptionWord(uint8_t* block, uint16_t word);

// The controls as the block sets them. Hymnal Fonts always starts unchecked and Heavy beams is
// not read (it keeps what `current` holds).
RecogOptionControls LoadRecogOptions(const uint8_t* block, const RecogOptionControls& current = {});
// Writes the controls into the block: the option bits they own (bit 2 cleared; bit 0, bit 6,
// bit 10 and bits 12-15 kept), the list indices, Heavy beams, and the rerun mark 0. The number
// of fretboard strings changes only while the choice is shown and an entry is selected.
void StoreRecogOptions(const RecogOptionControls& controls, uint8_t* block);

// What a page's recognition takes from the settings block, the same wherever the page comes
// from (the program's page list, image files): the option bits, the rerun mark, the text
// language, the text, triplet and ending switches the bits hold, and Heavy beams.
void ApplyRecogSettings(const uint8_t* block, RecognitionJob* job);

// The Fretboard Strings entry whose text begins with the number (-1 when none does).
int FretboardEntryOf(int strings);

// The index of the last string of the chord diagrams sought (strings counted from 0): the
// Fretboard Strings choice less one; -1 while the choice is hidden (0 strings).
int GetFretboardLastString(const uint8_t* block);

// The greatest offset (pixels) at which the finishing step joins two voices, for the Join
// Offset Voices index and the mean note-head width w: nothing for 0, w / 8 for 1, (n - 1) x w / 4
// for n >= 2.
int JoinOffsetDistance(int index, int headWidth);

}  // namespace vuvoze
