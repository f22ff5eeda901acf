#include "GearRatio.h"

#include <cmath>
#include <cstdio>

namespace gearratio {

Calculator CalculatorOf(Transmission t) {
  switch (t) {
    case Transmission::BallScrew: return Calculator::Lead;
    case Transmission::Disc: return Calculator::Angle;
    default: return Calculator::Circumference;
  }
}

Mechanics InitialMechanics(Transmission t) {
  Mechanics m;
  if (t == Transmission::Disc) m.increment = 0.01;
  return m;
}

Count Calculate(Calculator c, const Mechanics& m) {
  Count out;
  double v = 0;
  if (!m.byIncrement) {
    v = static_cast<double>(m.perRevolution);
  } else {
    const double r = static_cast<double>(m.n) / static_cast<double>(m.m);
    const double d = m.increment;
    if (!(r > 0) || !(d > 0)) return out;  // nothing to compute
    switch (c) {
      case Calculator::Lead: v = (m.pitch / d) / r; break;
      case Calculator::Angle: v = (360.0 / d) / r; break;
      case Calculator::Circumference: v = (m.pitch * 3.14 / d) / r; break;
    }
  }
  v = std::trunc(v);
  if (!(v >= 1) || v > 4294967295.0) {
    out.error = "指令单位数超出范围[1, 4294967295]";
    return out;
  }
  out.ok = true;
  out.value = static_cast<int64_t>(v);
  return out;
}

bool Ratio(uint32_t numerator, uint32_t denominator, double& ratio) {
  if (denominator == 0) return false;
  ratio = static_cast<double>(numerator) / static_cast<double>(denominator);
  return true;
}

std::string CheckGearPair(uint64_t numerator, uint64_t denominator) {
  if (numerator < 1 || numerator > 0xFFFFFFFFull) return "参数[P1303]超出设定范围[1, 4294967295]";
  if (denominator < 1 || denominator > 0xFFFFFFFFull) return "参数[P1305]超出设定范围[1, 4294967295]";
  return std::string();
}

uint32_t Low32(double value) {
  if (!std::isfinite(value)) return 0;
  const double t = std::trunc(value);
  if (t >= 9.2e18 || t <= -9.2e18) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(t));
}

std::string RatioText(double ratio) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", ratio);
  return buf;
}

}  // namespace gearratio
