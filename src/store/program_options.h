#pragma once
// The program-wide options that the libraries below the application read: the show bits of
// the Application settings (which questions the program asks, and the answers of those it no
// longer asks), the grey level of scanned pages, the drum map of the DrumSet settings, and the program's
// VEZDocument and VEZView settings blocks.
//
// One object, the application's, installed at start-up (src/app); nothing below the
// application keeps a pointer of its own to a settings block. Until it is installed the inert
// default answers with the designed values and keeps nothing, so a score opens, plays and
// saves without a shell.

#include <cstdint>
#include <string>

#include "platform/core/ui.h"

namespace vuvoze {

class IProgramOptions {
 public:
  virtual ~IProgramOptions() = default;
  // The program's show bits. Inert: kInertShowBits; setting them does nothing.
  virtual uint32_t GetShowBits();
  virtual void SetShowBits(uint32_t bits);
  // Shows hint message messageId with a "do not display again" box (its text string
  // checkTextId, 0 for "Do not display this dialog box in the future") through
  // ShowOnceMessageBox below. Inert: nothing (no hint's bit is among the inert show bits).
  virtual void ShowSilenceableHint(uint32_t bit, uint32_t messageId, uint32_t checkTextId = 0);
  // The grey level (0..255) at which grey pages become black and white for recognition.
  // Inert: kDefaultGreyThreshold.
  virtual int GetGreyThreshold();
  // The drum map: the percussion key of each of the 25 positions of a drum staff (first byte
  // 0xFF: not set, the General MIDI keys apply). Inert: null (the General MIDI keys).
  virtual const uint8_t* GetDrumMap();
  // Replaces the drum map by 25 bytes (the Drum Set dialog's OK). Inert: nothing.
  virtual void SetDrumMap(const uint8_t* map);
  // The program's VEZDocument (110 bytes) and VEZView (176 bytes) blocks, loaded at start-up
  // and saved at exit. Inert: null (the designed defaults, in blocks of the store's own).
  virtual uint8_t* GetVezDocSettings();
  virtual uint8_t* GetVezViewSettings();
  // The program's Transp block (8 bytes: the Transpose sheet's options between runs). Inert:
  // null (the sheet opens on its defaults and keeps nothing).
  virtual uint8_t* GetTransposeSettings();
  // The auto-save file's name pattern as the user gave it (a leading "%s" for the private
  // folder) and the file it names. Inert: the default pattern, no file; setting it
  // does nothing.
  virtual std::string GetAutoSaveFilePattern();
  virtual void SetAutoSaveFilePattern(const std::string& pattern);
  virtual std::string GetAutoSaveFile();
};

// Without a shell no question is asked, and a recognised score keeps what was found.
constexpr uint32_t kInertShowBits = 0x20000;

constexpr int kDefaultGreyThreshold = 176;

// A hint or question the user may silence: its text, the text of its "do not show again"
// check box, the style (button set and icon) and, for a question with buttons of its own,
// their labels (all empty: the standard labels of the style's button set).
struct SilenceableBox {
  std::string text;
  std::string checkText;
  unsigned style = kMbOk | kMbIconInformation;
  IUserInterface::Labels labels = {};
};

// The one way a silenceable box is shown: only while `bit` of the program's show bits is set,
// with the program's name as caption and the check box clear; the bit is cleared when the box
// is left with the check box ticked, whichever button was pressed, and no other bit changes.
// Returns the button pressed, or 0 when the bit was clear and nothing was shown.
int ShowOnceMessageBox(IProgramOptions& options, uint32_t bit, const SilenceableBox& box);

// The installed options (never null).
IProgramOptions& ProgramOptions();
// Installs them (not owned); nullptr installs the inert default again. Returns the previous.
IProgramOptions* SetProgramOptions(IProgramOptions* options);

}  // namespace vuvoze
