#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "LoaderTemplateList.h"

// Product catalogue read from config.dat: one company with its product lines,
// each with its series, each with its device models; beside the tree the MCU
// and FPGA name tables.

struct CMCU {
    uint32_t id = 0;
    std::string name;
};

struct CFPGA {
    uint32_t id = 0;
    std::string name;
};

class CProductModel;

// One device model.
class CModuleType {
public:
    virtual ~CModuleType() = default;
    virtual CModuleType* Clone() const;

    std::string GetName() const { return m_name; }
    void SetName(const std::string& v) { m_name = v; }
    std::string GetSecondText() const { return m_secondText; }
    void SetSecondText(const std::string& v) { m_secondText = v; }
    uint32_t GetCompanyId() const { return m_companyId; }
    void SetCompanyId(uint32_t v) { m_companyId = v; }
    uint32_t GetProductLineId() const { return m_productLineId; }
    void SetProductLineId(uint32_t v) { m_productLineId = v; }
    uint32_t GetSeriesId() const { return m_seriesId; }
    void SetSeriesId(uint32_t v) { m_seriesId = v; }
    uint32_t GetFpgaId() const { return m_fpgaId; }
    void SetFpgaId(uint32_t v) { m_fpgaId = v; }
    uint32_t GetModelId() const { return m_modelId; }
    void SetModelId(uint32_t v) { m_modelId = v; }
    uint32_t GetMcuId() const { return m_mcuId; }
    void SetMcuId(const uint32_t* v) { if (v) m_mcuId = *v; }
    std::string GetBootName() const { return m_bootName; }
    void SetBootName(const std::string& v) { m_bootName = v; }
    const std::vector<uint8_t>& GetData() const { return m_data; }
    void SetData(const uint8_t* bytes, uint32_t count);
    uint32_t GetDataLength() const { return static_cast<uint32_t>(m_data.size()); }

    CProductModel* GetSeries() const { return m_series; }
    void SetSeries(CProductModel* s) { m_series = s; }

private:
    std::string m_name, m_secondText;
    uint32_t m_companyId = 0, m_productLineId = 0, m_seriesId = 0;
    uint32_t m_spare[3] = {0, 0, 0};
    uint32_t m_fpgaId = 0;
    uint32_t m_spare4 = 0;
    uint32_t m_modelId = 0, m_mcuId = 0;
    std::string m_bootName;
    std::vector<uint8_t> m_data;
    CProductModel* m_series = nullptr;
};

class CProductLine;
class CManufacturer;

// A product series with its device models.
class CProductModel {
public:
    virtual ~CProductModel();
    virtual CProductModel* Clone() const;
    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id);
    std::string GetName() const { return m_name; }
    void SetName(const std::string& v) { m_name = v; }
    // Fails when a model with the same model id, MCU id and FPGA id is there.
    bool AddModule(CModuleType* module);
    bool RemoveModule(CModuleType* module) { return m_modules.Remove(module); }
    void RemoveAll() { m_modules.DeleteAll(); }
    int Count() const { return m_modules.Count(); }
    CModuleType* At(int i) const { return m_modules.At(i); }
    CModuleType* Find(uint32_t modelId, uint32_t mcuId, uint32_t fpgaId) const;
    CModuleType* FindByName(const std::string& name) const;
    CModuleType* FindByModelId(uint32_t modelId) const;
    CModuleType* CreateModule() { auto* m = new CModuleType; m->SetSeries(this); return m; }
    CProductLine* GetParent() const { return m_parent; }
    void SetParent(CProductLine* p) { m_parent = p; }

private:
    uint32_t m_id = 0xFFFFFFFFu;
    std::string m_name;
    CProductLine* m_parent = nullptr;
    CTemplateList<CModuleType*, CModuleType> m_modules;
};

// A product line with its series.
class CProductLine {
public:
    virtual ~CProductLine();
    virtual CProductLine* Clone() const;
    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    std::string GetName() const { return m_name; }
    void SetName(const std::string& v) { m_name = v; }
    bool AddSeries(CProductModel* series);
    bool RemoveSeries(uint32_t id) { return m_series.Remove(id); }
    void RemoveAll() { m_series.DeleteAll(); }
    int Count() const { return m_series.Count(); }
    CProductModel* At(int i) const { return m_series.At(i); }
    CProductModel* Find(uint32_t id) const { return m_series.Find(id); }
    CProductModel* FindByName(const std::string& name) const;
    bool ReKey(uint32_t oldId, uint32_t newId);
    // The device model named by an electronic label (words 2 and 3).
    CModuleType* FindModuleFromLabel(const uint16_t* words, int byteCount) const;
    CProductModel* CreateSeries() { auto* s = new CProductModel; s->SetParent(this); return s; }
    CManufacturer* GetParent() const { return m_parent; }
    void SetParent(CManufacturer* p) { m_parent = p; }

private:
    uint32_t m_id = 0xFFFFFFFFu;
    std::string m_name;
    CManufacturer* m_parent = nullptr;
    CTemplateList<uint32_t, CProductModel> m_series;
};

// The company.
class CManufacturer {
public:
    virtual ~CManufacturer();
    virtual CManufacturer* Clone() const;
    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    std::string GetName() const { return m_name; }
    void SetName(const std::string& v) { m_name = v; }
    bool AddLine(CProductLine* line);
    bool RemoveLine(uint32_t id) { return m_lines.Remove(id); }
    void RemoveAll() { m_lines.DeleteAll(); }
    int Count() const { return m_lines.Count(); }
    CProductLine* At(int i) const { return m_lines.At(i); }
    CProductLine* Find(uint32_t id) const { return m_lines.Find(id); }
    CProductLine* FindByName(const std::string& name) const;
    CProductLine* CreateLine() { auto* l = new CProductLine; l->SetParent(this); return l; }

private:
    uint32_t m_id = 1;
    std::string m_name;
    CTemplateList<uint32_t, CProductLine> m_lines;
};

// The catalogue root owned by the download dialog.
struct CCatalogue {
    CCatalogue() = default;
    ~CCatalogue();
    CCatalogue(const CCatalogue&) = delete;
    CCatalogue& operator=(const CCatalogue&) = delete;

    CManufacturer company;
    CTemplateList<uint32_t, CFPGA> fpgas;
    CTemplateList<uint32_t, CMCU> mcus;
};

// Number in an attribute, read whole: "0x..." (any case) is hexadecimal,
// anything else a decimal integer, blanks around it allowed. A missing
// attribute reads as empty text, which is the number 0. Any other text that
// is not wholly one number within 32 bits ("abc", "26abc", "0x", "1.5",
// "nan") gives false and leaves value unchanged. A negative number is kept
// as its 32-bit pattern (the Version value is read as signed).
bool ParseCatalogueNumber(const std::string& text, uint32_t& value);

// The id a new line or series has before one is set.
inline constexpr uint32_t kUnsetCatalogueId = 0xFFFFFFFFu;
// A series id, read as ParseCatalogueNumber reads numbers, but false for a
// negative number and for one that does not fit below kUnsetCatalogueId:
// such an id must not become the unset id or wrap onto another series.
bool ParseCatalogueId(const std::string& text, uint32_t& id);

// Reads config.dat into the three targets. False only when a target is
// missing; a missing or malformed file leaves the catalogue as it was.
// An entry with a number that cannot be read (an MCU, an FPGA, a product
// line, a series or a device) is left out with everything below it, a
// company whose id cannot be read is left as it was with its lines, and a
// Version value that cannot be read loads nothing. Each of these is one
// line in problems (when given): the file, the line in it, the element, the
// attribute, its text and what was left out.
bool LoadCatalogueConfig(const std::string& path, CManufacturer* company, CTemplateList<uint32_t, CFPGA>* fpgas,
                         CTemplateList<uint32_t, CMCU>* mcus, std::vector<std::string>* problems = nullptr);
