#pragma once
// What the score document and its files ask of the subsystems around them, through two
// installable interfaces: the score-to-MIDI conversion (each score's MIDI sequence, the
// playback values of older files) and the program's shell (its source flags, the last
// folder).
//
// Those subsystems sit above the document and install their implementation at start-up.
// Until then the defaults are inert: each call does nothing and returns the value stated
// below, so a score opens, saves and closes without a sequence.

#include <cstdint>
#include <string>

namespace vuvoze {

class CEMFDoc;
struct CScoreStore;
struct ScoreHeader;

// The built-in velocity of a dynamics code: codes 3-15 their designed values, 0-2 give 0,
// any other code 85.
int GetDefaultDynamicsVelocity(int code);

class IScoreDocMidi {
 public:
  virtual ~IScoreDocMidi() = default;
  // Creates the score's sequence document and links it to the score. Inert: false.
  virtual bool CreateScoreMidDoc(CScoreStore* store, ScoreHeader* h);
  // Stops, closes and unlinks the sequence of the score. Inert: false (none linked).
  virtual bool RemoveScoreMidDoc(ScoreHeader* h);
  // Sends the output routing of every track again. Inert: nothing.
  virtual void RefreshScoreMidiOutputs(CScoreStore* store, ScoreHeader* h);
  virtual void SetScoreMidDocModified(CScoreStore* store, ScoreHeader* h, bool modified);
  virtual void SetScoreMidDocTitle(CScoreStore* store, ScoreHeader* h, const std::string& path,
                                   const std::string& title);
  // Converts the current sequence into the document's score. Inert: false.
  virtual bool ConvertMidiToScore(CEMFDoc& doc);
  // The score's path and title derived from the current sequence's. Inert: both empty.
  virtual void MakeScorePathFromMidi(std::string& path, std::string& title);
  // Default settings for the voices of every score-part; the 32 master levels become 80.
  // Inert: nothing.
  virtual void InitAllVoiceSettings(ScoreHeader* h);
  // A free port and channel for every voice that holds notes and has none. Inert: nothing.
  virtual void AssignVoiceChannels(ScoreHeader* h);
  // The configured tempo (beats per minute) of tempo-word codes 1-8, 120 for any other code.
  // Inert: 120.
  virtual int GetTempoMarkBpm(int code);
  // The configured velocity of dynamics codes 0-15, 85 for any other code. Inert: the
  // built-in values (GetDefaultDynamicsVelocity).
  virtual int GetDynamicsVelocity(int code);
};

// Source flags of a new score (bits of the application's flag word).
constexpr uint32_t kSourceRecognition = 0x1;
constexpr uint32_t kSourceMidi = 0x2;
constexpr uint32_t kSourceSystems = 0x10;
constexpr uint32_t kSourceSkipLayout = 0x20;
constexpr uint32_t kSourceNoImageCheck = 0x400;
constexpr uint32_t kSourceScoreStructure = 0x2000;
constexpr uint32_t kSourceNiff = 0x8000;
constexpr uint32_t kSourceFlagsCleared =
    kSourceRecognition | kSourceMidi | kSourceSystems | kSourceSkipLayout | kSourceScoreStructure | kSourceNiff;

class IScoreDocShell {
 public:
  virtual ~IScoreDocShell() = default;
  // The application's flag word. Inert: 0.
  virtual uint32_t GetAppFlags();
  // Clears bits of it. Inert: nothing.
  virtual void ClearAppFlags(uint32_t bits);
  // Remembers the folder of the last opened file. Inert: nothing.
  virtual void SetLastFolder(const std::string& folder);
};

// The installed implementations (never null).
IScoreDocMidi& ScoreDocMidi();
IScoreDocShell& ScoreDocShell();
// Install (not owned); nullptr installs the inert default again. Return the previous one.
IScoreDocMidi* SetScoreDocMidi(IScoreDocMidi* midi);
IScoreDocShell* SetScoreDocShell(IScoreDocShell* shell);

}  // namespace vuvoze
