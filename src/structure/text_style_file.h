#pragma once
// The text-style library file "Notewv.tsl": styles kept between scores. The Text style
// dialog saves a style into it and imports styles from it.
//
// Format (little-endian): the magic "STSL", the 32-bit version 0x01000000, then one stored
// style record (kTextStyleRecordBytes) after another to the end of the file.
//
// The file lives in the user's configuration folder, beside the program's settings, where
// the user may write (the program's own folder is not writable on Linux). It is written
// atomically, so an interrupted save leaves the old file whole.

#include <filesystem>

#include "store/text_styles.h"

namespace vuvoze {

// $XDG_CONFIG_HOME/Orvanel/Notewv.tsl: beside the program's settings.
std::filesystem::path TextStyleFilePath();

// Appends the file's styles to the list. True when the file was read to its end on a record
// boundary. A missing file, a wrong magic or version change nothing; a record cut short or
// a name without its zero byte ends the reading, and the whole records before it are kept.
bool LoadTextStyleFile(const std::filesystem::path& path, CTextStyleLib* list);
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
