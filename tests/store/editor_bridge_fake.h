/*
 * Turns each layout, fitting or tie request into one line of text, appended to a shared list in
 * call order, and leaves the score untouched. Requests that return an int hand back the column,
 * offset or begin they were given, so the caller carries on as if nothing had moved. A test then
 * reads the list whole or filters it by prefix.
 */
#pragma once
// A stand-in for the score editor's services to the store: it records what the store asks
// through a context that carries it and answers as a test tells it.

#include <algorithm>
#include <string>
#include <vector>

#include "store/score_editor_bridge.h"

namespace vuvoze::test {

class RecordingEditorBridge : public IScoreEditorBridge {
 public:
  // Handed to a score's context (CStoreContext::SetEditor), it answers for the editor there.
  int LayoutChord(CStoreContext&, int column, int mode, int row, int) override {
    // The last argument is left out of the text, so a test can't check it here.
    calls.push_back("LayoutChord " + std::to_string(column) + " mode=" + std::to_string(mode) +
                    " row=" + std::to_string(row));
    return column;
  }
  int LayoutTempoMark(CStoreContext&, int row, int offset, int x, int flag) override {
    calls.push_back("LayoutTempoMark row=" + std::to_string(row) + " " + std::to_string(offset) +
                    " x=" + std::to_string(x) + " flag=" + std::to_string(flag));
    return offset;
  }
  int FitTaggedSymbol(CStoreContext&, uint32_t tag, int offset) override {
    // The tag has no terminating zero, so the length 4 bounds the read; its characters appear in
    // memory order.
    calls.push_back("FitTaggedSymbol " + std::string(reinterpret_cast<const char*>(&tag), 4) + " " +
                    std::to_string(offset));
    return offset;
  }
  // Answers from the field a test sets and leaves no entry in the list.
  bool CanSoundInsertedNote(CStoreContext&) override { return sound; }
  void LayoutLyrics(CStoreContext&, int row) override { calls.push_back("LayoutLyrics row=" + std::to_string(row)); }
  int LayoutClef(CStoreContext&, int offset, int x, int row) override { return Log("LayoutClef", offset, x, row); }
  int LayoutKeySignature(CStoreContext&, int offset, int x, int row) override {
    return Log("LayoutKeySignature", offset, x, row);
  }
  int LayoutTimeSignature(CStoreContext&, int offset, int x, int row) override {
    return Log("LayoutTimeSignature", offset, x, row);
  }
  void LayoutBeamGroup(CStoreContext&, int stem, int mode, int row) override {
    calls.push_back("LayoutBeamGroup " + std::to_string(stem) + " mode=" + std::to_string(mode) +
                    " row=" + std::to_string(row));
  }
  int ShapeTie(CStoreContext&, int begin, int end, Point, Point, bool below) override {
    // The two points are not recorded; below prints as 0 or 1.
    calls.push_back("ShapeTie " + std::to_string(begin) + " " + std::to_string(end) +
                    " below=" + std::to_string(below));
    return begin;
  }

  // The calls whose text starts with `prefix`.
  std::vector<std::string> Calls(const std::string& prefix) const {
    std::vector<std::string> out;
    // A match must start at position 0, so "LayoutChord 1" also finds "LayoutChord 12 mode=0"; end
    // a number with a space to pin it.
    for (const std::string& c : calls)
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }

  // Nothing here empties the list, so entries pile up until a test clears it.
  std::vector<std::string> calls;
  bool sound = false;

 private:
  int Log(const char* what, int offset, int x, int row) {
    calls.push_back(std::string(what) + " " + std::to_string(offset) + " x=" + std::to_string(x) +
                    " row=" + std::to_string(row));
    return offset;
  }
};

}  // namespace vuvoze::test
