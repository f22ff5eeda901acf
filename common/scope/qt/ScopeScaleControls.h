// The per-channel scale controls that every panel of the oscilloscope view
// shares: the value-per-division list, the range shift and the auto scale.
#pragma once

#include <array>

class CVScope;
class QComboBox;

namespace scopescale {

// Channel k (0-3) takes the list's value per division around its centre;
// a range reaching 0 or above is aligned to zero.
void ApplyDivision(CVScope* plot, int k, double perDivision);
// Moves channel k's range (the zoom range in zoom view) by one division,
// up for direction 1, down for -1; a shown comparison channel moves along.
void ShiftRange(CVScope* plot, int k, int direction);
// Refills a channel's list from its scale list, selecting its current division.
void FillList(CVScope* plot, int k, QComboBox* list, bool plainLarge = false);
// Auto range of channel k when it holds samples, its list showing the new
// division (its first entry beginning with the division's text).
void AutoScaleOne(CVScope* plot, int k, QComboBox* list);
// The same for every channel.
void AutoScale(CVScope* plot, const std::array<QComboBox*, 4>& lists);

}  // namespace scopescale
