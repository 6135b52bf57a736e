#pragma once
// What a score fresh from recognition goes through before it is shown or saved: the question
// about dropped voices, the tempo of a 4/2 piece, and the flag byte of its parts; and the one
// function that finishes a recognised score, for the program and batch runs alike.

#include <cstdint>

namespace vuvoze {

struct ScoreHeader;
class CStoreContext;
class CScoreContext;

// Show bits of the program (the first word of its application settings) that the
// dropped-voices question reads and writes.
constexpr uint32_t kShowDroppedVoicesQuestion = 0x10000;  // ask; when clear, the next bit answers
constexpr uint32_t kDroppedVoicesContinue = 0x20000;      // the last answer was Continue

// The recognition's voice limit (VEZDocument settings byte) that lets every voice through.
constexpr uint8_t kAllVoicesLimit = 4;

// True when a part of the score says recognition dropped notes of a third or fourth voice
// (bit 7 of its flag byte).
bool HasDroppedVoices(ScoreHeader* h);

// Asks whether to keep a score whose third and fourth voices were dropped, or remembers the
// answer the user asked not to be asked again. True: continue; false: recognise again.
bool ContinueWithDroppedVoices();

// A piece whose first staff starts in 4/2 is counted in halves: its quarter-note tempo is
// halved (toward zero). True when the tempo changed. Row 3 is left on the first part.
bool HalveTempoOfFourTwo(CStoreContext& context);

// Every part of a recognised score gets its flag byte's low bits (bit 7 kept) and loses the
// selection bit of its switches.
void MarkRecognizedParts(ScoreHeader* h);

// Finishes a score that batch recognition made, wherever it was made (File > Recognize, the
// recognize tool, the benchmarks): a 4/2 piece's tempo halved, the staff groups recognition
// found repaired and carried into the systems, each slur given the voice of the notes it was
// drawn over, every chord column measured (stems and beams kept as found), every voice its
// playback settings and a channel (through the score's MIDI service), and every part marked
// as recognised. The edit row is left on the first part. False when the score has no header
// or a chord column could not be laid out.
bool FinishRecognizedScore(CScoreContext& context);

}  // namespace vuvoze
