#include "view/key_table.h"

#include <cstring>
#include <iterator>

namespace vuvoze {
namespace {

constexpr char kKeys[] = "123456789ABCDFGHILOPRSTUVXYZ";
// The plain keys, in the order of kKeys.
constexpr int kPlain[] = {16401, 16402, 16403, 16404, 16405, 16406, 16407, 16408, 16400, 32850,
                          32895, 32845, 32848, 32880, 32900, 32936, 16456, 61472, 32855, 16510,
                          16425, 32837, 16499, 32853, 32849, 32878, 32901, 32879};
static_assert(sizeof kPlain / sizeof kPlain[0] == sizeof kKeys - 1);
// Ctrl with 1-3: natural, flat, sharp. Shift with 1-6: the rests of a whole to a 1/32.
constexpr int kCtrl[] = {16420, 16418, 16416};
constexpr int kShift[] = {16423, 16424, 16425, 16426, 16427, 16428};

}  // namespace

KeyCommand LookUpSingleKey(char key, bool shift, bool ctrl) {
  const char* at = key ? std::strchr(kKeys, key) : nullptr;
  if (!at) return {};
  KeyCommand out;
  out.inTable = true;
  const int index = int(at - kKeys);
  if (ctrl) {
    if (key >= '1' && key < '1' + int(std::size(kCtrl))) out.command = kCtrl[key - '1'];
  } else if (shift) {
    if (key >= '1' && key < '1' + int(std::size(kShift))) out.command = kShift[key - '1'];
  } else {
    out.command = kPlain[index];
  }
  return out;
}

}  // namespace vuvoze
