#include "MotorWizardValues.h"

#include <cmath>

#include "CNumberText.h"

namespace motorwizard {

double FieldNumber(const std::string& text) {
  double v = 0;
  return numtext::ParseDecimal(text, &v) ? v : 0.0;
}

int EncodeP0100(bool linear, const FeedbackChoice& c) {
  if (c.type != 0 && c.type != 1) return 0;
  const int base = linear ? 31000 : 21000;
  if (c.type == 0) return base + 100 + 10 * (c.signal >= 0 ? c.signal + 1 : 0);
  return base + 200 + 20 + c.resolution;
}

FeedbackChoice DecodeP0100(int v) {
  FeedbackChoice c;
  const int hundreds = (v / 100) % 10, tens = (v / 10) % 10, units = v % 10;
  if (hundreds == 1) {
    c.type = 0;
    c.signal = tens == 1 ? 0 : tens == 2 ? 1 : -1;
  } else {
    c.type = 1;
    c.signal = 0;
    c.resolution = ResolutionIndex(units) >= 0 ? units : 0;
  }
  return c;
}

int ResolutionIndex(int data) { return data == 4 ? 0 : data == 7 ? 1 : data == 9 ? 2 : -1; }
int ResolutionData(int index) { return index == 0 ? 4 : index == 1 ? 7 : index == 2 ? 9 : 0; }

uint32_t ComposeP0121(uint32_t driveWord, int kindData, bool hall) {
  return (driveWord & ~0x0Fu & 0xFFFFu) | (static_cast<uint32_t>(kindData) & 7u) | (hall ? 8u : 0u);
}

int EncoderKindIndex(int data) { return data == 0 ? 0 : data == 2 ? 1 : data == 3 ? 2 : data == 4 ? 3 : -1; }
int EncoderKindData(int index) { return index == 0 ? 0 : index == 1 ? 2 : index == 2 ? 3 : index == 3 ? 4 : -1; }

double BackEmfFactor() { return std::sqrt(3.0) * 6283.185307179586 / 60.0; }
std::string LineToPhaseText(double line) { return numtext::Format("%0.2f", line / BackEmfFactor()); }
std::string PhaseToLineText(double phase) { return numtext::Format("%0.2f", phase * BackEmfFactor()); }

}  // namespace motorwizard
