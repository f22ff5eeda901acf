#include "DownloadSequence.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "ThreadLibrary.h"
#include "CYModemProtocol.h"
#include "LabelCheck.h"

namespace {

constexpr uint16_t kTries = 5;
constexpr int kBootRate = 115200;

long LocalSeconds()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    return local.tm_year + 1900 < 1900 ? 0 : static_cast<long>(now);
}

} // namespace

std::string DownloadStepText(int code)
{
    switch (code) {
    case 3: return "串口打开成功";
    case 5: return "读电子标签成功";
    case 7: return "电子标签校验成功";
    case 9: return "读伺服状态成功";
    case 12: return "跳转请求成功";
    case 14: return "设置波特率成功";
    case 16: return "设置请求格式成功";
    case 19: return "开始擦除数据，请等待.....";
    case 20: return "擦除数据完成，开始下载.....";
    default: return {};
    }
}

std::string DownloadErrorText(int code)
{
    switch (code) {
    case 1: return "内部错误";
    case 2: return "串口打开失败";
    case 4: return "读电子标签失败";
    case 8: return "读伺服状态失败";
    case 11: return "跳转请求失败";
    case 13: return "设置波特率失败";
    case 15: return "设置请求格式失败";
    case 18: return "数据下载失败";
    case 21: return "擦除数据失败";
    case 22: return "重连串口失败";
    default: return {};
    }
}

std::string DownloadLengthStepText(int64_t length)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "数据长度%ld字节,开始下载数据...", static_cast<long>(length));
    return buffer;
}

std::string DownloadSuccessText(long seconds)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "\r\n烧录成功，共耗时%lds", seconds);
    return buffer;
}

int BootBaudRate(int index)
{
    static const int rates[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};
    return index >= 0 && index < 8 ? rates[index] : 0;
}

CDownloadOwner::CDownloadOwner()
    : m_sleep([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
{
}

CDownloadOwner::~CDownloadOwner()
{
    StopDownloadThread();
    m_port.Close();
    m_records.DeleteAll();
}

void CDownloadOwner::Post(int id, int wparam, long lparam, std::vector<uint8_t> label)
{
    LoaderMessage m;
    m.id = id;
    m.wparam = wparam;
    m.lparam = lparam;
    m.label = std::move(label);
    PostLoaderMessage(m);
}

int CDownloadOwner::Notify(int type, int first, int second)
{
    if (type == kProgress)
        Post(kMsgProgress, kProgressPercent, second);
    else if (type == kStepOrError)
        Post(kMsgStep, first, second);
    return 0;
}

bool CDownloadOwner::IsQuit() { return m_worker && m_worker->IsQuit(); }

void CDownloadOwner::StartDownloadThread()
{
    if (m_worker)
        return;
    m_worker = new CThread;
    m_workerEnded = false;
    m_worker->SetQuit(0);
    m_worker->SetCustomData(this);
    if (!m_worker->StartThread(DownloadThreadProc, 0, m_worker)) {
        delete m_worker;
        m_worker = nullptr;
        m_workerEnded = true;
        Post(kMsgStep, kStepError, 1);
        Post(kMsgWorkerEnded, 0, 0);
    }
}

void CDownloadOwner::StopDownloadThread()
{
    if (!m_worker)
        return;
    m_worker->SetQuit(1);
    delete m_worker;
    m_worker = nullptr;
}

void CDownloadOwner::AskWorkerToQuit()
{
    if (m_worker)
        m_worker->SetQuit(1);
}

bool ReconnectPort(int baudRate, CSeriesPort* port, CDownloadOwner* owner)
{
    for (int round = 0; round < 10; ++round) {
        owner->m_sleep(1000);
        port->Close();
        if (port->Open(owner->m_portNumber, baudRate, 8, 0, 2))
            return true;
    }
    return false;
}

int RunBootSequence(CDownloadOwner* owner, CSeriesPort* port, CThread* worker, CBootData* record)
{
    auto fail = [&](int code) {
        owner->Post(kMsgStep, kStepError, code);
        return code;
    };
    auto step = [&](int code) { owner->Post(kMsgStep, kStepText, code); };

    if (!record || record->data.empty() || record->dataLength <= 0
        || static_cast<uint64_t>(record->dataLength) > record->data.size() || !worker)
        return fail(1);
    const long start = LocalSeconds();
    const auto station = static_cast<uint8_t>(owner->m_station & 0xFF);
    const uint16_t tries = kTries;

    // The port may still be open at the boot loader's rate from the record
    // before; the application always talks at 115200.
    port->Close();
    if (!port->Open(owner->m_portNumber, kBootRate, 8, 0, 2))
        return fail(2);
    step(3);

    uint8_t label[CModbusRTU::kLabelBytes] = {};
    int labelCount = 0;
    if (!owner->m_modbus.ReadElectronicLabel(port, station, &tries, label, &labelCount))
        return fail(4);
    step(5);

    std::string message;
    if (!ValidateDeviceLabel(&owner->m_catalogue, label, &labelCount, record, message)) {
        owner->m_validationMessage = message;
        return fail(6);
    }
    owner->Post(kMsgStep, kStepLabel, 0, std::vector<uint8_t>(label, label + sizeof label));
    step(7);

    uint16_t status = 0;
    if (!owner->m_modbus.ReadServoStatus(port, station, &tries, &status))
        return fail(8);
    if (status != 0x0300)
        return fail(10);
    step(9);

    uint16_t jump = 0;
    if (!owner->m_modbus.RequestJumpToBoot(port, station, &tries, &jump) || jump != 1)
        return fail(11);
    step(12);

    if (!ReconnectPort(kBootRate, port, owner))
        return fail(22);

    bool baudSet = false;
    for (int remaining = 2000; remaining > 0; remaining -= 500) {
        owner->m_sleep(500);
        if (owner->m_modbus.SetBootBaudRate(port, station, &tries, static_cast<uint16_t>(owner->m_baudIndex))) {
            baudSet = true;
            break;
        }
    }
    if (!baudSet)
        return fail(13);
    const int rate = BootBaudRate(owner->m_baudIndex);
    if (rate != 0 && rate != kBootRate) {
        port->Close();
        if (!port->Open(owner->m_portNumber, rate, 8, 0, 2))
            return fail(2);
    }
    step(14);

    if (!owner->m_modbus.SetRequestFormat(port, station, &tries, 0, static_cast<uint8_t>(record->dataType)))
        return fail(15);

    std::string fileName = owner->m_packagePath;
    const auto cut = fileName.find_last_of("\\/");
    if (cut != std::string::npos && cut != 0)
        fileName = fileName.substr(cut + 1);

    CYModemProtocol sender(owner, owner->m_blockCrc ? CYModemProtocol::BlockCrc::Standard
                                                    : CYModemProtocol::BlockCrc::Drive);
    step(17);
    const bool sent = sender.YModemSendFile(record->dataLength, port, fileName, record->data.data());
    const long elapsed = LocalSeconds() - start;
    if (!sent)
        return fail(18);
    owner->Post(kMsgStep, kStepSuccess, elapsed);
    return 0;
}

uint32_t DownloadThreadProc(void* param)
{
    auto* self = static_cast<CThread*>(param);
    auto* owner = self ? static_cast<CDownloadOwner*>(self->GetCustomData()) : nullptr;
    if (!owner)
        return 0;
    if (self->IsQuit()) {
        owner->m_workerEnded = true;
        return 0;
    }
    owner->Post(kMsgProgress, kProgressStart, 0);
    int result = 1;
    const uint16_t tries = kTries;
    int total = 0;
    for (int i = 0; i < owner->m_records.Count(); ++i)
        total += owner->m_records.At(i) && owner->m_records.At(i)->checked ? 1 : 0;
    // A record counts as burnt only when its closing format announcement was
    // heard too; once one record has failed, no later one may show the
    // download as a success.
    bool failed = false;
    int ordinal = 0;
    for (int i = 0; i < owner->m_records.Count(); ++i) {
        CBootData* record = owner->m_records.At(i);
        if (!record || !record->checked)
            continue;
        if (self->IsQuit())
            break;
        LoaderMessage running;
        running.id = kMsgProgress;
        running.wparam = kProgressRecord;
        running.lparam = ++ordinal;
        running.total = total;
        owner->PostLoaderMessage(running);
        owner->m_currentLength = record->dataLength;
        if (RunBootSequence(owner, &owner->m_port, self, record) != 0) {
            result = 0;
            owner->Post(kMsgProgress, kProgressDone, 0);
            break;
        }
        owner->m_sleep(300);
        if (owner->m_modbus.SetRequestFormat(&owner->m_port, static_cast<uint8_t>(owner->m_station & 0xFF), &tries,
                                             owner->m_runAfterDownload ? 1 : 0,
                                             static_cast<uint8_t>(record->dataType))) {
            owner->Post(kMsgStep, kStepText, 16);
            result = 16;
        } else {
            owner->Post(kMsgStep, kStepError, 15);
            result = 15;
            failed = true;
        }
        owner->Post(kMsgProgress, kProgressDone, failed ? 0 : 1);
    }
    owner->m_port.Close();
    owner->m_workerEnded = true;
    owner->Post(kMsgWorkerEnded, 0, 0);
    return static_cast<uint32_t>(result);
}
