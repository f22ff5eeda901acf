#include "Catalogue.h"

#include <cctype>
#include <cstdlib>
#include <pugixml.hpp>
#include <strings.h>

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

uint32_t ParseCatalogueNumber(const std::string& text)
{
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return static_cast<uint32_t>(std::strtoul(text.c_str() + 2, nullptr, 16));
    return static_cast<uint32_t>(std::strtol(text.c_str(), nullptr, 10));
}

bool ParseCatalogueId(const std::string& text, uint32_t& id)
{
    const bool hex = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    size_t i = hex ? 2 : 0;
    while (!hex && i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (!hex && i < text.size() && (text[i] == '-' || text[i] == '+'))
        return false;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && std::isxdigit(c))
            digit = std::tolower(c) - 'a' + 10;
        if (digit < 0)
            break;
        value = value * (hex ? 16u : 10u) + static_cast<uint64_t>(digit);
        if (value >= kUnsetCatalogueId)
            return false;
    }
    id = static_cast<uint32_t>(value);  // no digits: 0, as for any number
    return true;
}

namespace {

uint32_t NumberOf(const pugi::xml_node& node, const char* attribute)
{
    return ParseCatalogueNumber(node.attribute(attribute).as_string());
}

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
void LoadTable(const pugi::xml_node& parent, const char* childName, CTemplateList<uint32_t, Entry>* table)
{
    for (pugi::xml_node child : parent.children(childName)) {
        auto* entry = new Entry;
        entry->id = NumberOf(child, "Id");
        entry->name = TextOf(child, "Name");
        if (!table->Add(entry->id, entry))
            delete entry;
    }
}

} // namespace

bool LoadCatalogueConfig(const std::string& path, CManufacturer* company, CTemplateList<uint32_t, CFPGA>* fpgas,
                         CTemplateList<uint32_t, CMCU>* mcus)
{
    if (!company || !fpgas || !mcus)
        return false;
    pugi::xml_document doc;
    if (!doc.load_file(path.c_str(), pugi::parse_default, pugi::encoding_auto))
        return true;
    pugi::xml_node version = FindOnward(doc.first_child(), "Version");
    if (!version)
        return true;
    if (static_cast<int32_t>(NumberOf(version, "Value")) < 0)
        return true;

    pugi::xml_node cursor = version.first_child();
    if (pugi::xml_node mcuNode = FindOnward(cursor, "MCUs")) {
        LoadTable(mcuNode, "MCU", mcus);
        cursor = mcuNode.next_sibling();
    }
    if (pugi::xml_node fpgaNode = FindOnward(cursor, "FPGAs")) {
        LoadTable(fpgaNode, "FPGA", fpgas);
        cursor = fpgaNode.next_sibling();
    }
    pugi::xml_node companyNode = FindOnward(cursor, "Company");
    if (!companyNode)
        return true;
    company->SetName(TextOf(companyNode, "Name"));
    company->SetId(NumberOf(companyNode, "Id"));
    for (pugi::xml_node lineNode : companyNode.children("Productline")) {
        CProductLine* line = company->CreateLine();
        line->SetId(NumberOf(lineNode, "Id"));
        line->SetName(TextOf(lineNode, "Name"));
        for (pugi::xml_node seriesNode : lineNode.children("ProductSeries")) {
            // A series is found by its id: one without a usable id (negative,
            // past 32 bits, or no number at all) is left out with its devices.
            uint32_t seriesId = 0;
            if (!ParseCatalogueId(TextOf(seriesNode, "Id"), seriesId))
                continue;
            CProductModel* series = line->CreateSeries();
            series->SetId(seriesId);  // not in the line yet: nothing to re-key
            series->SetName(TextOf(seriesNode, "Name"));
            for (pugi::xml_node deviceNode : seriesNode.children("Device")) {
                CModuleType* module = series->CreateModule();
                module->SetSeriesId(series->GetId());
                module->SetProductLineId(line->GetId());
                module->SetModelId(NumberOf(deviceNode, "Id"));
                module->SetName(TextOf(deviceNode, "Name"));
                const uint32_t mcu = NumberOf(deviceNode, "MCUId");
                module->SetMcuId(&mcu);
                module->SetFpgaId(NumberOf(deviceNode, "FPGAId"));
                if (pugi::xml_node boot = deviceNode.child("Boot"))
                    module->SetBootName(TextOf(boot, "Name"));
                if (!series->AddModule(module))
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
