// The string table: every text the program shows, by id. Keep the entries in ascending order
// of id (a test checks it); "%1".."%9" stand for arguments.

#include "platform/core/resources.h"

namespace vuvoze::res {
namespace {

constexpr StringEntry kStrings[] = {
    {30, "Do not display this dialog box in the future"},
    {257, "Loading VEZ file, please wait..."},
    {261, "Transposition, please wait..."},
    {268, "Processing.\nPlease wait..."},
    {24578, "Can't allocate memory for score header buffer"},
    {24579, "MESSAGE"},
};

}  // namespace

std::span<const StringEntry> StringTable() { return kStrings; }

}  // namespace vuvoze::res
