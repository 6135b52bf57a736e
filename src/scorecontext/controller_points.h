#pragma once
// The point list of a graphical controller curve: points sorted by their horizontal position,
// each with an integer value, read as a step function (a value holds from its point to the
// next one). The horizontal unit is the owner's (staff coordinates or ticks).

#include <cstdint>
#include <vector>

namespace vuvoze {

// Origin bits of a point's flags: 0 a point the user may edit; 1 or 2 derived from score
// symbols or a fixed default. Bit 2 marks a point being drawn; bits 3-6 the part-staff number.
constexpr uint8_t kPointOriginMask = 0x03;
constexpr uint8_t kPointMarked = 0x04;

struct GrCtPoint {
  double x = 0;
  int32_t value = 0;
  uint8_t flags = 0;
  int32_t xPixel = 0;
  int32_t yPixel = 0;
};

class CGrCtPointList {
 public:
  static constexpr double kDefaultTolerance = 1.0 / 256;

  int GetSize() const { return int(m_Points.size()); }
  // New points have x, value and flags zero; 0 empties the list.
  void SetSize(int n);
  void SetRanges(double minX, double maxX, int32_t minValue, int32_t maxValue);
  double GetX(int i) const;
  bool IsFixed(int i) const;
  GrCtPoint GetPoint(int i) const;
  GrCtPoint* GetPointPtr(int i);
  // index -1: the value of the last point whose x <= x (default before the first point or on
  // an empty list); index >= 0: that point's value.
  int32_t GetValueAt(double x, int32_t defaultValue, int index = -1) const;
  // Replaces the point within the tolerance of x (modified flag unchanged) or inserts one
  // (modified flag set); its index.
  int AddPoint(double x, int32_t value, uint8_t flags);
  // Removes the points with x1 <= x <= x2; how many.
  int RemoveRange(double x1, double x2);
  // Gives the points in [x1, x2] values along the line from startValue to endValue. 0.
  int SetValuesInRange(double x1, double x2, int32_t startValue, int32_t endValue);
  // The source's value range, modified flag, tolerance and points, mapped onto this list's x
  // range when the two differ.
  void CopyPoints(const CGrCtPointList& source);
  // CopyPoints with the source's x range too.
  void Copy(const CGrCtPointList& source);

  std::vector<GrCtPoint> m_Points;
  double m_dMinX = 0;
  double m_dMaxX = 0;
  int32_t m_nMinValue = 0;
  int32_t m_nMaxValue = 0;
  bool m_bModified = false;
  int32_t m_nDefault = 0;
  double m_dTolerance = kDefaultTolerance;
};

}  // namespace vuvoze
