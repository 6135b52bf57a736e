#pragma once
// What every sequence document reads of the program around it: the MIDI devices, the
// instrument names, the formats times and velocities are shown in and the options new
// documents start with. The program fills its one environment at start-up; a document is
// given the environment it lives in (tests make their own).

#include "midi/instrument_names.h"
#include "midi/midi_devices.h"
#include "midi/services.h"

namespace vuvoze {

struct CMidiEnvironment {
  CMidiDevices Devices;
  CInstrumentNames Names;
  // Options > Time Format and Velocity Format (kTimeFormat..., kVelocityFormat...).
  int nTimeFormat = kTimeFormatMeasureBeatTick;
  int nVelocityFormat = kVelocityFormatValue;
  // The karaoke view's "Show dashes and underlines": a syllable that does not end a word gets
  // a hyphen, and "_" (a held syllable) keeps its place.
  bool bShowLyricDashes = true;
  // Options > Overlap Notes of a new document.
  bool bAllowOverlapDefault = false;
  // The graphical controller view: the selector's item chosen last (0 velocity, 1 tempo, 2-128
  // controllers 1-127), and the pane's plot and curve colours (0x00BBGGRR).
  uint8_t nControllerSelection = 0;
  uint32_t crControllerPlot = 0xF0F0F0;
  uint32_t crControllerCurve = 0x00A600;

  // The program's environment.
  static CMidiEnvironment& Program();
};

}  // namespace vuvoze
