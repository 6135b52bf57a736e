#pragma once
// Things start-up looks for outside the program: the music font and the cursor bundle.

#include <QCursor>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vuvoze {

// The folders where the music font is looked for: next to the build first, then the
// installed data folder.
std::vector<std::string> DefaultFontFolders();
// Looks for the Bravura font (its OpenType file with its SMuFL metadata beside it) in the
// folders, in order, and registers the first found with the font database. Returns the
// font's face, or empty when none was found.
std::string FindMusicFont(const std::vector<std::string>& folders);

// The cursor bundle's places: beside the program, then the installed data folder.
std::vector<std::string> DefaultCursorBundles();
// Loads the first bundle that exists; true when one was registered.
bool LoadCursorBundle(const std::vector<std::string>& candidates);
void UnloadCursorBundle();
bool IsCursorBundleLoaded();
// The cursor of id from the loaded bundle; none without a bundle or when it lacks the id.
std::optional<QCursor> LoadToolCursor(int id);

}  // namespace vuvoze
