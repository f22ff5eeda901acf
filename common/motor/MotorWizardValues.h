// The value rules of the motor setup wizard's pages: the feedback-type code
// P0100, the feedback word P0121, the back-EMF conversion and the texts of
// the number fields.
#pragma once

#include <cstdint>
#include <string>

namespace motorwizard {

// A field's text read by the strict reader: the number it wholly is; 0 when
// it is no number (the page refuses such a text with its message first).
double FieldNumber(const std::string& text);

// Position feedback of the Tarnwick feedback pages, as the three lists hold it.
struct FeedbackChoice {
  int type = -1;        // -1 none, 0 incremental, 1 absolute
  int signal = -1;      // index in the signal list (-1 none)
  int resolution = 0;   // item data of the resolution entry: 4, 7, 9 (0 none)
};
// 31000 (linear) or 21000 (rotary) + 100 x type digit + 10 x signal digit +
// resolution digit; 0 without a known type.
int EncodeP0100(bool linear, const FeedbackChoice& c);
// Type, signal and resolution the lists show for a P0100 value (only the
// hundreds, tens and units digits count).
FeedbackChoice DecodeP0100(int value);
// Index of the resolution entry with that item data (-1 when none).
int ResolutionIndex(int itemData);
int ResolutionData(int index);

// The Quillfen feedback word: bits 0-2 the encoder kind's data, bit 3 the
// Hall flag; the bits from 4 up (the phase order and above) come from the
// drive's own word, so setting up a motor never undoes a phase swap.
uint32_t ComposeP0121(uint32_t driveWord, int kindData, bool hall);
// Combo index of an encoder kind's data (0, 2, 3, 4 -> 0..3; -1 otherwise).
int EncoderKindIndex(int data);
int EncoderKindData(int index);

// Line back-EMF constant (per 1000 rpm) per phase constant (per rad/s).
double BackEmfFactor();
std::string LineToPhaseText(double line);
std::string PhaseToLineText(double phase);

}  // namespace motorwizard
