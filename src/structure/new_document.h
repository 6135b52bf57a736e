#pragma once
// What the New Document dialog does with its values, apart from its controls: the defaults
// kept in the VEZDocument settings, the preset ensembles, the staff list of the custom
// ensemble, and the test whether the chosen systems fit the page.

#include "structure/page_setup.h"
#include "structure/score_dialogs.h"

namespace vuvoze {

constexpr int kCustomSystemType = 14;  // the ensemble whose values the user types
constexpr int kPianoSystemType = 1;
constexpr int kSystemTypeItems = 16;  // the list's items; part mode offers among the first 15

// Ranges of the dialog's edits.
constexpr int kMinNewStaves = 1, kMaxNewStaves = 32;
constexpr int kMinNewSystems = 1, kMaxNewSystems = 32;
constexpr int kMinStaffSpacing = 30, kMaxStaffSpacing = 300;
constexpr int kMinSystemSpacing = 50, kMaxSystemSpacing = 500;
constexpr int kMinLineSpacing = 30, kMaxLineSpacing = 300;
constexpr int kMaxTitleChars = 47;  // title and composer

// The name of list item n (without its mark) and whether part mode offers it.
const char* SystemTypeName(int n);
bool IsSystemTypeOffered(int n);

// The data at the dialog's start: the settings' system type, counts and spacings, the page
// format of the settings' paper in portrait with its size in dots, title "Untitled". A
// system type above 14 opens on Piano; part mode starts on Solo / Part. Every preset but
// Custom is loaded (LoadSystemPreset).
void InitNewDocumentData(NewDocumentData& data, bool newDocument);
// The stave templates and staff list of the data's system type for its paper, and the counts
// and spacings they hold; the tempo back to 120. Custom loads only its staff list.
void LoadSystemPreset(NewDocumentData& data);
// After a new paper: the preset's templates and list again for it; the systems and spacings
// follow them, the staves and tempo stay. Nothing for Custom.
void ReloadPresetForPaper(NewDocumentData& data);
// Writes the custom values into the staff list: counts, spacings, and staff j showing part
// staff j and playing instrument j on all voices.
void BuildCustomLayout(NewDocumentData& data);
// Whether the systems, with their staves, spacings and template heights, fit between the
// top and bottom margins.
bool SystemsFitPage(const NewDocumentData& data);
// Keeps the choices as the defaults of the next new document (new-document mode only).
void StoreNewDocumentDefaults(const NewDocumentData& data);

}  // namespace vuvoze
