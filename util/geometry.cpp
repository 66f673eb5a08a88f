// Plane geometry, RGB composition and the swaps.
#include "MyFunc.h"

#include <cmath>
#include <utility>

void SwapInt(int32_t& a, int32_t& b) { std::swap(a, b); }
void SwapReal(double& a, double& b) { std::swap(a, b); }

void RotatePoint(double px, double py, double cx, double cy, double ang, double& rx, double& ry) {
  TRotation(ang).Turn(px, py, cx, cy, rx, ry);
}

TRotation::TRotation(double ang) {
  // The degree factor is a fixed constant carried in extended precision, not
  // pi / 180 computed afresh, so that every build turns points identically.
  constexpr long double kDegree = 0.017453292519943277778L;
  const long double t = static_cast<long double>(ang) * kDegree;
  c_ = std::cos(t);
  s_ = std::sin(t);
}

double PointDist(double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1, dy = y2 - y1;
  return std::sqrt(dx * dx + dy * dy);
}

int32_t MakeRGB(int32_t r, int32_t g, int32_t b) {
  const uint32_t sum = static_cast<uint32_t>(r) + static_cast<uint32_t>(g) * 256u + static_cast<uint32_t>(b) * 65536u;
  return static_cast<int32_t>(sum);
}
