// Writes the example firmware package for the simulated drive (boot-sim):
// a main-MCU image and an FPGA image for the DD2 series, ECAT model, with
// the chips of the shipped catalogue, as boot-sim's default label states.
#include <cstdio>
#include <random>
#include <string>

#include "FirmwarePackage.h"

namespace {

CBootData Image(uint16_t dataType, size_t size, unsigned seed)
{
    CBootData r;
    r.companyId = 1;
    r.productLineId = 1;
    r.seriesId = 2;
    r.modelId = 2;
    r.mcuId = 1;
    r.fpgaId = 1;
    r.dataType = dataType;
    std::mt19937 gen(seed);
    r.data.resize(size);
    for (auto& b : r.data)
        b = static_cast<uint8_t>(gen());
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-example-package OUTPUT.bin\n");
        return 2;
    }
    const std::string bytes = BuildPackageRecord(Image(kBootMainMcu, 20 * 1024, 1))
        + BuildPackageRecord(Image(kBootFpga, 6 * 1024, 2));
    FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok ? 0 : 1;
}
