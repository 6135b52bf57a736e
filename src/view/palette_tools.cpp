/*
 * Holds the constant tables behind the tool palettes and builds the starting flag byte of each
 * tool id from them. The runs say which palette owns a tool, while the button lists say what a
 * palette shows and in what order. The two can differ: the dots 16432 and 16433 stand on the notes
 * and the rests palettes, but their flag byte names only the rests. CToolFlags reads the runs, and
 * GetPaletteLayout hands out the lists.
 */
#include "view/palette_tools.h"

#include <iterator>

namespace vuvoze {
namespace {

// Palette of each run of tool ids (later ids were added to older palettes one by one).
struct PaletteRun {
  int first;
  int last;
  int palette;
};
// Both ends are inclusive, and the runs cover 16400 to 16572 without gap or overlap. An id left
// out would get -1 from InitialPaletteOf, which sets all eight bits once it is ORed into the flag
// byte.
constexpr PaletteRun kPaletteRuns[] = {
    {16400, 16421, kPalNotes},          {16422, 16433, kPalRests},          {16434, 16446, kPalArticulations},
    {16447, 16455, kPalClefs},          {16456, 16473, kPalBarlines},       {16474, 16497, kPalSignatures},
    {16498, 16503, kPalRhythmicGroups}, {16504, 16517, kPalDynamics},       {16518, 16528, kPalTempo},
    {16529, 16545, kPalTextTools},      {16546, 16547, kPalClefs},          {16548, 16548, kPalArticulations},
    {16549, 16551, kPalTextTools},      {16552, 16552, kPalTempo},          {16553, 16553, kPalClefs},
    {16554, 16555, kPalDynamics},       {16556, 16557, kPalArticulations},  {16558, 16558, kPalDynamics},
    {16559, 16560, kPalBarlines},       {16561, 16561, kPalRhythmicGroups}, {16562, 16571, kPalTextTools},
    {16572, 16572, kPalReserved},
};

constexpr int kNotes[] = {16400, 16401, 16402, 16403, 16404, 16405, 16406, 16407, 16408, 16409, 16410, 16412,
                          16411, 16413, 16432, 16433, 16414, 16415, 16416, 16417, 16418, 16419, 16420, 16421};
constexpr int kRests[] = {16431, 16422, 16423, 16424, 16425, 16426, 16427, 16428, 16429, 16430, 16432, 16433};
// 16399 lies below the tool range, so CToolFlags::Get gives 0 for it and Set ignores it.
constexpr int kArticulations[] = {16436, 16399, 16548, 16439, 16434, 16435, 16437, 16438, 16440, 16416,
                                  16418, 16420, 16441, 16442, 16443, 16444, 16445, 16446, 16556, 16557};
constexpr int kClefs[] = {16447, 16448, 16450, 16451, 16449, 16553, 16452, 16453, 16454, 16455, 16546, 16547};
constexpr int kBarlines[] = {16456, 16457, 16459, 16460, 16461, 16458, 16468, 16469, 16473, 16465,
                             16463, 16470, 16462, 16464, 16559, 16560, 16467, 16466, 16471, 16472};
// At two buttons a row, 16482 to 16489 run down the second column, beside 16497 and then 16490 to
// 16496.
constexpr int kSignatures[] = {16474, 16475, 16476, 16477, 16478, 16479, 16480, 16481, 16497, 16482, 16490, 16483,
                               16491, 16484, 16492, 16485, 16493, 16486, 16494, 16487, 16495, 16488, 16496, 16489};
constexpr int kGroups[] = {16498, 16499, 16500, 16501, 16502, 16561, 16503};
constexpr int kDynamics[] = {16504, 16505, 16506, 16507, 16554, 16508, 16509, 16510, 16511,
                             16558, 16512, 16513, 16514, 16515, 16555, 16516, 16517};
constexpr int kTempo[] = {16518, 16519, 16520, 16521, 16522, 16523, 16524, 16525, 16526, 16527, 16552, 16528};
constexpr int kTextTools[] = {16529, 16530, 16531, 32957, 16536, 16562, 16537, 16563, 16538, 16564, 16539,
                              16565, 16540, 16566, 16541, 16567, 16542, 16568, 16543, 16569, 16544, 16570,
                              16545, 16571, 16534, 16535, 16532, 16533, 16549, 16550, 16551};
constexpr int kReserved[] = {16572};

#define VUVOZE_PALETTE(index, list, w, h) \
  { kFirstPaletteId + (index), list, int(std::size(list)), w, h }
// GetPaletteLayout indexes by position, so the rows must stay in PaletteIndex order; the index
// given to the macro sets only the command id.
constexpr PaletteLayout kPalettes[kPaletteCount] = {
    VUVOZE_PALETTE(kPalNotes, kNotes, 16, 17),
    VUVOZE_PALETTE(kPalRests, kRests, 16, 15),
    VUVOZE_PALETTE(kPalArticulations, kArticulations, 16, 16),
    VUVOZE_PALETTE(kPalClefs, kClefs, 16, 32),
    VUVOZE_PALETTE(kPalBarlines, kBarlines, 16, 30),
    VUVOZE_PALETTE(kPalSignatures, kSignatures, 16, 15),
    VUVOZE_PALETTE(kPalRhythmicGroups, kGroups, 16, 15),
    VUVOZE_PALETTE(kPalDynamics, kDynamics, 40, 15),
    VUVOZE_PALETTE(kPalTempo, kTempo, 62, 15),
    VUVOZE_PALETTE(kPalTextTools, kTextTools, 16, 15),
    VUVOZE_PALETTE(kPalReserved, kReserved, 16, 15),
};
#undef VUVOZE_PALETTE

// Flag bytes that differ from "enabled, exclusive, on its palette".
constexpr uint8_t kOptionDisabled = 0x00;
constexpr uint8_t kOptionEnabled = kToolEnabled;
constexpr uint8_t kReservedFlags = kToolExclusive | kPalReserved;

}  // namespace

int InitialPaletteOf(int id) {
  for (const PaletteRun& r : kPaletteRuns)
    if (id >= r.first && id <= r.last) return r.palette;
  return -1;
}

CToolFlags::CToolFlags() {
  for (int id = kFirstToolId; id <= kLastToolId; ++id)
    Set(id, uint8_t(kToolExclusive | kToolEnabled | InitialPaletteOf(id)));
  // These overrides must follow the loop, since Set replaces the whole byte. They name no palette,
  // which still reads as kPalNotes because that index is 0.
  for (int id = kToolRightBeam; id <= kToolGraceNote; ++id) Set(id, kOptionDisabled);
  Set(kToolParenthesis, kOptionEnabled);
  Set(kToolReserved, kReservedFlags);
}

// Takes an index from 0 to 10, not a command id; anything else, such as 16384, gets the notes
// palette.
const PaletteLayout& GetPaletteLayout(int index) { return kPalettes[index < 0 || index >= kPaletteCount ? 0 : index]; }

}  // namespace vuvoze
