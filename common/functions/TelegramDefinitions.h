#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The fieldbus telegrams of Telegram.dat: for each telegram its control and
// status words in the send and receive direction, the drive parameter that
// holds each word and the meaning of its bits.

// One described bit of a word.
struct CBitElement {
  int32_t Value = 0;  // the bit number the file gives (its label only)
  std::string Desc;
};

// One word of a telegram, with its bit elements in file order.
struct CControlWord {
  std::string NumAddress;  // parameter code, upper case
  std::string Desc;
  std::vector<std::unique_ptr<CBitElement>> bits;
  // The last polled value; the monitor sets it on its window's thread.
  std::atomic<uint32_t> value{0};

  // The element at position (null outside the list).
  const CBitElement* Bit(size_t position) const { return position < bits.size() ? bits[position].get() : nullptr; }
};

struct CDatagram {
  std::string name;
  std::vector<std::unique_ptr<CControlWord>> send, receive;
};

// The telegram set, in order of each name's first appearance.
using TelegramSet = std::vector<std::unique_ptr<CDatagram>>;

// "<program folder>/Telegram.dat".
std::string GetTelegramPath(const std::string& programFolder);
// Fills the set from the file. A missing file, no Version element or a Num
// not above 0 leave it as it was. A file that is no XML document, or in which
// a number (Version's Num, then a BitElement's Value) is not wholly a decimal
// integer within 32 bits, loads nothing and gives false, with why (when given) naming the
// file, the line, the element, the attribute and its text; why is emptied
// otherwise. A missing attribute reads as empty text, the number 0.
bool LoadTelegrams(const std::string& path, TelegramSet* set, std::string* why = nullptr);
void FreeTelegrams(TelegramSet& set);

// What the monitor's lists show. Row 0 is the word (code, description, the
// value as "%XH"); row r >= 1 the r-th bit element ("bit%d" of its Value,
// its description, the state of bit r - 1, empty beyond bit 31).
std::string TelegramCellText(const CControlWord& word, int row, int column);
// A polled parameter value as the word's 32 bits: truncated toward zero,
// negative values in two's complement.
uint32_t TelegramWordValue(double value);
