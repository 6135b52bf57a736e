#pragma once
// The exceptions of symbol recognition.
//
// Two roots that never meet: CLocExc, whose types a stage catches around the work on one
// item (a stem, a beam, a note try, a staff) to abandon that item and go on, and
// CLocExc_BadNum, the index errors, which no stage catches: they leave the recognition of
// the page, and RecognizePage (page_setup.h) is where they end. CLocLostLocalizerAllocateError
// stands apart from both.
//
// Objects are thrown by value and caught by reference (`catch (const CLocExc&)`); a handler
// for CLocExc never sees the BadNum family. Describe() is a diagnostic: it names the type and
// the numbers it carries, e.g. "CLocExc_BadRect(10,20,5,8)".

#include <string>

namespace vuvoze {

struct CLocExc {
  virtual ~CLocExc() = default;
  virtual std::string Describe() const = 0;
};

// Index errors: a table asked for an index outside its range.
struct CLocExc_BadNum {
  explicit CLocExc_BadNum(int index) : m_nIndex(index) {}
  virtual ~CLocExc_BadNum() = default;
  virtual std::string Describe() const;
  int m_nIndex;

 protected:
  std::string DescribeAs(const char* name) const;
};

#define VUVOZE_BADNUM_TYPE(Name)                                        \
  struct Name : CLocExc_BadNum {                                        \
    explicit Name(int index) : CLocExc_BadNum(index) {}                 \
    std::string Describe() const override { return DescribeAs(#Name); } \
  };
VUVOZE_BADNUM_TYPE(CLocExc_BadStaveParamsTrBufNum)  // a work buffer outside the table
VUVOZE_BADNUM_TYPE(CLocExc_BadNumStem)              // a stem index outside 0..255
VUVOZE_BADNUM_TYPE(CLocExc_BadNumStave)             // a staff index outside 0..63
VUVOZE_BADNUM_TYPE(CLocExc_BadNumNote)              // a note index outside 0..15
#undef VUVOZE_BADNUM_TYPE

#define VUVOZE_LOCEXC_TYPE(Name)                            \
  struct Name : CLocExc {                                   \
    std::string Describe() const override { return #Name; } \
  };
VUVOZE_LOCEXC_TYPE(CLocExc_BadStaveParamsTrBuf)  // a stave-parameter block without work buffers
VUVOZE_LOCEXC_TYPE(CLocExc_BadStaveParamsCut)    // a staff with fewer than two line samples
VUVOZE_LOCEXC_TYPE(CLocExc_BadStaveParams)       // note areas before the stave parameters
VUVOZE_LOCEXC_TYPE(CLocExc_NoMemory)             // a stave record cannot be allocated
VUVOZE_LOCEXC_TYPE(CLocExc_NoEmptyStem)          // a staff's stem table is full
VUVOZE_LOCEXC_TYPE(CLocExc_NoStemsInBeam)        // a beam without stems
VUVOZE_LOCEXC_TYPE(CLocExc_StaveNotOnPage)       // a beam names a staff past the page's stave records
VUVOZE_LOCEXC_TYPE(CLocExc_NotRecognizedBeam)    // a stem end without its beam line
VUVOZE_LOCEXC_TYPE(CLocExc_NoEmptyNoteTry)       // a stem's note tries are full
VUVOZE_LOCEXC_TYPE(CLocExc_NoEmptyNote)          // a stem's note table is full
VUVOZE_LOCEXC_TYPE(CLocExc_NoTakenNote)          // a note given back from an empty table
#undef VUVOZE_LOCEXC_TYPE

// The stem rectangle handed to note localisation is empty.
struct CLocExc_BadRect : CLocExc {
  CLocExc_BadRect(int left, int top, int right, int bottom)
      : m_nLeft(left), m_nTop(top), m_nRight(right), m_nBottom(bottom) {}
  std::string Describe() const override;
  int m_nLeft, m_nTop, m_nRight, m_nBottom;
};

// The segmenter could not allocate a work array.
struct CLocLostLocalizerAllocateError {};

}  // namespace vuvoze
