#pragma once
// The recognition of one page, step by step: every step declared once, in the order it runs,
// in the table of recognition_steps.cpp (RecognitionSteps).
//
// The steps of the page phase turn the page's picture into its geometry and candidate lists.
// They work on the page object alone (CPageRecognizer: its picture, units, tables, lists,
// progress and messages): they read no score and no process-wide value, so the pages of a
// book run them on threads of their own. The steps of the score phase write a page into the
// score; they run on one thread, one page at a time, in page order. Every page step comes
// before the first score step.
//
// A step returns false to end its phase: the page is not recognised (the job's failure says
// why, or the job asks for the page to be turned). Cancel (the page's progress) ends a phase
// between two steps.
//
// Adding a step is one line of the table; a test runs a page with a step swapped by giving the
// page a table of its own (CPageRecognizer::SetSteps).

#include <span>

namespace vuvoze {

class CPageRecognizer;

enum class StepPhase {
  kPage,   // on the page object alone, on any thread
  kScore,  // into the score, in page order
};

struct RecognitionStep {
  const char* name;
  StepPhase phase;
  const char* purpose;  // one line
  bool (*run)(CPageRecognizer& page);
};

// The program's steps, in order.
std::span<const RecognitionStep> RecognitionSteps();

// Runs the steps of one phase of the page's table in order, each on the page (whose job is
// set). False when a step ended the phase, or, in the page phase, when the page's progress was
// cancelled before a step (the job's failure then says kPageFailureOther). The score phase
// runs whole: a page is written entirely or fails.
bool RunRecognitionSteps(CPageRecognizer& page, StepPhase phase);

}  // namespace vuvoze
