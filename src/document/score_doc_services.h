#pragma once
// What the score document asks of the program's shell (its source flags, the last folder),
// through an installable interface. (Its sequence and the playback values of older files come
// from the score-to-MIDI conversion, convert/score_midi_api.h.)
//
// The shell sits above the document and installs its implementation at start-up. Until then
// the default is inert: each call does nothing and returns the value stated below, so a score
// opens, saves and closes without a shell.

#include <cstdint>
#include <string>

namespace vuvoze {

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
  // The image file already chosen for the next recognition (the pages just scanned), taken
  // away so that it is used once. Inert: none ("").
  virtual std::string TakeRecognitionFile();
  // The NIFF file File > Import chose for the next new score, taken away so that it is used
  // once. Inert: none ("").
  virtual std::string TakeImportFile();
  // The grey level (0..255) at which grey pages become black and white for recognition.
  // Inert: kDefaultGreyThreshold.
  virtual int GetGreyThreshold();
  // The program's show bits (which questions it asks, and the answers of those it does not
  // ask again). Inert: kInertShowBits; setting them does nothing.
  virtual uint32_t GetShowBits();
  virtual void SetShowBits(uint32_t bits);
  // Shows hint message messageId with a "do not display again" box while bit `bit` of the
  // Application settings' first word is set; the box ticked clears the bit. Inert: nothing.
  virtual void ShowSilenceableHint(uint32_t bit, uint32_t messageId);
};

// Without a shell no question is asked, and a recognised score keeps what was found.
constexpr uint32_t kInertShowBits = 0x20000;

constexpr int kDefaultGreyThreshold = 176;

// The installed implementation (never null).
IScoreDocShell& ScoreDocShell();
// Installs one (not owned); nullptr installs the inert default again. Returns the previous one.
IScoreDocShell* SetScoreDocShell(IScoreDocShell* shell);

}  // namespace vuvoze
