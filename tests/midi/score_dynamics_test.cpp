// Shaping a score track's velocities: every note starts again from its conversion velocity,
// the hairpins shape their notes, and the crescendo words shape what the hairpins left,
// wherever each lies in the track.

#include "midi/score_dynamics.h"

#include <gtest/gtest.h>

#include <vector>

#include "midi/data_events.h"
#include "midi/midi_note.h"
#include "midi/midi_track.h"
#include "midi/score_order.h"
#include "midi/midi_test_support.h"

namespace vuvoze::test {
namespace {

constexpr uint8_t kWritten = 64;  // every note's conversion velocity
constexpr uint8_t kStale = 30;    // the velocity the notes hold before the shaping

// The shapers find their notes through their track, which a song holds.
class ShapeVelocities : public MidiTest {
 protected:
  ShapeVelocities() : track(AddTrack()) {
    CMidiMetaEvent end(kMetaEndOfTrack, 0, nullptr);
    end.CMidiEvent::InsertCopy(track, false, 0);
  }
  CMidiEvent* Insert(CMidiEvent& e, int32_t time) {
    e.m_nTime = time;
    const uint16_t pos = InsertScoreEvent(track, e);
    EXPECT_NE(pos, 0);
    return track.EventAt(pos);
  }
  // A note of voice 0 from `time`, 50 ticks long.
  CMidiNote* Note(int32_t time, uint8_t key) {
    CMidiNote on(true, 0), off(false, 0);
    on.m_nData1 = off.m_nData1 = key;
    on.SetVelocity2(kWritten);
    on.SetVelocity(kStale);
    auto* liveOn = static_cast<CMidiNote*>(Insert(on, time));
    auto* liveOff = static_cast<CMidiNote*>(Insert(off, time + 50));
    liveOn->m_pPartner = liveOff;
    liveOff->m_pPartner = liveOn;
    notes.push_back(liveOn);
    return liveOn;
  }
  void Hairpin(int32_t from, uint8_t fromLevel, int32_t to, uint8_t toLevel) {
    CMidiHairpinEvent start(true, 0, 0, fromLevel), end(false, 0, 0, toLevel);
    auto* a = AsHairpinEvent(Insert(start, from));
    auto* b = AsHairpinEvent(Insert(end, to));
    a->m_pPartner = b;
    b->m_pPartner = a;
  }
  std::vector<int> Velocities() const {
    std::vector<int> out;
    for (const CMidiNote* n : notes) out.push_back(n->GetVelocity());
    return out;
  }

  CMidiTrack& track;
  std::vector<CMidiNote*> notes;
};

TEST_F(ShapeVelocities, HairpinsShapeFromTheWrittenVelocityAndCrescendoWordsShapeWhatTheyLeft) {
  // The word (85 to 105 over 200 ticks) lies before the hairpin's start in the track; the
  // hairpin (85 to 105) ends on the third note's time, so its far end is the second note.
  CMidiDynamicsRamp ramp(kNeutralLevel, 105, 200);
  Insert(ramp, 0);
  Hairpin(0, kNeutralLevel, 200, 105);
  for (int32_t t : {0, 100, 200}) Note(t, 60);
  // Hairpin: +0, +20, nothing. Word on top: +0, +10, +20.
  const std::vector<int> shaped = {kWritten, kWritten + 30, kWritten + 20};
  ShapeTrackVelocities(track);
  EXPECT_EQ(Velocities(), shaped);
  // Shaping again starts from the written velocities: nothing adds up.
  ShapeTrackVelocities(track);
  EXPECT_EQ(Velocities(), shaped);
}

TEST_F(ShapeVelocities, WithoutShapersEveryNoteGetsItsWrittenVelocityBack) {
  for (int32_t t : {0, 100}) Note(t, 62);
  ShapeTrackVelocities(track);
  EXPECT_EQ(Velocities(), (std::vector<int>{kWritten, kWritten}));
}

}  // namespace
}  // namespace vuvoze::test
