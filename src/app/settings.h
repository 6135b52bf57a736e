#pragma once
// Settings: setting descriptors, the binary settings blocks and the setting strings.
//
// A setting is named by the id of a string of three lines: section, key and default ("a
// missing line repeats the rest", so "Installation" is section, key and default at once).
// Values live in the user's profile (platform/core/profile.h). The settings blocks are
// fixed-size records with fixed little-endian layouts: start-up fills each from its built-in
// default (the data block of the same id) overlaid by the stored bytes, the program reads
// and changes them in memory, and shutdown writes them back.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/geometry.h"

class QWidget;

namespace vuvoze {

// Splits text at line feeds (an empty last line counts: "a\n" gives "a" and "").
std::vector<std::string> SplitLines(const std::string& text);

struct SettingDescriptor {
  std::string section;
  std::string key;
  std::string def;
};
// Splits string id into section, key and default. Backslashes in the section name nested
// sections ("ControlBars\\ToolBarVEZ"); the profile uses '/' for them.
SettingDescriptor GetSettingDescriptor(uint32_t id);

std::string GetSettingString(uint32_t id);
// The stored integer, else the descriptor's default read as a signed decimal.
int GetSettingInt(uint32_t id);
// Copies min(stored size, length) bytes of the stored value into buffer and returns 1; 0
// (buffer untouched) when nothing is stored.
int GetSettingBinary(uint32_t id, void* buffer, size_t length);
bool WriteSettingString(uint32_t id, const std::string& text);
bool WriteSettingInt(uint32_t id, int value);
bool WriteSettingBinary(uint32_t id, const void* data, size_t length);
// A rectangle stored as four signed 16-bit numbers (left, top, right, bottom).
bool GetSettingRect(uint32_t id, Rect& rect);
bool WriteSettingRect(uint32_t id, const Rect& rect);
// A machine-wide setting written by the installer: the system's settings file for the
// program (the XDG system config folders), key = the descriptor's key; the default when
// missing. keyId names the installation's key and is kept for the record.
std::string GetMachineSetting(uint32_t keyId, uint32_t id);

// The rectangle available to the main window: the primary screen's work area.
Rect GetDesktopWorkArea();
// Moves window to the stored rectangle clipped to the work area; returns 1.
int RestoreWindowRect(uint32_t id, QWidget* window);
// Stores the window's rectangle unless it is maximised or minimised.
void SaveWindowRect(uint32_t id, QWidget* window);

// Removes every stored setting of the program (the settings reset); true on success.
bool DeleteSettings();

// A settings block of N bytes with little-endian field access.
template <size_t N>
class CSettingsBlock {
 public:
  explicit constexpr CSettingsBlock(uint32_t id) : m_id(id) {}
  uint32_t Id() const { return m_id; }
  static constexpr size_t Size() { return N; }
  uint8_t* Data() { return m_bytes.data(); }
  const uint8_t* Data() const { return m_bytes.data(); }

  uint8_t Byte(size_t at) const { return m_bytes[at]; }
  void SetByte(size_t at, uint8_t v) { m_bytes[at] = v; }
  uint16_t Word(size_t at) const { return uint16_t(m_bytes[at] | (m_bytes[at + 1] << 8)); }
  int16_t Short(size_t at) const { return int16_t(Word(at)); }
  void SetWord(size_t at, uint16_t v) {
    m_bytes[at] = uint8_t(v);
    m_bytes[at + 1] = uint8_t(v >> 8);
  }
  uint32_t Dword(size_t at) const {
    return uint32_t(m_bytes[at]) | uint32_t(m_bytes[at + 1]) << 8 | uint32_t(m_bytes[at + 2]) << 16 |
           uint32_t(m_bytes[at + 3]) << 24;
  }
  void SetDword(size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) m_bytes[at + i] = uint8_t(v >> (8 * i));
  }

  // Fills the block from its built-in default, then the stored value; true when a stored
  // value was found.
  bool Load();
  bool Save() const { return WriteSettingBinary(m_id, m_bytes.data(), N); }

 private:
  uint32_t m_id;
  std::array<uint8_t, N> m_bytes{};
};

// Loads the built-in default of block id (zero-filled to length) into buffer.
void LoadSettingsDefault(uint32_t id, void* buffer, size_t length);

template <size_t N>
bool CSettingsBlock<N>::Load() {
  LoadSettingsDefault(m_id, m_bytes.data(), N);
  return GetSettingBinary(m_id, m_bytes.data(), N) != 0;
}

// The settings blocks (see the data blocks of the same ids for their defaults).
extern CSettingsBlock<28> g_AppSettings;       // 10 Application
extern CSettingsBlock<12> g_ImageDocSettings;  // 13 ImageDocument
extern CSettingsBlock<2> g_ImageViewSettings;  // 15 ImageView
extern CSettingsBlock<110> g_VezDocSettings;   // 3 VEZDocument
extern CSettingsBlock<176> g_VezViewSettings;  // 14 VEZView
extern CSettingsBlock<2> g_MidiViewSettings;   // 96 MIDIView
extern CSettingsBlock<256> g_VdkSettings;      // 106 VDK
extern CSettingsBlock<25> g_DrumSetSettings;   // 107 DrumSet
extern CSettingsBlock<8> g_TransposeSettings;  // 135 Transp
extern CSettingsBlock<10> g_ScannerSettings;   // 20 Scanner

// Fields of the Application block.
constexpr size_t kAppShowBits = 0;       // 32 bits: show bits and program options
constexpr size_t kAppOpenFilter = 4;     // 8 bits
constexpr size_t kAppRecogFilter = 5;    // 8 bits
constexpr size_t kAppStartCount = 6;     // 16 bits, unsigned
constexpr size_t kAppRunningTime = 8;    // 32 bits, seconds
constexpr size_t kAppMidiInputs = 12;    // 32 bits, one bit per input device
constexpr size_t kAppNoMidiInputs = 16;  // 32 bits, cleared when the system has none
constexpr size_t kAppConsolePos = 24;    // 2 x 16 bits, signed

// The fields of the Scanner block are those of the Scan dialog (imagewin/scan_dlg.h).

// Bits of the Application block's first word that are program options, not show bits.
constexpr uint32_t kAppFlatToolBars = 0x100;
constexpr uint32_t kAppMidiThru = 0x400;
constexpr uint32_t kAppSequenceOption = 0x800;
constexpr uint32_t kAppAskCloseDocuments = 0x1000;
// View > Reset Warnings sets these show bits again.
constexpr uint32_t kResetWarningsMask = 0x047DF0B7;

// The setting strings (loaded at start-up, written back at exit).
extern std::string g_strAutoSaveFile;    // 23
extern std::string g_strInstrNamesFile;  // 94
extern std::string g_strScoreFolder;     // 93
extern std::string g_strMidiFolder;      // 108
extern std::string g_strImageFolder;     // 109
extern std::string g_strRecogFolder;     // 164
extern std::string g_strProgramFolder;   // the program file's folder
extern std::string g_strManualPath;      // 63005
extern int g_nInstallation;              // the installation kind (168)

// Setting ids used across the shell.
constexpr uint32_t kSetIniVersion = 2;
constexpr uint32_t kSetWindowRect = 4;
constexpr uint32_t kSetAutoSaveFile = 23;
constexpr uint32_t kSetScoreFolder = 93;
constexpr uint32_t kSetInstrNames = 94;
constexpr uint32_t kSetMidiFolder = 108;
constexpr uint32_t kSetImageFolder = 109;
constexpr uint32_t kSetRecogFolder = 164;
constexpr uint32_t kSetScanDevice = 169;  // the scanner chosen with Select Scanner
constexpr uint32_t kSetInstallation = 168;
constexpr uint32_t kSetManualPath = 63005;
// The settings version that this program writes; any other stored version but 0 resets.
constexpr int kSettingsVersion = 93;

// The auto-save file of a setting: a leading "%s" stands for the user's private folder below
// the temporary folder (made with mode 0700); empty when that folder cannot be had safely.
std::string ExpandAutoSavePattern(const std::string& pattern);
// The byte of recognition options (offset 47 of the VEZDocument block).
uint8_t GetRecognitionOptionByte();

}  // namespace vuvoze
