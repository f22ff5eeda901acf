#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TempDir.h"

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// A product catalogue with one device of one series, one MCU and one FPGA.
inline const char* kOneDeviceCatalogue = R"(<Version Value="1">
  <MCUs><MCU Id="1" Name="MCU-A"/></MCUs>
  <FPGAs><FPGA Id="1" Name="FPGA-A"/></FPGAs>
  <Company Name="Co" Id="1">
    <Productline Id="1" Name="Servo">
      <ProductSeries Id="1" Name="S-One"><Device Id="1" Name="M-One" MCUId="1" FPGAId="1"/></ProductSeries>
    </Productline>
  </Company>
</Version>)";
