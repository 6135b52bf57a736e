#pragma once
// The questions the recognition of a score asks the user: which pages (and in which parts),
// the recognition options, and a correction of a page resolution that looks wrong. The
// program's dialogs answer them; until those are installed every question is cancelled.

#include <cstdint>
#include <string>

#include "platform/core/service_slot.h"

namespace vuvoze {

class CRecogPageList;

class IRecognitionDialogs {
 public:
  virtual ~IRecognitionDialogs() = default;
  // The Begin Recognition dialog over an empty list; true for OK with the list filled (every
  // group directly followed by its pages). Inert: false.
  virtual bool RunBeginRecognition(CRecogPageList& list);
  // The Recognition Options dialog alone; true for Begin Recognition. Inert: false.
  virtual bool RunRecognitionOptions();
  // The Image Resolution Correction dialog for page `page` of `file`; true for OK with the
  // corrected resolutions (dots per inch). Inert: false (the values are kept).
  virtual bool CorrectResolution(const std::string& file, int page, uint32_t* xDpi, uint32_t* yDpi);
  // Whether the key and time signatures of a recognised score are made the same over its
  // systems: *answer in, bit 0 Yes preset; out after OK, bit 0 Yes and bit 1 ask again. True
  // for OK. Inert: false (the answer is kept).
  virtual bool RunUnifyAfterRecognition(int16_t* answer);
};

extern ServiceSlot<IRecognitionDialogs> g_RecognitionDialogs;

}  // namespace vuvoze
