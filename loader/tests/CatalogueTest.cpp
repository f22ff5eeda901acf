#include "Catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "LoaderTestSupport.h"

namespace {

const char* kConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<Version Value="3">
  <MCUs>
    <MCU Id="0x10" Name="STM32F4"/>
    <MCU Id="16" Name="duplicate of 0x10"/>
    <MCU Id="17" Name="GD32"/>
    <MCU Name="no id"/>
  </MCUs>
  <Other/>
  <FPGAs>
    <FPGA Id="0x1A" Name="EP4CE6"/>
  </FPGAs>
  <Company Name="Tarnwick Drives" Id="0x2">
    <Productline Id="1" Name="Servo">
      <ProductSeries Id="0x0A" Name="TW-A">
        <Device Id="100" Name="TW-A100" MCUId="16" FPGAId="26"><Boot Name="bootA"/><Boot Name="second"/></Device>
        <Device Id="100" Name="TW-A100 again" MCUId="16" FPGAId="26"/>
        <Device Id="100" Name="TW-A100 other MCU" MCUId="17" FPGAId="26"/>
        <Device Name="no attributes"/>
      </ProductSeries>
      <ProductSeries Id="10" Name="same id as TW-A"/>
    </Productline>
    <Productline Id="1" Name="same id as Servo"/>
  </Company>
</Version>
)";


} // namespace

TEST(Catalogue, LoadsTreeAndTablesKeepingFirstOfDuplicates)
{
    TempDir dir;
    WriteFile(dir.File("config.dat"), kConfig);
    CCatalogue cat;
    ASSERT_TRUE(LoadCatalogueConfig(dir.File("config.dat"), &cat.company, &cat.fpgas, &cat.mcus));

    ASSERT_EQ(cat.mcus.Count(), 3);  // 0x10 and 16 are one id; "no id" is id 0
    EXPECT_EQ(cat.mcus.Find(16)->name, "STM32F4");
    EXPECT_EQ(cat.mcus.Find(0)->name, "no id");
    EXPECT_EQ(cat.fpgas.Find(26)->name, "EP4CE6");
    EXPECT_EQ(cat.company.GetName(), "Tarnwick Drives");
    EXPECT_EQ(cat.company.GetId(), 2u);

    ASSERT_EQ(cat.company.Count(), 1);
    const CProductLine* line = cat.company.Find(1);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetName(), "Servo");
    ASSERT_EQ(line->Count(), 1);
    const CProductModel* series = line->Find(10);
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->GetName(), "TW-A");
    ASSERT_EQ(series->Count(), 3);  // equal ids and chips dropped; other MCU kept; no attributes = model 0
    const CModuleType* first = series->Find(100, 16, 26);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), "TW-A100");
    EXPECT_EQ(first->GetBootName(), "bootA");
    EXPECT_EQ(first->GetCompanyId(), 2u);
    EXPECT_EQ(first->GetProductLineId(), 1u);
    EXPECT_EQ(first->GetSeriesId(), 10u);
    EXPECT_EQ(first->GetSeries(), series);
    EXPECT_EQ(series->Find(100, 17, 26)->GetName(), "TW-A100 other MCU");
    const CModuleType* bare = series->FindByModelId(0);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetMcuId(), 0u);
    EXPECT_EQ(bare->GetBootName(), "");
}

TEST(Catalogue, SecondLoadKeepsOldNamesButTakesTheCompany)
{
    TempDir dir;
    WriteFile(dir.File("config.dat"), kConfig);
    CCatalogue cat;
    LoadCatalogueConfig(dir.File("config.dat"), &cat.company, &cat.fpgas, &cat.mcus);
    std::string changed = kConfig;
    changed.replace(changed.find("TW-A\""), 5, "TW-Z\"");
    changed.replace(changed.find("Tarnwick Drives"), 15, "Renamed Company");
    WriteFile(dir.File("config.dat"), changed);
    LoadCatalogueConfig(dir.File("config.dat"), &cat.company, &cat.fpgas, &cat.mcus);
    EXPECT_EQ(cat.company.Find(1)->Find(10)->GetName(), "TW-A");
    EXPECT_EQ(cat.company.Find(1)->Find(10)->Count(), 3);
    EXPECT_EQ(cat.company.GetName(), "Renamed Company");
}

TEST(Catalogue, FilesThatLoadNothing)
{
    TempDir dir;
    struct Case {
        const char* what;
        const char* text;  // nullptr: no file
        int mcus, fpgas, lines;
    } cases[] = {
        {"missing file", nullptr, 0, 0, 0},
        {"malformed", "<Version Value=\"1\"><MCUs><MCU Id=\"1\"", 0, 0, 0},
        {"negative version", "<Version Value=\"-1\"><MCUs><MCU Id=\"1\"/></MCUs></Version>", 0, 0, 0},
        {"no Version", "<Other><MCUs><MCU Id=\"1\"/></MCUs></Other>", 0, 0, 0},
        {"FPGAs before MCUs", "<Version Value=\"0\"><FPGAs><FPGA Id=\"1\"/></FPGAs><MCUs><MCU Id=\"2\"/></MCUs>"
                              "<Company><Productline Id=\"3\"/></Company></Version>", 1, 0, 1},
        {"Company before MCUs", "<Version Value=\"0\"><Company><Productline Id=\"3\"/></Company>"
                                "<MCUs><MCU Id=\"2\"/></MCUs></Version>", 1, 0, 0},
    };
    for (const auto& c : cases) {
        const std::string path = dir.File("config.dat");
        std::remove(path.c_str());
        if (c.text)
            WriteFile(path, c.text);
        CCatalogue cat;
        EXPECT_TRUE(LoadCatalogueConfig(path, &cat.company, &cat.fpgas, &cat.mcus)) << c.what;
        EXPECT_EQ(cat.mcus.Count(), c.mcus) << c.what;
        EXPECT_EQ(cat.fpgas.Count(), c.fpgas) << c.what;
        EXPECT_EQ(cat.company.Count(), c.lines) << c.what;
    }
    CCatalogue cat;
    EXPECT_FALSE(LoadCatalogueConfig(dir.File("config.dat"), nullptr, &cat.fpgas, &cat.mcus));
}

// A number in an attribute is read whole or not at all: a text that only
// starts with a number is no number.
TEST(Catalogue, NumbersInAttributes)
{
    struct Case {
        const char* text;
        bool read;
        uint32_t value;
    } cases[] = {
        {"0x1A", true, 26}, {"0X1a", true, 26}, {"26", true, 26}, {" 12", true, 12}, {"12 ", true, 12},
        {"", true, 0},  // a missing attribute reads as empty text: the number 0
        {"-1", true, 0xFFFFFFFFu}, {"4294967295", true, 0xFFFFFFFFu}, {"0xFFFFFFFF", true, 0xFFFFFFFFu},
        {"-2147483648", true, 0x80000000u},
        {"abc", false, 0}, {"12abc", false, 0}, {"26abc", false, 0}, {"0x", false, 0}, {"0xZZ", false, 0},
        {"nan", false, 0}, {"inf", false, 0}, {"1e309", false, 0}, {"1e3", false, 0}, {"1,5", false, 0},
        {"1.5", false, 0}, {" ", false, 0}, {"--1", false, 0}, {"4294967296", false, 0}, {"-2147483649", false, 0},
        {"0xFFFFFFFFFFFFFFFF", false, 0}, {"18446744073709551615", false, 0},
    };
    for (const auto& c : cases) {
        uint32_t value = 7;
        EXPECT_EQ(ParseCatalogueNumber(c.text, value), c.read) << "'" << c.text << "'";
        EXPECT_EQ(value, c.read ? c.value : 7u) << "'" << c.text << "'";
    }
}

// Every place a number is read: an entry whose number is not one is left out
// (with what is below it) and told with the file, its line, the element, the
// attribute and its text; the others load as before.
TEST(Catalogue, AnEntryWithANumberThatIsNoNumberIsLeftOutAndTold)
{
    const std::string good = R"(<Version Value="1">
  <MCUs><MCU Id="1" Name="MCU-A"/><MCU Id="2" Name="MCU-B"/></MCUs>
  <FPGAs><FPGA Id="1" Name="FPGA-A"/><FPGA Id="2" Name="FPGA-B"/></FPGAs>
  <Company Name="Co" Id="1">
    <Productline Id="1" Name="Servo">
      <ProductSeries Id="1" Name="S-One">
        <Device Id="1" Name="M-One" MCUId="1" FPGAId="1"/>
        <Device Id="2" Name="M-Two" MCUId="2" FPGAId="2"/>
      </ProductSeries>
      <ProductSeries Id="2" Name="S-Two"><Device Id="3" Name="M-Three" MCUId="1" FPGAId="1"/></ProductSeries>
    </Productline>
    <Productline Id="2" Name="Motors"/>
  </Company>
</Version>
)";
    struct Case {
        const char* what;
        const char* from;  // replaced once in the good file
        const char* to;
        int line;
        const char* told;  // element, attribute and what is left out
        int mcus, fpgas, lines, series, devices;  // devices of line 1
    } cases[] = {
        {"MCU id", R"(MCU Id="2")", R"(MCU Id="2x")", 2, "MCU的Id（\"2x\"）不是整数，该MCU未载入", 1, 2, 2, 2, 3},
        {"FPGA id", R"(FPGA Id="2")", R"(FPGA Id="nan")", 3, "FPGA的Id（\"nan\"）不是整数，该FPGA未载入", 2, 1, 2, 2, 3},
        {"company id", R"(Id="1">
    <Productline)", R"(Id="abc">
    <Productline)", 4, "Company的Id（\"abc\"）不是整数，公司及其产品线未载入", 2, 2, 0, 0, 0},
        {"line id", R"(Productline Id="2")", R"(Productline Id="1,5")", 12,
         "Productline的Id（\"1,5\"）不是整数，该产品线及其系列未载入", 2, 2, 1, 2, 3},
        {"series id", R"(ProductSeries Id="2")", R"(ProductSeries Id="2abc")", 10,
         "ProductSeries的Id（\"2abc\"）不是整数，该系列及其设备未载入", 2, 2, 2, 1, 2},
        {"series id negative", R"(ProductSeries Id="2")", R"(ProductSeries Id="-2")", 10,
         "ProductSeries的Id（\"-2\"）不能作为系列号，该系列及其设备未载入", 2, 2, 2, 1, 2},
        {"series id past 32 bits", R"(ProductSeries Id="2")", R"(ProductSeries Id="99999999999")", 10,
         "ProductSeries的Id（\"99999999999\"）超出32位整数的范围，该系列及其设备未载入", 2, 2, 2, 1, 2},
        {"device id", R"(Device Id="2")", R"(Device Id="1e309")", 8, "Device的Id（\"1e309\"）不是整数，该设备未载入",
         2, 2, 2, 2, 2},
        {"device MCU", R"(MCUId="2")", R"(MCUId=" 2 x")", 8, "Device的MCUId（\" 2 x\"）不是整数，该设备未载入", 2, 2,
         2, 2, 2},
        {"device FPGA", R"(FPGAId="2")", R"(FPGAId="26abc")", 8, "Device的FPGAId（\"26abc\"）不是整数，该设备未载入",
         2, 2, 2, 2, 2},
        {"version", R"(Value="1")", R"(Value="1.0")", 1, "Version的Value（\"1.0\"）不是整数，整个文件未载入", 0, 0,
         0, 0, 0},
    };
    TempDir dir;
    const std::string path = dir.File("config.dat");
    for (const auto& c : cases) {
        std::string text = good;
        ASSERT_NE(text.find(c.from), std::string::npos) << c.what;
        text.replace(text.find(c.from), std::string(c.from).size(), c.to);
        WriteFile(path, text);
        CCatalogue cat;
        std::vector<std::string> problems;
        ASSERT_TRUE(LoadCatalogueConfig(path, &cat.company, &cat.fpgas, &cat.mcus, &problems)) << c.what;
        ASSERT_EQ(problems.size(), 1u) << c.what;
        EXPECT_EQ(problems[0], path + "：第" + std::to_string(c.line) + "行" + c.told) << c.what;
        EXPECT_EQ(cat.mcus.Count(), c.mcus) << c.what;
        EXPECT_EQ(cat.fpgas.Count(), c.fpgas) << c.what;
        EXPECT_EQ(cat.company.Count(), c.lines) << c.what;
        const CProductLine* line = cat.company.Find(1);
        EXPECT_EQ(line ? line->Count() : 0, c.series) << c.what;
        int devices = 0;
        for (int i = 0; line && i < line->Count(); ++i)
            devices += line->At(i)->Count();
        EXPECT_EQ(devices, c.devices) << c.what;
    }
    // The good file: everything, nothing told.
    WriteFile(path, good);
    CCatalogue cat;
    std::vector<std::string> problems;
    ASSERT_TRUE(LoadCatalogueConfig(path, &cat.company, &cat.fpgas, &cat.mcus, &problems));
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(cat.company.Find(1)->Find(1)->FindByModelId(2)->GetFpgaId(), 2u);
    EXPECT_EQ(cat.company.Find(2)->GetName(), "Motors");
}

TEST(Catalogue, SeriesIdChangeReKeysInItsLine)
{
    CManufacturer company;
    CProductLine* line = company.CreateLine();
    line->SetId(1);
    ASSERT_TRUE(company.AddLine(line));
    CProductModel* a = line->CreateSeries();
    a->SetId(5);
    CProductModel* b = line->CreateSeries();
    b->SetId(6);
    ASSERT_TRUE(line->AddSeries(a));
    ASSERT_TRUE(line->AddSeries(b));
    a->SetId(9);
    EXPECT_EQ(line->Find(9), a);
    EXPECT_EQ(line->Find(5), nullptr);
    EXPECT_EQ(line->At(0), a);  // order unchanged
    EXPECT_FALSE(line->ReKey(9, 6));
}

TEST(Catalogue, SeriesWithoutAUsableIdIsLeftOutAndMovesNoOther)
{
    for (const char* bad : {"-1", "0xFFFFFFFF", "4294967295", "99999999999", "-7"}) {
        TempDir dir;
        WriteFile(dir.File("config.dat"), std::string(R"(<Version Value="1"><Company Name="Co" Id="1">
  <Productline Id="1" Name="Servo">
    <ProductSeries Id=")") + bad + R"(" Name="bad"><Device Id="5" Name="bad device"/></ProductSeries>
    <ProductSeries Id="2" Name="S-Two"><Device Id="7" Name="M-Seven"/></ProductSeries>
    <ProductSeries Id="3" Name="S-Three"><Device Id="8" Name="M-Eight"/></ProductSeries>
  </Productline></Company></Version>)");
        CCatalogue cat;
        ASSERT_TRUE(LoadCatalogueConfig(dir.File("config.dat"), &cat.company, &cat.fpgas, &cat.mcus));
        const CProductLine* line = cat.company.Find(1);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->Count(), 2) << bad;
        const CProductModel* two = line->Find(2);
        ASSERT_NE(two, nullptr) << bad;
        EXPECT_EQ(two->GetName(), "S-Two");
        ASSERT_NE(two->FindByModelId(7), nullptr) << bad;
        ASSERT_NE(line->Find(3), nullptr) << bad;
        EXPECT_EQ(line->Find(3)->GetName(), "S-Three");
        EXPECT_EQ(line->Find(kUnsetCatalogueId), nullptr) << bad;
    }
    uint32_t id = 0;
    EXPECT_TRUE(ParseCatalogueId("0xFFFFFFFE", id));
    EXPECT_EQ(id, 0xFFFFFFFEu);
    EXPECT_TRUE(ParseCatalogueId("", id));
    EXPECT_EQ(id, 0u);
    for (const char* bad : {"12abc", "abc", "nan", "1e309", "1,5", "0x"}) {
        id = 5;
        EXPECT_FALSE(ParseCatalogueId(bad, id)) << bad;
        EXPECT_EQ(id, 5u) << bad;
    }
}

// A series that is not in its line yet keeps its hands off the series the
// line holds under the same (unset) id.
TEST(Catalogue, SettingTheIdOfASeriesNotInTheLineMovesNoOther)
{
    CManufacturer company;
    CProductLine* line = company.CreateLine();
    line->SetId(1);
    ASSERT_TRUE(company.AddLine(line));
    CProductModel* first = line->CreateSeries();  // id still unset
    ASSERT_TRUE(line->AddSeries(first));
    CProductModel* second = line->CreateSeries();
    second->SetId(4);
    EXPECT_EQ(line->Find(kUnsetCatalogueId), first);
    EXPECT_EQ(line->Find(4), nullptr);
    EXPECT_EQ(first->GetId(), kUnsetCatalogueId);
    ASSERT_TRUE(line->AddSeries(second));
    EXPECT_EQ(line->Find(4), second);
}

// The shipped catalogue names every drive model of the main program's
// databases (the model code a database's version gives) and nothing else.
TEST(Catalogue, ShippedCatalogueNamesTheModelsOfTheDriveDatabases)
{
    std::set<uint32_t> codes;
    for (const auto& entry : std::filesystem::directory_iterator(TW_DEVICE_DATABASES)) {
        const std::string name = entry.path().stem().string();  // e.g. ECAT_3510.5
        const auto underscore = name.find('_');
        if (underscore == std::string::npos || entry.path().extension() != ".sql")
            continue;
        std::string version = name.substr(underscore + 1);
        version.erase(version.find('.'), 1);
        const int v = std::stoi(version), group = v / 1000;
        const int offset = group == 3 || group == 8 ? 1000 : group == 35 || group == 36 ? 2000 : 0;
        codes.insert(static_cast<uint32_t>((v - offset) / 1000));
    }
    ASSERT_EQ(codes, (std::set<uint32_t> {2, 7, 33, 34}));

    CCatalogue cat;
    std::vector<std::string> problems;
    ASSERT_TRUE(LoadCatalogueConfig(TW_SHIPPED_CATALOGUE, &cat.company, &cat.fpgas, &cat.mcus, &problems));
    EXPECT_TRUE(problems.empty()) << problems.front();
    std::set<uint32_t> devices;
    ASSERT_EQ(cat.company.Count(), 1);
    const CProductLine* line = cat.company.At(0);
    for (int i = 0; i < line->Count(); ++i)
        for (int j = 0; j < line->At(i)->Count(); ++j) {
            const CModuleType* m = line->At(i)->At(j);
            devices.insert(m->GetModelId());
            EXPECT_NE(cat.mcus.Find(m->GetMcuId()), nullptr) << m->GetName();
            EXPECT_NE(cat.fpgas.Find(m->GetFpgaId()), nullptr) << m->GetName();
        }
    EXPECT_EQ(devices, codes);
    EXPECT_EQ(line->Find(2)->GetName(), "DD2系列");
    EXPECT_EQ(line->Find(3)->GetName(), "DD3系列");
    EXPECT_EQ(line->Find(2)->FindByModelId(2)->GetName(), "ECAT型");
    EXPECT_EQ(line->Find(3)->FindByModelId(34)->GetName(), "脉冲型");
}
