/*
 * Builds a repeatable note texture by arithmetic alone, with no random numbers. Consecutive notes
 * go to the voices in turn, and all voices of a step share one start time.
 */
#include "sequencer_scene.h"

#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"

namespace vuvoze::bench {

std::unique_ptr<CMidDoc> MakeDenseSequence(CMidiEnvironment& env, int notes, int voices) {
  auto doc = std::make_unique<CMidDoc>(env);
  doc->NewSequence(false, false, false);
  CMidiTrack& track = *doc->m_Song.GetTrack(1);
  doc->m_bAllowOverlap = true;
  for (int i = 0; i < notes; ++i) {
    const int voice = i % voices;
    const int32_t step = i / voices;
    CMidiNote note(true, kNoVoice);
    note.m_nChannel = uint8_t(voice % 2);
    // For voice 1 at step 2 this is 48 + 7 + 13 % 12 = 56.
    note.SetKey(uint8_t(48 + voice * 7 + (step * 5 + voice * 3) % 12));
    note.SetVelocity(uint8_t(60 + (i * 7) % 60));
    note.m_nTime = step * 24;
    // Steps are 24 ticks apart, so the 48-tick notes of voices 2 and up sound into the next step.
    track.EventAt(note.InsertIntoTrack(track, true, false, 0, voice < 2 ? 24 : 48, false, false));
  }
  doc->SetSongLength(track.GetEndTime() + 384, true, false, nullptr);
  return doc;
}

}  // namespace vuvoze::bench
