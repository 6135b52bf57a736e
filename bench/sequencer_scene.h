#pragma once
// The dense track the sequencer views' benchmarks work on: a four-voice piano texture in
// sixteenths and eighths over three octaves (voices 1 and 2 on two channel slots), velocities
// spread over 60-119, in track 1 of a new sequence whose length reaches past its last note.
// With one voice every note is a sixteenth of its own on the first channel slot.

#include <memory>

#include "midi/mid_doc.h"
#include "midi/midi_environment.h"

namespace vuvoze::bench {

// notes note-ons (twice as many events) of the texture in a new sequence of env.
std::unique_ptr<CMidDoc> MakeDenseSequence(CMidiEnvironment& env, int notes, int voices = 4);

}  // namespace vuvoze::bench
