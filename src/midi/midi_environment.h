#pragma once
// What every sequence document reads of the program around it: the MIDI devices and the
// instrument names. The program fills its one environment at start-up; a document is given
// the environment it lives in (tests make their own).

#include "midi/instrument_names.h"
#include "midi/midi_devices.h"

namespace vuvoze {

struct CMidiEnvironment {
  CMidiDevices Devices;
  CInstrumentNames Names;

  // The program's environment.
  static CMidiEnvironment& Program();
};

}  // namespace vuvoze
