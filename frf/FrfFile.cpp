#include "FrfFile.h"

#include <clocale>
#include <locale.h>
#include <memory>

namespace frf {

namespace {

// Numbers in the file are always in the C locale's form, whatever the desk's.
class CNumericLocale {
 public:
  CNumericLocale() : m_old(uselocale(Locale())) {}
  ~CNumericLocale() { uselocale(m_old); }

 private:
  static locale_t Locale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
  }
  locale_t m_old;
};

}  // namespace

void WriteDataToFile(std::FILE* file, const FrfFileHeader& header, const double* frequency, const double* phase,
                     const double* gain) {
  CNumericLocale numbers;
  // CR LF: the line end of the files exchanged with the maker's own tool.
  std::fprintf(file, "%d\r\n", header.sampleFrequency);
  std::fprintf(file, "%d\r\n", header.amplitude);
  std::fprintf(file, "%d\r\n", header.testType);
  std::fprintf(file, "%d\r\n", header.count);
  for (int i = 0; i < header.count; ++i) std::fprintf(file, "%lf\t%lf\t%lf\r\n", frequency[i], phase[i], gain[i]);
}

bool WriteFrfFile(const std::string& path, const FrfFileHeader& header, const double* frequency, const double* phase,
                  const double* gain) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "w"), std::fclose);
  if (!file) return false;
  WriteDataToFile(file.get(), header, frequency, phase, gain);
  return std::ferror(file.get()) == 0;
}

FrfReadResult ReadFrfFile(const std::string& path, FrfFileHeader& header, double* frequency, double* phase,
                          double* gain, int capacity) {
  if (path.empty()) return FrfReadResult::CannotOpen;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "r"), std::fclose);
  if (!file) return FrfReadResult::CannotOpen;
  CNumericLocale numbers;
  FrfFileHeader h = header;
  std::fscanf(file.get(), "%d\n", &h.sampleFrequency);
  std::fscanf(file.get(), "%d\n", &h.amplitude);
  std::fscanf(file.get(), "%d\n", &h.testType);
  std::fscanf(file.get(), "%d\n", &h.count);
  if (h.count < 0 || h.count > capacity) return FrfReadResult::BadCount;
  header = h;
  for (int i = 0; i < h.count; ++i) std::fscanf(file.get(), "%lf\t%lf\t%lf", &frequency[i], &phase[i], &gain[i]);
  return FrfReadResult::Ok;
}

}  // namespace frf
