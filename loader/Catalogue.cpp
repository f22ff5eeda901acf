#include "Catalogue.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>
#include <strings.h>

#include "CNumberText.h"

CModuleType* CModuleType::Clone() const
{
    auto* copy = new CModuleType(*this);
    copy->m_bootName.clear();
    copy->m_series = nullptr;
    return copy;
}

void CModuleType::SetData(const uint8_t* bytes, uint32_t count)
{
    m_data.assign(count, 0);
    if (bytes && count)
        m_data.assign(bytes, bytes + count);
}

CProductModel::~CProductModel() { m_modules.DeleteAll(); }

CProductModel* CProductModel::Clone() const
{
    auto* copy = new CProductModel;
    copy->m_id = m_id;
    copy->m_name = m_name;
    for (int i = 0; i < Count(); ++i) {
        CModuleType* child = At(i)->Clone();
        if (!copy->AddModule(child))
            delete child;
    }
    return copy;
}

void CProductModel::SetId(uint32_t id)
{
    // Only a series the line holds under its old id is re-keyed; one that
    // is not in the line yet must never move another series that has that id.
    if (m_parent && m_parent->Find(m_id) == this)
        m_parent->ReKey(m_id, id);
    m_id = id;
}

bool CProductModel::AddModule(CModuleType* module)
{
    if (!module)
        return false;
    CProductLine* line = m_parent;
    CManufacturer* company = line ? line->GetParent() : nullptr;
    module->SetCompanyId(company ? company->GetId() : 0);
    module->SetProductLineId(line ? line->GetId() : 0);
    module->SetSeriesId(m_id);
    module->SetSeries(this);
    if (Find(module->GetModelId(), module->GetMcuId(), module->GetFpgaId()))
        return false;
    return m_modules.Add(module, module);
}

CModuleType* CProductModel::Find(uint32_t modelId, uint32_t mcuId, uint32_t fpgaId) const
{
    for (int i = 0; i < Count(); ++i) {
        CModuleType* m = At(i);
        if (m->GetModelId() == modelId && m->GetMcuId() == mcuId && m->GetFpgaId() == fpgaId)
            return m;
    }
    return nullptr;
}

CModuleType* CProductModel::FindByName(const std::string& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (strcasecmp(At(i)->GetName().c_str(), name.c_str()) == 0)
            return At(i);
    return nullptr;
}

CModuleType* CProductModel::FindByModelId(uint32_t modelId) const
{
    for (int i = 0; i < Count(); ++i)
        if (At(i)->GetModelId() == modelId)
            return At(i);
    return nullptr;
}

CProductLine::~CProductLine() { m_series.DeleteAll(); }

CProductLine* CProductLine::Clone() const
{
    auto* copy = new CProductLine;
    copy->m_id = m_id;
    copy->m_name = m_name;
    for (int i = 0; i < Count(); ++i) {
        CProductModel* child = At(i)->Clone();
        if (!copy->AddSeries(child))
            delete child;
    }
    return copy;
}

bool CProductLine::AddSeries(CProductModel* series)
{
    if (!series)
        return false;
    series->SetParent(this);
    return m_series.Add(series->GetId(), series);
}

CProductModel* CProductLine::FindByName(const std::string& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (strcasecmp(At(i)->GetName().c_str(), name.c_str()) == 0)
            return At(i);
    return nullptr;
}

bool CProductLine::ReKey(uint32_t oldId, uint32_t newId)
{
    if (m_series.Contains(newId))
        return false;
    CProductModel* series = m_series.Find(oldId);
    if (!series)
        return false;
    // Keep the series' place in the order: rebuild the list with the new key.
    CTemplateList<uint32_t, CProductModel> rebuilt;
    for (int i = 0; i < Count(); ++i) {
        CProductModel* s = At(i);
        rebuilt.Add(s == series ? newId : s->GetId(), s);
    }
    m_series = rebuilt;
    return true;
}

CModuleType* CProductLine::FindModuleFromLabel(const uint16_t* words, int byteCount) const
{
    if (!words || byteCount < 32)
        return nullptr;
    CProductModel* series = Find(words[2]);
    return series ? series->FindByModelId(words[3]) : nullptr;
}

CManufacturer::~CManufacturer() { m_lines.DeleteAll(); }

CManufacturer* CManufacturer::Clone() const
{
    auto* copy = new CManufacturer;
    copy->m_id = m_id;
    copy->m_name = m_name;
    for (int i = 0; i < Count(); ++i) {
        CProductLine* child = At(i)->Clone();
        if (!copy->AddLine(child))
            delete child;
    }
    return copy;
}

bool CManufacturer::AddLine(CProductLine* line)
{
    if (!line)
        return false;
    line->SetParent(this);
    return m_lines.Add(line->GetId(), line);
}

CProductLine* CManufacturer::FindByName(const std::string& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (strcasecmp(At(i)->GetName().c_str(), name.c_str()) == 0)
            return At(i);
    return nullptr;
}

CCatalogue::~CCatalogue()
{
    fpgas.DeleteAll();
    mcus.DeleteAll();
}

namespace {

enum class NumberReading { kRead, kNotANumber, kOutOfRange };

// The one reading of a catalogue number: the whole text one integer,
// within 32 bits signed or unsigned; empty text (a missing attribute) is 0.
NumberReading ReadNumber(const std::string& text, int64_t& value)
{
    value = 0;
    if (text.empty())
        return NumberReading::kRead;
    if (!numtext::ParseInteger(text, &value))
        return NumberReading::kNotANumber;
    // A positive text past 63 bits comes back as its negative pattern.
    const bool negative = textutil::TrimLeft(text).front() == '-';
    if ((value < 0) != negative && value != 0)
        return NumberReading::kOutOfRange;
    if (value < INT32_MIN || value > static_cast<int64_t>(UINT32_MAX))
        return NumberReading::kOutOfRange;
    return NumberReading::kRead;
}

} // namespace

bool ParseCatalogueNumber(const std::string& text, uint32_t& value)
{
    int64_t v = 0;
    if (ReadNumber(text, v) != NumberReading::kRead)
        return false;
    value = static_cast<uint32_t>(v);
    return true;
}

bool ParseCatalogueId(const std::string& text, uint32_t& id)
{
    int64_t v = 0;
    if (ReadNumber(text, v) != NumberReading::kRead || v < 0 || v >= kUnsetCatalogueId)
        return false;
    id = static_cast<uint32_t>(v);
    return true;
}

namespace {

// One load of config.dat: the document, and what is told about numbers
// that cannot be read.
struct CatalogueFile {
    std::string path;
    std::string bytes;  // the file as it is on disk
    bool byteOffsets = false;  // node offsets are offsets into bytes
    std::vector<std::string>* problems = nullptr;

    // The line of a node, 0 when it cannot be told.
    int LineOf(const pugi::xml_node& node) const
    {
        const ptrdiff_t offset = node.offset_debug();
        if (!byteOffsets || offset < 0 || static_cast<size_t>(offset) > bytes.size())
            return 0;
        return 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + offset, '\n'));
    }

    void Tell(const pugi::xml_node& node, const char* attribute, const std::string& why, const char* leftOut) const
    {
        if (!problems)
            return;
        const int line = LineOf(node);
        std::string text = path + "：";
        if (line > 0)
            text += "第" + std::to_string(line) + "行";
        text += std::string(node.name()) + "的" + attribute + "（\"" + node.attribute(attribute).as_string() + "\"）"
            + why + "，" + leftOut;
        problems->push_back(text);
    }

    // The number in the attribute; false (and told) when its text is not one.
    bool Number(const pugi::xml_node& node, const char* attribute, uint32_t& value, const char* leftOut) const
    {
        int64_t v = 0;
        switch (ReadNumber(node.attribute(attribute).as_string(), v)) {
        case NumberReading::kRead:
            value = static_cast<uint32_t>(v);
            return true;
        case NumberReading::kNotANumber:
            Tell(node, attribute, "不是整数", leftOut);
            return false;
        case NumberReading::kOutOfRange:
            Tell(node, attribute, "超出32位整数的范围", leftOut);
            return false;
        }
        return false;
    }

    // A series id: a number below the unset id, not negative.
    bool SeriesId(const pugi::xml_node& node, uint32_t& id) const
    {
        const char* leftOut = "该系列及其设备未载入";
        uint32_t v = 0;
        if (!Number(node, "Id", v, leftOut))
            return false;
        if (!ParseCatalogueId(node.attribute("Id").as_string(), id)) {
            Tell(node, "Id", "不能作为系列号", leftOut);
            return false;
        }
        return true;
    }
};

std::string TextOf(const pugi::xml_node& node, const char* attribute)
{
    return node.attribute(attribute).as_string();
}

// The next sibling element with the name, starting at from (inclusive).
pugi::xml_node FindOnward(pugi::xml_node from, const char* name)
{
    for (pugi::xml_node n = from; n; n = n.next_sibling())
        if (n.type() == pugi::node_element && std::string(n.name()) == name)
            return n;
    return {};
}

template <typename Entry>
void LoadTable(const CatalogueFile& file, const pugi::xml_node& parent, const char* childName, const char* leftOut,
               CTemplateList<uint32_t, Entry>* table)
{
    for (pugi::xml_node child : parent.children(childName)) {
        uint32_t id = 0;
        if (!file.Number(child, "Id", id, leftOut))
            continue;
        auto* entry = new Entry;
        entry->id = id;
        entry->name = TextOf(child, "Name");
        if (!table->Add(entry->id, entry))
            delete entry;
    }
}

// One device of a series; false (and told) when one of its numbers cannot
// be read.
bool ReadDevice(const CatalogueFile& file, const pugi::xml_node& deviceNode, CModuleType* module)
{
    const char* leftOut = "该设备未载入";
    uint32_t model = 0, mcu = 0, fpga = 0;
    if (!file.Number(deviceNode, "Id", model, leftOut) || !file.Number(deviceNode, "MCUId", mcu, leftOut)
        || !file.Number(deviceNode, "FPGAId", fpga, leftOut))
        return false;
    module->SetModelId(model);
    module->SetName(TextOf(deviceNode, "Name"));
    module->SetMcuId(&mcu);
    module->SetFpgaId(fpga);
    if (pugi::xml_node boot = deviceNode.child("Boot"))
        module->SetBootName(TextOf(boot, "Name"));
    return true;
}

} // namespace

bool LoadCatalogueConfig(const std::string& path, CManufacturer* company, CTemplateList<uint32_t, CFPGA>* fpgas,
                         CTemplateList<uint32_t, CMCU>* mcus, std::vector<std::string>* problems)
{
    if (!company || !fpgas || !mcus)
        return false;
    CatalogueFile file;
    file.path = path;
    file.problems = problems;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return true;
        file.bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(file.bytes.data(), file.bytes.size(), pugi::parse_default, pugi::encoding_auto);
    if (!parsed)
        return true;
    // UTF-8 text is parsed as it is; other encodings are converted first.
    file.byteOffsets = parsed.encoding == pugi::encoding_utf8;
    pugi::xml_node version = FindOnward(doc.first_child(), "Version");
    if (!version)
        return true;
    uint32_t versionValue = 0;
    if (!file.Number(version, "Value", versionValue, "整个文件未载入"))
        return true;
    if (static_cast<int32_t>(versionValue) < 0)
        return true;

    pugi::xml_node cursor = version.first_child();
    if (pugi::xml_node mcuNode = FindOnward(cursor, "MCUs")) {
        LoadTable(file, mcuNode, "MCU", "该MCU未载入", mcus);
        cursor = mcuNode.next_sibling();
    }
    if (pugi::xml_node fpgaNode = FindOnward(cursor, "FPGAs")) {
        LoadTable(file, fpgaNode, "FPGA", "该FPGA未载入", fpgas);
        cursor = fpgaNode.next_sibling();
    }
    pugi::xml_node companyNode = FindOnward(cursor, "Company");
    if (!companyNode)
        return true;
    uint32_t companyId = 0;
    if (!file.Number(companyNode, "Id", companyId, "公司及其产品线未载入"))
        return true;
    company->SetName(TextOf(companyNode, "Name"));
    company->SetId(companyId);
    for (pugi::xml_node lineNode : companyNode.children("Productline")) {
        uint32_t lineId = 0;
        if (!file.Number(lineNode, "Id", lineId, "该产品线及其系列未载入"))
            continue;
        CProductLine* line = company->CreateLine();
        line->SetId(lineId);
        line->SetName(TextOf(lineNode, "Name"));
        for (pugi::xml_node seriesNode : lineNode.children("ProductSeries")) {
            // A series is found by its id: one without a usable id (not a
            // number, negative, or not below the unset id) is left out with
            // its devices.
            uint32_t seriesId = 0;
            if (!file.SeriesId(seriesNode, seriesId))
                continue;
            CProductModel* series = line->CreateSeries();
            series->SetId(seriesId);  // not in the line yet: nothing to re-key
            series->SetName(TextOf(seriesNode, "Name"));
            for (pugi::xml_node deviceNode : seriesNode.children("Device")) {
                CModuleType* module = series->CreateModule();
                module->SetSeriesId(series->GetId());
                module->SetProductLineId(line->GetId());
                if (!ReadDevice(file, deviceNode, module) || !series->AddModule(module))
                    delete module;
            }
            if (!line->AddSeries(series))
                delete series;
        }
        if (!company->AddLine(line))
            delete line;
    }
    return true;
}
