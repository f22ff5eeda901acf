#include "LabelCheck.h"

#include <gtest/gtest.h>

#include "LoaderTestSupport.h"

namespace {

const char* kConfig = R"(<Version Value="1">
  <MCUs><MCU Id="1" Name="MCU-A"/><MCU Id="2" Name="MCU-B"/></MCUs>
  <FPGAs><FPGA Id="1" Name="FPGA-A"/><FPGA Id="2" Name="FPGA-B"/></FPGAs>
  <Company Name="Co" Id="1">
    <Productline Id="1" Name="Servo">
      <ProductSeries Id="1" Name="S-One">
        <Device Id="1" Name="M-One" MCUId="1" FPGAId="1"/>
        <Device Id="2" Name="M-Two" MCUId="1" FPGAId="1"/>
      </ProductSeries>
      <ProductSeries Id="2" Name="S-Two"/>
    </Productline>
    <Productline Id="2" Name="Spindle">
      <ProductSeries Id="7" Name="S-Seven"><Device Id="9" Name="M-Nine"/></ProductSeries>
    </Productline>
  </Company>
</Version>)";

class LabelCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(dir.File("config.dat"), kConfig);
        LoadCatalogueConfig(dir.File("config.dat"), &cat.company, &cat.fpgas, &cat.mcus);
    }
    static std::vector<uint8_t> Label(std::array<uint16_t, 6> w)
    {
        std::vector<uint8_t> bytes(32, 0);
        for (size_t k = 0; k < 6; ++k) {
            bytes[2 * k] = static_cast<uint8_t>(w[k] & 0xFF);
            bytes[2 * k + 1] = static_cast<uint8_t>(w[k] >> 8);
        }
        return bytes;
    }
    TempDir dir;
    CCatalogue cat;
};

CBootData Record(uint16_t type, std::array<uint16_t, 6> ids)
{
    CBootData r;
    r.companyId = ids[0];
    r.productLineId = ids[1];
    r.seriesId = ids[2];
    r.modelId = ids[3];
    r.mcuId = ids[4];
    r.fpgaId = ids[5];
    r.dataType = type;
    return r;
}

} // namespace

TEST_F(LabelCheck, ResultsAndMessages)
{
    constexpr uint16_t X = 0xFFFF;
    struct Case {
        const char* what;
        uint16_t type;
        std::array<uint16_t, 6> record, label;
        bool ok;
        const char* message;
    } cases[] = {
        {"all equal", 0, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, true, ""},
        {"company not stated", 0, {1, 1, 1, 1, 1, 1}, {X, 1, 1, 1, 1, 1}, true, ""},
        {"model word 0 is skipped", 0, {1, 1, 1, 2, 1, 1}, {1, 1, 1, 0, 1, 1}, true, ""},
        {"aux MCU ignores the MCU", 1, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 2, 2}, true, ""},
        {"main MCU ignores the FPGA", 0, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 2}, true, ""},
        {"company", 0, {3, 1, 1, 1, 1, 1}, {5, 1, 1, 1, 1, 1}, false,
         "公司代码校验失败, 烧录文件中公司代码为3, 在线设备公司代码为5"},
        {"line, both named", 0, {1, 2, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, false,
         "产品线校验失败, 烧录文件中产品线为Spindle, 在线设备产品线为Servo"},
        {"line, neither in the catalogue", 0, {1, 8, 1, 1, 1, 1}, {1, 9, 1, 1, 1, 1}, false,
         "产品线校验失败, 烧录文件中产品线为8, 在线设备产品线为未知"},
        {"label line missing from the catalogue", 0, {1, 9, 1, 1, 1, 1}, {1, 9, 1, 1, 1, 1}, false,
         "电子标签校验失败, 配置文件config.dat中没有在线设备的产品线9"},
        {"label line not stated and missing", 0, {1, 1, 1, 1, 1, 1}, {1, X, 1, 1, 1, 1}, false,
         "电子标签校验失败, 配置文件config.dat中没有在线设备的产品线65535"},
        {"series", 0, {1, 1, 2, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, false,
         "产品系列校验失败, 烧录文件中产品系列为S-Two, 在线设备产品系列为S-One"},
        {"series found in another line", 0, {1, 1, 2, 1, 1, 1}, {1, 1, 7, 1, 1, 1}, false,
         "产品系列校验失败, 烧录文件中产品系列为S-Two, 在线设备产品系列为S-Seven"},
        {"series unknown everywhere", 0, {1, 1, 5, 1, 1, 1}, {1, 1, 6, 1, 1, 1}, false,
         "产品系列校验失败, 烧录文件中产品系列为5, 在线设备产品系列为未知"},
        {"label series missing from its line", 0, {1, 1, 6, 1, 1, 1}, {1, 1, 6, 1, 1, 1}, false,
         "电子标签校验失败, 配置文件config.dat中没有在线设备的产品系列6(产品线1)"},
        {"model", 0, {1, 1, 1, 2, 1, 1}, {1, 1, 1, 1, 1, 1}, false,
         "产品型号校验失败, 烧录文件中产品型号为M-Two, 在线设备产品型号为M-One"},
        {"model found in another series", 0, {1, 1, 1, 2, 1, 1}, {1, 1, 1, 9, 1, 1}, false,
         "产品型号校验失败, 烧录文件中产品型号为M-Two, 在线设备产品型号为M-Nine"},
        {"MCU", 0, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 2, 1}, false,
         "MCU类型校验失败, 烧录文件中MCU型号为MCU-A, 在线设备MCU型号为MCU-B"},
        {"MCU not in the table", 0, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 4, 1}, false,
         "MCU类型校验失败, 烧录文件中MCU型号为MCU-A, 在线设备MCU型号为4"},
        {"FPGA", 2, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 2}, false,
         "FPGA型号校验失败, 烧录文件中FPGA型号为FPGA-A, 在线设备FPGA型号为FPGA-B"},
    };
    for (const auto& c : cases) {
        const CBootData record = Record(c.type, c.record);
        const auto label = Label(c.label);
        const int count = 32;
        std::string message = "stale";
        EXPECT_EQ(ValidateDeviceLabel(&cat, label.data(), &count, &record, message), c.ok) << c.what;
        EXPECT_EQ(message, c.message) << c.what;
    }
}

TEST_F(LabelCheck, MissingInputsAndShortLabels)
{
    const CBootData record = Record(0, {1, 1, 1, 1, 1, 1});
    const auto label = Label({1, 1, 1, 1, 1, 1});
    std::string message;
    int zero = 0;
    EXPECT_FALSE(ValidateDeviceLabel(&cat, label.data(), &zero, &record, message));
    EXPECT_FALSE(ValidateDeviceLabel(nullptr, label.data(), nullptr, &record, message));
    // Four bytes: only word 0 is taken (word k needs more than 2k + 2 bytes);
    // the line word reads 0, which differs from the record's line 1.
    int four = 4;
    EXPECT_FALSE(ValidateDeviceLabel(&cat, label.data(), &four, &record, message));
    EXPECT_EQ(message, "产品线校验失败, 烧录文件中产品线为Servo, 在线设备产品线为未知");
    EXPECT_EQ(MissingEntryOf(message), "");
    EXPECT_EQ(MissingEntryOf(MissingEntryMessage("产品线9")), "产品线9");
}

TEST_F(LabelCheck, OnlineDeviceText)
{
    const int full = 32, shortCount = 31;
    auto label = Label({1, 2, 1, 2, 1, 1});  // the line word plays no part
    EXPECT_EQ(OnlineDeviceText(&cat, label.data(), &full), "在线设备:\r\n产品系列:S-One\r\n产品型号:M-Two\r\n");
    EXPECT_EQ(OnlineDeviceText(&cat, label.data(), &shortCount), "");
    label = Label({1, 2, 7, 9, 1, 1});  // only the first line is searched
    EXPECT_EQ(OnlineDeviceText(&cat, label.data(), &full), "");
}
