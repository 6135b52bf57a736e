#pragma once
// The text-style library file "Notewv.tsl": styles kept between scores. The Text style
// dialog saves a style into it and imports styles from it.
//
// Format (little-endian): the magic "STSL", the 32-bit version 0x01000000, then one stored
// style record (kTextStyleRecordBytes) after another to the end of the file.
//
// The file lives in the program's folder of the user's data folder, with the other libraries
// the user keeps (the chord libraries), never beside the program. It is written atomically, so
// an interrupted save leaves the old file whole.

#include <cstdint>
#include <filesystem>
#include <span>

#include "store/text_styles.h"

namespace vuvoze {

// $XDG_DATA_HOME/Orvanel/Vuvoze/Notewv.tsl.
std::filesystem::path TextStyleFilePath();

// Appends the file's styles to the list. True when the file was read to its end on a record
// boundary. A missing file, a wrong magic or version change nothing; a record cut short or
// a name without its zero byte ends the reading, and the whole records before it are kept.
bool LoadTextStyleFile(const std::filesystem::path& path, CTextStyleLib* list);
// The same over the file's bytes.
bool ReadTextStyleBytes(std::span<const uint8_t> bytes, CTextStyleLib* list);
// Writes the whole list to the file; true on success. Nothing is shown.
bool SaveTextStyleFile(const std::filesystem::path& path, const CTextStyleLib& list);

// The file's styles as a list for one save or import: made with the file's styles only
// (none when it is missing), written back to the file when it goes.
class CTextStyleLibFile : public CTextStyleLib {
 public:
  explicit CTextStyleLibFile(std::filesystem::path path = TextStyleFilePath());
  ~CTextStyleLibFile();
  CTextStyleLibFile(const CTextStyleLibFile&) = delete;
  CTextStyleLibFile& operator=(const CTextStyleLibFile&) = delete;

 private:
  std::filesystem::path m_path;
};

}  // namespace vuvoze
