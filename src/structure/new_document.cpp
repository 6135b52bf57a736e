// The New Document dialog's values: defaults, presets, the custom staff list, the page fit.

#include "structure/new_document.h"

#include <algorithm>

#include "platform/core/resources.h"
#include "platform/gfx/units.h"
#include "store/staff_block.h"
#include "store/vez_doc_settings.h"

namespace vuvoze {
namespace {

// Offsets of the new-document defaults in the VEZDocument settings block.
constexpr int kSetSystemType = 9;  // byte
constexpr int kSetStaves = 10;     // byte
constexpr int kSetSystems = 11;    // byte
constexpr int kSetStaffSpacing = 12;
constexpr int kSetSystemSpacing = 14;
constexpr int kSetLineSpacing = 16;
constexpr int kSetMarginTop = 28;
constexpr int kSetMarginBottom = 30;
constexpr int kSetMarginLeft = 32;
constexpr int kSetMarginRight = 34;
constexpr uint32_t kStrUntitled = 24613;
constexpr int kDefaultTempo = 120;

struct SystemTypeItem {
  const char* name;
  bool offered;  // for new score-parts
};
// Indexed by system type, so the order is fixed: kPianoSystemType (1) has to land on Piano and
// kCustomSystemType (14) on Custom, and the type kept in the settings is an index into the same
// rows.
constexpr SystemTypeItem kSystemTypes[kSystemTypeItems] = {
    {"Solo / Part", true},
    {"Piano", true},
    {"Vocal, Piano", false},
    {"Solo, Piano", false},
    {"SA, TB", false},
    {"SA, TB, Piano", false},
    {"S, A, T, B", false},
    {"S, A, T, B, Piano", false},
    {"Duet", true},
    {"Organ", true},
    {"Quartet", false},
    {"Quintet", false},
    {"Small Orchestra", false},
    {"Orchestra", false},
    {"Custom", false},
    {"Piano (Voices)", false},
};

// The paper type doubles as the variant of the default staff lists and templates, which is why a
// new paper means loading the preset again.
int Variant(const NewDocumentData& d) { return d.m_fmt.m_nSetup1; }

// The spacing slots: 0 to staves - 2 between staves, staves - 1 to the next system.
int SpacingSlot(const NewDocumentData& d, int i) {
  // An index outside the list reads as 0, so callers can pass m_nStaves - 1 without checking the
  // count.
  return i >= 0 && i < kMaxStaffListEntries ? d.m_layout.m_aEntry[i].m_nSpacing : 0;
}

// Copies the loaded preset into the dialog's values, so templates and staff list must both be
// loaded first. The staff count is settled before the system spacing, whose slot depends on it: 4
// staves read slot 3. With staves false that slot belongs to the count already chosen, not to the
// preset's.
void TakeLayoutValues(NewDocumentData& d, bool staves) {
  d.m_nSystems = d.m_layout.m_nSystemsPerPage;
  if (staves) d.m_nStaves = std::clamp<int>(d.m_layout.m_nCount, kMinNewStaves, kMaxNewStaves);
  d.m_nStaffSpacing = SpacingSlot(d, 0);
  d.m_nSystemSpacing = SpacingSlot(d, d.m_nStaves - 1);
  d.m_nLineSpacing = d.m_templates.HeightOf(0);
}

}  // namespace

const char* SystemTypeName(int n) { return n >= 0 && n < kSystemTypeItems ? kSystemTypes[n].name : ""; }
bool IsSystemTypeOffered(int n) { return n >= 0 && n < kSystemTypeItems && kSystemTypes[n].offered; }

void InitNewDocumentData(NewDocumentData& d, bool newDocument) {
  const uint8_t* s = GetVezDocSettings();
  d = NewDocumentData{};
  d.m_bNewDocument = newDocument;
  d.m_strTitle = LoadString(kStrUntitled);
  d.m_nStaves = s[kSetStaves];
  d.m_nSystems = s[kSetSystems];
  d.m_nStaffSpacing = RecI16(s, kSetStaffSpacing);
  d.m_nSystemSpacing = RecI16(s, kSetSystemSpacing);
  d.m_nLineSpacing = RecI16(s, kSetLineSpacing);
  d.m_fmt.SetDefaults();
  // Comes before the size and the preset are looked up, since both go by the paper type.
  if (d.m_fmt.m_nSetup1 == kPaperCustom) d.m_fmt.m_nSetup1 = kPaperLetter;
  d.m_fmt.m_nSetup2 = kPortrait;
  d.m_fmt.m_nWidth = int16_t(GetPaperWidthDots(d.m_fmt.m_nSetup1, d.m_fmt.m_nResolution));
  d.m_fmt.m_nHeight = int16_t(GetPaperHeightDots(d.m_fmt.m_nSetup1, d.m_fmt.m_nResolution));
  // The margins last chosen (the settings keep them with the page size).
  d.m_fmt.m_nMarginTop = RecI16(s, kSetMarginTop);
  d.m_fmt.m_nMarginBottom = RecI16(s, kSetMarginBottom);
  d.m_fmt.m_nMarginLeft = RecI16(s, kSetMarginLeft);
  d.m_fmt.m_nMarginRight = RecI16(s, kSetMarginRight);
  int type = s[kSetSystemType];
  if (type > kCustomSystemType) type = kPianoSystemType;
  // Part mode ignores the stored type, Custom included, so it goes through LoadSystemPreset below.
  if (!newDocument) type = 0;
  d.m_nSystemType = type;
  // Custom keeps the counts and spacings read from the settings above; LoadSystemPreset replaces
  // them with the preset's.
  if (type == kCustomSystemType) {
    LoadDefaultStaffList(&d.m_layout, kCustomSystemType, Variant(d));
    LoadDefaultStaveTemplates(&d.m_templates, kCustomSystemType, Variant(d));
  } else {
    LoadSystemPreset(d);
  }
}

void LoadSystemPreset(NewDocumentData& d) {
  LoadDefaultStaveTemplates(&d.m_templates, d.m_nSystemType, Variant(d));
  LoadDefaultStaffList(&d.m_layout, d.m_nSystemType, Variant(d));
  // Custom stops here so that its counts, spacings and tempo survive.
  if (d.m_nSystemType == kCustomSystemType) return;
  TakeLayoutValues(d, true);
  d.m_nTempo = kDefaultTempo;
}

void ReloadPresetForPaper(NewDocumentData& d) {
  if (d.m_nSystemType == kCustomSystemType) return;
  LoadDefaultStaveTemplates(&d.m_templates, d.m_nSystemType, Variant(d));
  LoadDefaultStaffList(&d.m_layout, d.m_nSystemType, Variant(d));
  TakeLayoutValues(d, false);
}

void BuildCustomLayout(NewDocumentData& d) {
  const int staves = std::clamp(d.m_nStaves, kMinNewStaves, kMaxNewStaves);
  StaffList& l = d.m_layout;
  l.m_nCount = int16_t(staves);
  l.m_nSystemsPerPage = int16_t(d.m_nSystems);
  for (int j = 0; j < staves; ++j) {
    StaffListEntry& e = l.m_aEntry[j];
    // The last staff carries the distance to the next system: 3 staves spaced 80 with systems at
    // 120 give 80, 80, 120, and a single staff gets 120 alone.
    e.m_nSpacing = int16_t(j < staves - 1 ? d.m_nStaffSpacing : d.m_nSystemSpacing);
    e.m_nPartStaff = uint8_t(j);
    std::fill(std::begin(e.m_aInstrument), std::end(e.m_aInstrument), uint8_t(j));
  }
  // The custom ensemble's staves all take the first template, whose height is the line
  // spacing.
  if (d.m_templates.Count() == 0) d.m_templates.AddDefault();
  d.m_templates.m_aTemplate[0].m_nHeight = int16_t(d.m_nLineSpacing);
}

// Walks down the page adding each staff's height and the spacing after it, then takes off the
// spacing after the last staff, as no system follows. With a top margin of 100, two one-staff
// systems, height 64 and spacing 200, y reaches 628 and the test compares 429 with the page height
// less the bottom margin. Typed spacings of Custom count only once BuildCustomLayout has put them
// in the staff list.
bool SystemsFitPage(const NewDocumentData& d) {
  const int staves = std::clamp(d.m_nStaves, kMinNewStaves, kMaxNewStaves);
  long y = d.m_fmt.m_nMarginTop;
  for (int s = 0; s < d.m_nSystems; ++s)
    for (int i = 0; i < staves; ++i) {
      // Custom takes the typed line spacing directly, without waiting for BuildCustomLayout to
      // write it into the first template.
      const int height = d.m_nSystemType == kCustomSystemType
                             ? d.m_nLineSpacing
                             : d.m_templates.HeightOf(d.m_layout.m_aEntry[i].m_nTemplate);
      y += SpacingSlot(d, i) + height;
    }
  return y - SpacingSlot(d, staves - 1) + 1 < d.m_fmt.m_nHeight - d.m_fmt.m_nMarginBottom;
}

void StoreNewDocumentDefaults(const NewDocumentData& d) {
  // Part mode leaves the settings alone, so its system type does not replace the one kept for new
  // documents.
  if (!d.m_bNewDocument) return;
  uint8_t* s = GetVezDocSettings();
  s[kSetSystemType] = uint8_t(d.m_nSystemType);
  s[kSetStaves] = uint8_t(d.m_nStaves);
  s[kSetSystems] = uint8_t(d.m_nSystems);
  SetRecI16(s, kSetStaffSpacing, int16_t(d.m_nStaffSpacing));
  SetRecI16(s, kSetSystemSpacing, int16_t(d.m_nSystemSpacing));
  SetRecI16(s, kSetLineSpacing, int16_t(d.m_nLineSpacing));
  s[kVezPageSetup1] = uint8_t(d.m_fmt.m_nSetup1);
  s[kVezPageSetup2] = uint8_t(d.m_fmt.m_nSetup2);
  s[kVezPageSetup3] = uint8_t(d.m_fmt.m_nSetup3);
  s[kVezPageSetup4] = uint8_t(d.m_fmt.m_nSetup4);
  SetRecI16(s, kVezPageResolution, d.m_fmt.m_nResolution);
  SetRecI16(s, kVezPageWidth, d.m_fmt.m_nWidth);
  SetRecI16(s, kVezPageHeight, d.m_fmt.m_nHeight);
  SetRecI16(s, kSetMarginTop, d.m_fmt.m_nMarginTop);
  SetRecI16(s, kSetMarginBottom, d.m_fmt.m_nMarginBottom);
  SetRecI16(s, kSetMarginLeft, d.m_fmt.m_nMarginLeft);
  SetRecI16(s, kSetMarginRight, d.m_fmt.m_nMarginRight);
}

}  // namespace vuvoze
