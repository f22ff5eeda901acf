// An analog channel of the plot: up to 60,000 samples with its name,
// colour, visibility, value range and zoom range.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kChannelCapacity = 60000;

// Moves a range up by less than one of its ten divisions so that 0 lies on
// a grid line (nothing changes when minimum > 0, minimum >= maximum, or 0 is
// already on a line).
void AlignRangeToZero(double range[2]);

class CChannel {
 public:
  CChannel();
  virtual ~CChannel() = default;
  CChannel(const CChannel&) = default;
  CChannel& operator=(const CChannel&) = default;

  // Appends behind the valid samples. A sample that finds the channel full
  // is not stored: the samples before it stay and std::out_of_range is thrown.
  int AppendSamples(const std::vector<double>& source);
  int AppendSamples(const std::vector<double>& source, int n);
  void AutoRange();
  void SetRange(double minimum, double maximum);
  double GetMaxValue(int first, int last) const;
  double GetMinValue(int first, int last) const;
  double GetRms(int first, int end) const;
  // Labels of 10000 and above without decimals where `plainLarge` is set.
  std::vector<std::string> GetScaleList(bool plainLarge = false) const;
  std::string GetName() const { return m_name; }
  // Back to 60,000 zero samples with count 0 (name, colour and ranges stay).
  void Reset();

 private:
  double Extreme(int first, int last, bool largest) const;

 public:

  std::vector<double> m_samples;
  std::string m_name;
  uint32_t m_colour = 0;
  int m_visible = 1;
  double m_range[2] = {0, 0};
  double m_zoomRange[2] = {0, 0};
  int m_count = 0;
  int m_precisionClass = 0;
};
