#pragma once
// The option controls that both recognition dialogs share: check boxes for what to look for,
// the lists of Join Offset Voices, text language, Part Linking and Fretboard Strings, and the
// exchange of their state with the settings block.

#include <cstdint>

class QDialogButtonBox;
class QWidget;

namespace vuvoze {

class CDialog;

// Control ids of the option controls.
constexpr int IDC_AUTO_PREVIEW = 1040;
constexpr int IDC_TEXT = 1041;
constexpr int IDC_TRIPLETS = 1043;
constexpr int IDC_ENDINGS = 1044;
constexpr int IDC_HYMNAL_FONTS = 1046;
constexpr int IDC_JAZZ_FONTS = 1047;
constexpr int IDC_PEDALS = 1048;
constexpr int IDC_BOWINGS = 1049;
constexpr int IDC_IMPLIED = 1050;
constexpr int IDC_LYRICS = 1051;
constexpr int IDC_HEAVY_BEAMS = 1053;
constexpr int IDC_JOIN_OFFSET_LIST = 1138;
constexpr int IDC_LANGUAGE_LIST = 1139;
constexpr int IDC_FRETBOARD_LIST = 1140;
constexpr int IDC_PART_LINKING_LIST = 1141;
constexpr int IDC_JOIN_OFFSET_LABEL = 1171;
constexpr int IDC_PART_LINKING_LABEL = 1172;
constexpr int IDC_FRETBOARD_LABEL = 1173;

// Creates the option controls in dlg, registered under their ids, laid out in the returned
// widget. Jazz Fonts exists hidden and disabled.
QWidget* CreateRecogOptionControls(CDialog* dlg);

// The "Begin Recognition" (OK) and Cancel buttons of both dialogs, registered under their ids.
QDialogButtonBox* CreateBeginButtons(CDialog* dlg);

// Load (store false) the controls from the block, or store them into it (recog_options.h).
// Loading hides the Fretboard Strings list and its label when the block holds 0 strings.
void ExchangeRecogOptions(CDialog* dlg, bool store, uint8_t* block);
// Implied follows Triplets; Lyrics and the language list follow Text.
void UpdateOptionEnables(CDialog* dlg);
// Shows or hides the option controls (the Fretboard Strings choice only when the block holds
// a number of strings).
void ShowOptionControls(CDialog* dlg, bool show, const uint8_t* block);

}  // namespace vuvoze
