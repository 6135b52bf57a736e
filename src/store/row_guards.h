#pragma once
// Stack guards that put cursor rows back where they were.
//
// All contexts of one score share the header's four rows, so an operation that moves a row
// for its own purposes moves it for every other user: these guards save a row's position
// when they are made and restore it when they go.
//
//   CRowPosition      a row's part, page, system and staff indices
//   CAllRowPositions  rows 0-3 (row 0 with fall-back)
//   CRecordPosition   a row's full StorePosition, restored only when armed

#include "store/score_blocks.h"

namespace vuvoze {

class CStoreContext;

class CRowPosition {
 public:
  // Cleared: restores nothing.
  CRowPosition() = default;
  // Saves the row's indices (-1 where it is not that deep); nothing for a null context or a
  // negative row.
  CRowPosition(CStoreContext* context, int row, bool fallBack);
  // The row leaves to header depth and enters each saved level in turn. When a level no
  // longer exists: with fall-back it enters index 0 of that level and goes on; without it the
  // restore stops there.
  ~CRowPosition();
  CRowPosition(const CRowPosition&) = delete;
  CRowPosition& operator=(const CRowPosition&) = delete;

  void Save(CStoreContext* context, int row, bool fallBack);
  void Restore();

  bool m_bFallBack = false;
  CStoreContext* m_pContext = nullptr;
  int m_nRow = -1;
  int m_nPart = -1;
  int m_nPage = -1;
  int m_nSystem = -1;
  int m_nStaff = -1;
};

class CAllRowPositions {
 public:
  // Saves rows 0-3; row 0 restores with fall-back, rows 1-3 without.
  explicit CAllRowPositions(CStoreContext* context);
  CRowPosition m_aRow[kCursorRows];
};

class CRecordPosition {
 public:
  CRecordPosition() = default;
  // Saves the row's StorePosition; the destructor restores it only when `restore` is set.
  CRecordPosition(CStoreContext* context, int row, bool restore);
  ~CRecordPosition();
  CRecordPosition(const CRecordPosition&) = delete;
  CRecordPosition& operator=(const CRecordPosition&) = delete;

  // Saves the row's position with the restore flag cleared (the caller arms it).
  void Save(CStoreContext* context, int row);
  // Puts the row back now (RestorePosition); false without a saved position.
  bool Restore();

  StorePosition m_Position{};
  CStoreContext* m_pContext = nullptr;
  int m_nRow = -1;
  bool m_bRestore = false;
};

}  // namespace vuvoze
