#include "LabelCheck.h"

#include <cstdio>

namespace {

constexpr uint16_t kNotStated = 0xFFFF;

std::string Format(const char* format, const std::string& a, const std::string& b)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, a.c_str(), b.c_str());
    return buffer;
}

std::string OrId(const std::string& name, bool found, uint32_t id)
{
    return found ? name : std::to_string(id);
}

std::string OrUnknown(const std::string& name) { return name.empty() ? "未知" : name; }

template <typename Entry>
std::string TableName(const CTemplateList<uint32_t, Entry>& table, uint32_t id)
{
    const Entry* e = table.Find(id);
    return e ? e->name : std::to_string(id);
}

} // namespace

std::string MissingEntryMessage(const std::string& entry)
{
    return std::string(kMissingEntryPrefix) + entry;
}

std::string MissingEntryOf(const std::string& message)
{
    const std::string prefix = kMissingEntryPrefix;
    return message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : std::string();
}

std::array<uint16_t, 16> LabelWords(const uint8_t* label, int byteCount)
{
    std::array<uint16_t, 16> words {};
    for (int k = 0; label && k < 16; ++k)
        if (byteCount > 2 * k + 2)
            words[static_cast<size_t>(k)] = static_cast<uint16_t>(label[2 * k] | (label[2 * k + 1] << 8));
    return words;
}

std::string FindSeriesNameById(const CCatalogue& catalogue, uint32_t seriesId)
{
    for (int i = 0; i < catalogue.company.Count(); ++i)
        if (const CProductModel* s = catalogue.company.At(i)->Find(seriesId))
            return s->GetName();
    return {};
}

std::string FindModelNameById(const CCatalogue& catalogue, uint32_t modelId)
{
    for (int i = 0; i < catalogue.company.Count(); ++i) {
        const CProductLine* line = catalogue.company.At(i);
        for (int j = 0; j < line->Count(); ++j)
            if (const CModuleType* m = line->At(j)->FindByModelId(modelId))
                return m->GetName();
    }
    return {};
}

bool ValidateDeviceLabel(const CCatalogue* catalogue, const uint8_t* label, const int* byteCount,
                         const CBootData* record, std::string& message)
{
    message.clear();
    if (!catalogue || !label || !byteCount || !record || *byteCount == 0)
        return false;
    const auto w = LabelWords(label, *byteCount);
    const CManufacturer& company = catalogue->company;

    if (w[kLabelCompany] != kNotStated && w[kLabelCompany] != record->companyId) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, "公司代码校验失败, 烧录文件中公司代码为%d, 在线设备公司代码为%d",
                      record->companyId, w[kLabelCompany]);
        message = buffer;
        return false;
    }
    if (w[kLabelLine] != kNotStated && w[kLabelLine] != record->productLineId) {
        const CProductLine* mine = company.Find(record->productLineId);
        const CProductLine* theirs = company.Find(w[kLabelLine]);
        message = Format("产品线校验失败, 烧录文件中产品线为%s, 在线设备产品线为%s",
                         OrId(mine ? mine->GetName() : "", mine != nullptr, record->productLineId),
                         theirs ? theirs->GetName() : "未知");
        return false;
    }
    const CProductLine* line = company.Find(w[kLabelLine]);
    if (!line) {
        message = MissingEntryMessage("产品线" + std::to_string(w[kLabelLine]));
        return false;
    }

    if (w[kLabelSeries] != kNotStated && w[kLabelSeries] != record->seriesId) {
        const CProductModel* mine = line->Find(record->seriesId);
        const CProductModel* theirs = line->Find(w[kLabelSeries]);
        message = Format("产品系列校验失败, 烧录文件中产品系列为%s, 在线设备产品系列为%s",
                         OrId(mine ? mine->GetName() : "", mine != nullptr, record->seriesId),
                         OrUnknown(theirs ? theirs->GetName() : FindSeriesNameById(*catalogue, w[kLabelSeries])));
        return false;
    }
    const CProductModel* series = line->Find(w[kLabelSeries]);
    if (!series) {
        message = MissingEntryMessage("产品系列" + std::to_string(w[kLabelSeries]) + "(产品线"
                                      + std::to_string(w[kLabelLine]) + ")");
        return false;
    }

    if (w[kLabelModel] != 0 && w[kLabelModel] != kNotStated && w[kLabelModel] != record->modelId) {
        const CModuleType* mine = series->FindByModelId(record->modelId);
        const CModuleType* theirs = series->FindByModelId(w[kLabelModel]);
        message = Format("产品型号校验失败, 烧录文件中产品型号为%s, 在线设备产品型号为%s",
                         OrId(mine ? mine->GetName() : "", mine != nullptr, record->modelId),
                         OrUnknown(theirs ? theirs->GetName() : FindModelNameById(*catalogue, w[kLabelModel])));
        return false;
    }
    if (record->dataType == kBootMainMcu && w[kLabelMcu] != kNotStated && w[kLabelMcu] != record->mcuId) {
        message = Format("MCU类型校验失败, 烧录文件中MCU型号为%s, 在线设备MCU型号为%s",
                         TableName(catalogue->mcus, record->mcuId), TableName(catalogue->mcus, w[kLabelMcu]));
        return false;
    }
    if (record->dataType == kBootFpga && w[kLabelFpga] != kNotStated && w[kLabelFpga] != record->fpgaId) {
        message = Format("FPGA型号校验失败, 烧录文件中FPGA型号为%s, 在线设备FPGA型号为%s",
                         TableName(catalogue->fpgas, record->fpgaId), TableName(catalogue->fpgas, w[kLabelFpga]));
        return false;
    }
    return true;
}

std::string OnlineDeviceText(const CCatalogue* catalogue, const uint8_t* label, const int* byteCount)
{
    if (!catalogue || !label || !byteCount || *byteCount < 32)
        return {};
    const auto w = LabelWords(label, *byteCount);
    const CProductLine* line = catalogue->company.At(0);
    if (!line)
        return {};
    const CProductModel* series = line->Find(w[kLabelSeries]);
    const CModuleType* model = series ? series->FindByModelId(w[kLabelModel]) : nullptr;
    if (!model || !model->GetSeries())
        return {};
    return Format("在线设备:\r\n产品系列:%s\r\n产品型号:%s\r\n", series->GetName(), model->GetName());
}
