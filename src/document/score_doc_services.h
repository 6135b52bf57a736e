#pragma once
// What the score document asks of the program's shell (its source flags, the last folder, the
// file just scanned), through an installable interface. The program-wide options it reads
// (show bits, grey threshold) come from the program's options, store/program_options.h. (Its sequence and the playback values of older files come
// from the score-to-MIDI conversion, scoremidi/score_midi_api.h.)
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

class CEMFDoc;

// What fills a new score document from a source other than a file: the Score Structure
// builder, the System Manager's chosen staves. The new document's creation calls it on its
// fresh, empty score (store and editor made); false discards the document.
class INewScoreBuilder {
 public:
  virtual ~INewScoreBuilder() = default;
  virtual bool BuildScore(CEMFDoc& target) = 0;
};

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
  // The builder of the new score under way (source flag kSourceScoreStructure or
  // kSourceSystems); it lives while File > New VEZ runs. Inert: none (null).
  virtual INewScoreBuilder* GetScoreBuilder();
  // File > New VEZ with `builder` filling the new score (GetScoreBuilder answers it, the source
  // flag is set, while the creation runs); false when it could not run. Inert: nothing made
  // (false).
  virtual bool RunNewScore(INewScoreBuilder& builder, uint32_t sourceFlag);
  // Closes every open score document but `keep`: asks first (while the program still asks
  // it) whether the other score windows may close, then closes each after asking to save its
  // changes. False (at once) when the user cancels or keeps one open. Inert: true (none other
  // is open).
  virtual bool CloseOtherScores(CEMFDoc& keep);
};

// The installed implementation (never null).
IScoreDocShell& ScoreDocShell();
// Installs one (not owned); nullptr installs the inert default again. Returns the previous one.
IScoreDocShell* SetScoreDocShell(IScoreDocShell* shell);

}  // namespace vuvoze
