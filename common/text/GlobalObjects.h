#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// A list of names kept in step with a list of 32-bit values.
struct NameValueList {
  int32_t Tag = 0;  // a value of the owner's choosing
  std::vector<std::string> Names;
  std::vector<uint32_t> Values;

  void Add(std::string name, uint32_t value);
  void Clear();
  size_t Size() const { return Names.size(); }
};

// Decoded samples of the oscilloscope: six growable sample sequences and
// two name/value lists, filled by the capture and stream decoders and the
// wave-file reader.
struct ScopeSampleTables {
  std::array<std::vector<double>, 6> Samples;
  std::array<NameValueList, 2> Lists;

  void Clear();
  bool Empty() const;
};

// The program's module-level objects. They are built in member order when
// the program loads (empty, before start-up chooses a language, so nothing
// here may use a language text while it is built) and torn down at exit in
// the reverse order of their building:
//   1. the oscilloscope's sample tables,
//   2. the repeated-sampling dialog's sample tables,
//   3. the text tables of three oscilloscope commands, each built on its
//      command's first use (that is, after start-up) and freed before 2.
class CGlobalObjects {
 public:
  static constexpr int kCommandTextTables = 3;
  using CommandTexts = std::array<std::string, 4>;

  // `observer` hears "built <object>" and "freed <object>" as it happens.
  explicit CGlobalObjects(std::function<void(std::string_view)> observer = {});
  ~CGlobalObjects();
  CGlobalObjects(const CGlobalObjects&) = delete;
  CGlobalObjects& operator=(const CGlobalObjects&) = delete;

  ScopeSampleTables& ScopeTables() { return *m_scope; }
  ScopeSampleTables& RepeatedSamplingTables() { return *m_repeated; }

  // The text table of command `index` (0..2), built by `build` on first
  // use; later calls return the same table. Any thread may call it.
  const CommandTexts& CommandTextTable(int index, const std::function<CommandTexts()>& build);

 private:
  void Notify(std::string_view event) const;

  std::function<void(std::string_view)> m_observer;
  std::unique_ptr<ScopeSampleTables> m_scope;
  std::unique_ptr<ScopeSampleTables> m_repeated;
  std::mutex m_textLock;
  std::array<std::unique_ptr<CommandTexts>, kCommandTextTables> m_texts;
  std::vector<int> m_textOrder;  // indexes in the order they were built
};

// The process's instance, built when the program loads.
CGlobalObjects& GlobalObjects();
