// Fuzz target for the .frf reader: any file content must be read without a
// write outside the arrays, and an accepted count always fits them.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FrfFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memfd_create("frf", 0);
  if (fd < 0) return 0;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  constexpr int kCapacity = 64;
  std::vector<double> f(kCapacity), p(kCapacity), g(kCapacity);
  frf::FrfFileHeader header;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (frf::ReadFrfFile(path, header, f.data(), p.data(), g.data(), kCapacity) == frf::FrfReadResult::Ok &&
      (header.count < 0 || header.count > kCapacity))
    __builtin_trap();
  close(fd);
  return 0;
}
