// The pitch arithmetic of transposition: the shift of each kind of change, the re-spelling of
// written notes under each strategy, the spelling of pasted notes and of chord roots.

#include <gtest/gtest.h>

#include "structure/pitch_context.h"

namespace vuvoze::test {
namespace {

// Positions under the treble clef.
constexpr int kC4 = 126, kF4 = 129, kB4 = 132, kC5 = 133;

// Source and destination of a change as the engine sets them up before its walk.
struct Change {
  PitchContext source, dest;
  // The order matters: both contexts get their clef and keys before ComputeShift, which is also
  // handed the source, and the alterations come last because they depend on the final new key.
  Change(int changeType, int oldKey, int newKey, int direction, int argument, int sourceClef = kClefTreble,
         int destClef = kClefTreble) {
    dest.m_nClef = destClef;
    source.m_nClef = sourceClef;
    for (PitchContext* p : {&source, &dest}) {
      p->m_nOldKey = oldKey;
      p->m_nNewKey = newKey;
      p->m_nChangeType = changeType;
    }
    dest.m_nKey = NormaliseFifths(changeType == kChangeKey ? newKey - oldKey : argument);
    dest.ComputeShift(source, direction, argument);
    source.FillAlterations(oldKey);
    // The key is read back from dest instead of the parameter: a new key of 9 ends up there as -3,
    // and the alterations must belong to the folded key.
    dest.FillAlterations(dest.m_nNewKey);
  }
};

// Steps count staff positions, so a clef change contributes to them without any semitones. Treble
// to bass puts the same pitch 12 positions higher; bass to treble an octave up is -12 + 7 = -5
// steps with 12 semitones. Where both clefs are equal, the steps come from the interval alone.
TEST(TranspositionShift, EachKindOfChangeMovesBySemitonesAndSteps) {
  struct Case {
    const char* name;
    int type, oldKey, newKey, direction, argument, sourceClef, destClef;
    int semitones, steps;
  };
  // Up and down to the same key differ by an octave, 12 semitones and 7 steps: C to G is 7 and 4
  // or -5 and -3. Closest takes the smaller move.
  const Case cases[] = {
      {"C to G up", kChangeKey, 0, 1, kDirectionUp, 1, 1, 1, 7, 4},
      {"C to G down", kChangeKey, 0, 1, kDirectionDown, 1, 1, 1, -5, -3},
      {"C to G closest goes down", kChangeKey, 0, 1, kDirectionClosest, 1, 1, 1, -5, -3},
      {"C to F closest goes up", kChangeKey, 0, -1, kDirectionClosest, -1, 1, 1, 5, 3},
      {"C to C sharp up", kChangeKey, 0, 7, kDirectionUp, 7, 1, 1, 13, 7},
      {"C to C flat up", kChangeKey, 0, -7, kDirectionUp, -7, 1, 1, 11, 7},
      {"C to C flat closest", kChangeKey, 0, -7, kDirectionClosest, -7, 1, 1, -1, 0},
      {"D to E up", kChangeKey, 2, 4, kDirectionUp, 2, 1, 1, 2, 1},
      {"D to A down a fourth", kChangeKey, 2, 3, kDirectionDown, 1, 1, 1, -5, -3},
      {"key kept, notes kept", kChangeKey, 0, 3, kDirectionKeep, 3, 1, 1, 0, 0},
      {"same key an octave up", kChangeKey, 2, 2, kDirectionUp, 0, 1, 1, 12, 7},
      {"pitch +1", kChangePitch, 0, 0, 0, 1, 1, 1, 1, 0},
      {"pitch +3", kChangePitch, 0, 0, 0, 3, 1, 1, 3, 2},
      {"pitch +6 is a fourth up", kChangePitch, 0, 0, 0, 6, 1, 1, 6, 3},
      {"pitch -8", kChangePitch, 0, 0, 0, -8, 1, 1, -8, -5},
      {"pitch +12", kChangePitch, 0, 0, 0, 12, 1, 1, 12, 7},
      {"treble to bass", kChangeClef, 0, 0, 0, 0, kClefTreble, kClefBass, 0, 12},
      {"bass to treble an octave up", kChangeClef, 0, 0, 0, 1, kClefBass, kClefTreble, 12, -5},
      {"treble to alto", kChangeClef, 0, 0, 0, 0, kClefTreble, 4, 0, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Change change(c.type, c.oldKey, c.newKey, c.direction, c.argument, c.sourceClef, c.destClef);
    EXPECT_EQ(change.dest.m_nSemitoneShift, c.semitones);
    EXPECT_EQ(change.dest.m_nStepShift, c.steps);
  }
}

// Twelve fifths lead round the circle to a key that sounds the same, so 9 becomes 9 - 12 = -3. The
// shift is that of the folded key: B up to E flat is 4 semitones over the 3 steps C, D, E.
TEST(TranspositionShift, NewKeysBeyondSevenComeBackAcrossTheCircle) {
  // Five sharps up by four fifths would be nine sharps: three flats, in both contexts.
  Change change(kChangeKey, 5, 9, kDirectionUp, 4);
  EXPECT_EQ(change.dest.m_nNewKey, -3);
  EXPECT_EQ(change.source.m_nNewKey, -3);
  EXPECT_EQ(change.dest.m_nSemitoneShift, 4) << "B major up to E flat major: B to E flat";
  EXPECT_EQ(change.dest.m_nStepShift, 3);
  EXPECT_EQ(NormaliseFifths(8), -4);
  EXPECT_EQ(NormaliseFifths(-8), -8) << "only too many sharps are folded";
  EXPECT_EQ(NormaliseFifths(7), 7);
}

// The semitones alone do not settle the steps; the two keys correct them. Seven semitones are 4
// steps while the key stays, but 3 when it goes from 0 to 7, because the sharps make up part of
// the interval. In the same way -5 gives -3 steps with the key kept and -4 from 0 to 6.
TEST(TranspositionShift, MovedSymbolsTravelByTheEstimatedSteps) {
  struct Case {
    int semitones, oldKey, newKey, steps;
  };
  const Case cases[] = {
      {0, 0, 0, 0},   {1, 0, 0, 1},   {2, 0, 0, 1},  {6, 0, 0, 3},   {7, 0, 0, 4},    {12, 0, 0, 7},
      {-1, 0, 0, -1}, {-5, 0, 0, -3}, {-7, 0, 0, -4}, {1, -7, 5, 0},  {-1, 7, -5, 0},  {7, 0, 7, 3},
      {-5, 0, 6, -4}, {5, 0, -6, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.semitones << " from " << c.oldKey << " to " << c.newKey);
    PitchContext p;
    p.m_nSemitoneShift = c.semitones;
    p.m_nOldKey = c.oldKey;
    p.m_nNewKey = c.newKey;
    EXPECT_EQ(p.EstimateStepShift(), c.steps);
  }
}

TEST(NoteRespelling, StrategiesAndKeysChooseTheSpelling) {
  struct Case {
    const char* name;
    int type, oldKey, newKey, direction, argument, strategy;
    int position, code;
    int newPosition, newCode, pitch;  // pitch: the MIDI note the new spelling sounds
  };
  // A note without a sign takes its alteration from the old key. In D major a C with a natural
  // sounds 60 and moves to 61, which the key already writes as a plain C, so no sign is needed.
  // The unmarked C sounds 61 and moves to 62, a plain D.
  const Case cases[] = {
      {"F in C up to G: C without sign", kChangeKey, 0, 1, kDirectionUp, 1, kStrategyLinkToKey, kF4, 0, kC5, 0, 72},
      {"B under C kept in F: natural", kChangeKey, 0, -1, kDirectionKeep, -1, kStrategyLinkToKey, kB4, 0, kB4,
       kAccidentalNatural, 71},
      {"C up a half step, keep the line", kChangePitch, 0, 0, 0, 1, kStrategyKeepLineSpace, kC4, 0, kC4,
       kAccidentalSharp, 61},
      {"C up a half step in flats: D flat", kChangePitch, -1, -1, 0, 1, kStrategyLinkToKey, kC4, 0, kC4 + 1,
       kAccidentalFlat, 61},
      {"C natural up a half step in D major: the key's C sharp", kChangePitch, 2, 2, 0, 1, kStrategyLinkToKey, kC4,
       kAccidentalNatural, kC4, 0, 61},
      {"unmarked C (sharp) in D major up a half step: D", kChangePitch, 2, 2, 0, 1, kStrategyLinkToKey, kC4, 0,
       kC4 + 1, 0, 62},
      {"C up six: F sharp", kChangePitch, 0, 0, 0, 6, kStrategyLinkToKey, kC4, 0, kF4, kAccidentalSharp, 66},
      {"E up a half step: F", kChangePitch, 0, 0, 0, 1, kStrategyLinkToKey, kC4 + 2, 0, kF4, 0, 65},
      {"F down a half step: E", kChangePitch, 0, 0, 0, -1, kStrategyLinkToKey, kF4, 0, kC4 + 2, 0, 64},
      {"F sharp up a whole step: G sharp", kChangePitch, 0, 0, 0, 2, kStrategyLinkToKey, kF4,
       kAccidentalSharp, kF4 + 1, kAccidentalSharp, 68},
      {"move only keeps the accidental byte", kChangePitch, 0, 0, 0, 2, kStrategyMoveOnly, kF4, kAccidentalSharp,
       kF4 + 1, kKeepAccidental, 0},
      {"treble to bass keeps the pitch", kChangeClef, 0, 0, 0, 0, kStrategyLinkToKey, kC4, 0, kC4 + 12, 0, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int destClef = c.type == kChangeClef ? kClefBass : kClefTreble;
    // Each row needs its own pair, since RespellNote leaves the accidentals it has met in the
    // contexts.
    Change change(c.type, c.oldKey, c.newKey, c.direction, c.argument, kClefTreble, destClef);
    const Spelling s = change.dest.RespellNote(c.position, c.code, change.source, c.strategy);
    EXPECT_EQ(s.position, c.newPosition);
    EXPECT_EQ(s.code, c.newCode);
    // The move-only row has pitch 0 and is left out: kKeepAccidental is an instruction to leave
    // the sign alone, not an alteration that can be sounded.
    if (c.pitch) {
      // Read through a copy refilled from the key, because dest may by now hold the accidental
      // just written, which would hide a sign that is needed.
      PitchContext reader = change.dest;
      reader.FillAlterations(change.dest.m_nNewKey);
      // A written sign replaces the key's alteration and does not add to it, so the key's share is
      // taken off first. For B natural in F major PitchAt gives 70; 70 + 1 + 0 = 71.
      const int written = s.code == kAccidentalNone ? reader.PitchAt(s.position)
                                                    : reader.PitchAt(s.position) -
                                                          reader.Alteration(reader.StepIndex(s.position)) +
                                                          AlterationOfCode(s.code);
      EXPECT_EQ(written, c.pitch) << "the new spelling sounds the transposed pitch";
    }
  }
}

// Both contexts remember accidentals by step. The first F sharp sounds 66 and becomes G sharp, 68.
// The second F has no sign but still reads as 66 from the source, and since dest already has its G
// raised, no sign is written.
TEST(NoteRespelling, AnAccidentalHoldsForItsStepUntilTheStateIsRefilled) {
  // C major up a whole step: an F sharp read earlier makes the next unmarked F a sharp too.
  Change change(kChangePitch, 0, 0, 0, 2);
  Spelling first = change.dest.RespellNote(kF4, kAccidentalSharp, change.source, kStrategyKeepLineSpace);
  EXPECT_EQ(first.position, kF4 + 1);
  EXPECT_EQ(first.code, kAccidentalSharp);  // G sharp
  Spelling again = change.dest.RespellNote(kF4, 0, change.source, kStrategyKeepLineSpace);
  EXPECT_EQ(again.position, kF4 + 1);
  EXPECT_EQ(again.code, kAccidentalNone) << "the sharp written before holds";
  // A barline refills both contexts from their keys.
  change.source.FillAlterations(0);
  // Both have to be refilled together. With only the source reset, F would sound 65 and go to 67
  // while dest still held G sharp, and the plain G would then be read as 68.
  change.dest.FillAlterations(0);
  Spelling next = change.dest.RespellNote(kF4, 0, change.source, kStrategyKeepLineSpace);
  EXPECT_EQ(next.code, kAccidentalNone);
  EXPECT_EQ(change.dest.PitchAt(next.position), 67) << "F becomes G in the next measure";
}

// Pitches here count semitones from middle C as 0, so B flat above it is 10 and the C below is
// -12. FillAlterations is not called: PitchOfNote and SpellPitch work from the clef and m_nKey.
// Spelling may change the letter: 10 came from a B flat and becomes A sharp in E major, one
// position lower.
TEST(PastedNotes, PitchesAreReadAndSpelledInTheTargetClefAndKey) {
  PitchContext treble, bassInE;
  bassInE.m_nClef = kClefBass;
  bassInE.m_nKey = 4;
  struct Case {
    int position, code, pitch;  // read under the treble clef in C major
    int bassPosition, bassCode;
  };
  const Case cases[] = {
      {kC4, 0, 0, kC4 + 12, kAccidentalNatural},               // C natural: E major sharpens C
      {kF4, kAccidentalSharp, 6, kF4 + 12, 0},                 // F sharp: the key has it
      {kB4, kAccidentalFlat, 10, kB4 - 1 + 12, kAccidentalSharp},  // A sharp in a key of sharps
      {kC4 - 7, 0, -12, kC4 + 5, kAccidentalNatural},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position << "/" << c.code);
    EXPECT_EQ(treble.PitchOfNote(c.position, c.code), c.pitch);
    const Spelling s = bassInE.SpellPitch(c.pitch);
    EXPECT_EQ(s.position, c.bassPosition);
    EXPECT_EQ(s.code, c.bassCode);
  }
  PitchContext flats;
  flats.m_nKey = -3;
  EXPECT_EQ(flats.PitchOfNote(kB4, 0), 10) << "an unmarked B in three flats is B flat";
  EXPECT_EQ(flats.SpellPitch(10).position, kB4);
  EXPECT_EQ(flats.SpellPitch(10).code, 0);
  EXPECT_EQ(flats.SpellPitch(1).position, kC4 + 1) << "D flat";
  EXPECT_EQ(flats.SpellPitch(1).code, kAccidentalFlat);
}

// The low bits of a root hold the letter, 1 for C to 7 for B; 0x40 marks a sharp and 0x80 a flat.
// Roots have no octave, so the sum wraps at 12: B flat is 10, up two gives 12, which is C again.
// Key 0 spells with sharps.
TEST(ChordRoots, RootsMoveAndFollowTheKeysAccidentals) {
  struct Case {
    uint8_t root;
    int shift, key;
    uint8_t result;
  };
  const Case cases[] = {
      {1, 1, 0, 0x41},      // C up a half step in sharps: C sharp
      {1, 1, -1, 0x82},     // in flats: D flat
      {7, 1, 0, 1},         // B up to C
      {0x42, -3, -2, 1},    // D sharp down three: C
      {0x87, 2, 3, 1},      // B flat up two: C
      {0, 5, 0, 0},         // no letter: unchanged
      {9, 2, 0, 9},         // a letter no editor makes: unchanged
  };
  for (const Case& c : cases) {
    // The cast makes the root print as a number; a uint8_t would be streamed as a character.
    SCOPED_TRACE(testing::Message() << int(c.root) << " by " << c.shift);
    EXPECT_EQ(TransposeRoot(c.root, c.shift, c.key), c.result);
  }
}

// KeyScale gives the semitones above C of a step, 0 for C to 6 for B, with the key's alteration
// included. The result is not folded into 0 to 11: C flat is -1 and B sharp is 12, so that the
// octave stays right.
TEST(KeyTables, KeyScalesAndAccidentalCodes) {
  EXPECT_EQ(KeyScale(-7, 0), -1) << "C flat";
  EXPECT_EQ(KeyScale(7, 6), 12) << "B sharp";
  EXPECT_EQ(KeyScale(2, 3), 6) << "D major sharpens F";
  EXPECT_EQ(KeyScale(2, 4), 7) << "but not G";
  EXPECT_EQ(KeyScale(-2, 2), 3) << "B flat major flattens E";
  // The codes must turn back into the same alteration from double flat to double sharp.
  for (int a = -2; a <= 2; ++a) EXPECT_EQ(AlterationOfCode(AccidentalCodeOf(a)), a);
  EXPECT_EQ(AlterationOfCode(0x50), 0) << "an unknown code alters nothing";
  EXPECT_EQ(ClefStepOffset(9), -19);
  EXPECT_EQ(ClefStepOffset(11), 0);
  EXPECT_EQ(ClefStepOffset(40), 0);
}

}  // namespace
}  // namespace vuvoze::test
