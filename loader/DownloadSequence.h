#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CBootData.h"
#include "LoaderModbusRTU.h"
#include "CSeriesPort.h"
#include "Catalogue.h"
#include "ICallbackEvent.h"

class CThread;

// Messages the download worker posts to its owner.
enum LoaderMessageId {
    kMsgProgress = 0x401,  // wparam 0 start, 1 record begins, 2 percent, 3 record finished (lparam success)
    kMsgStep = 0x403,      // wparam 0 label, 1 step, 2 error, 3 success (lparam seconds)
    kMsgWorkerEnded = 0x404,  // the worker has returned: the owner may unlock its inputs
};
enum ProgressKind { kProgressStart = 0, kProgressRecord = 1, kProgressPercent = 2, kProgressDone = 3 };
enum StepKind { kStepLabel = 0, kStepText = 1, kStepError = 2, kStepSuccess = 3 };

struct LoaderMessage {
    int id = 0;
    int wparam = 0;
    long lparam = 0;
    long total = 0;              // (kMsgProgress, kProgressRecord): lparam of total records
    std::vector<uint8_t> label;  // the label copy of (kMsgStep, kStepLabel)
};

// Step and error texts of the download; empty for codes without one.
std::string DownloadStepText(int code);
std::string DownloadErrorText(int code);
std::string DownloadLengthStepText(int64_t length);  // step 17
std::string DownloadSuccessText(long seconds);       // "\r\n烧录成功，共耗时%lds"

// Baud table: index 0-7 -> rate; 0 for an index outside it.
int BootBaudRate(int index);

// Everything the download worker works on, owned by the download dialog.
// The worker reads the settings, which the dialog fixes when it starts the
// worker, and reports only through PostLoaderMessage.
class CDownloadOwner : public ICallbackEvent {
public:
    CDownloadOwner();
    ~CDownloadOwner() override;

    // ICallbackEvent: progress and step reports become posted messages.
    int Notify(int type, int first, int second) override;
    bool IsQuit() override;

    // Called on the worker thread; must queue the message for the owner's thread.
    virtual void PostLoaderMessage(const LoaderMessage& message) = 0;

    void StartDownloadThread();
    // Raises the quit flag and waits for the worker to return.
    void StopDownloadThread();
    // Raises the quit flag only: the worker ends at its next check.
    void AskWorkerToQuit();
    bool WorkerRunning() const { return m_worker != nullptr; }
    // The worker's routine has returned (or none was started): its join
    // does not wait for the line.
    bool WorkerEnded() const { return m_workerEnded.load(); }

    CBootDataList m_records;
    CCatalogue m_catalogue;
    CModbusRTU m_modbus;
    CSeriesPort m_port;
    CThread* m_worker = nullptr;
    std::atomic<bool> m_workerEnded {true};

    int m_station = 1;
    bool m_runAfterDownload = true;
    int m_portNumber = 0;
    int m_baudIndex = 0;
    std::atomic<int64_t> m_currentLength {0};  // written by the worker, shown by step 17
    std::string m_validationMessage;
    std::string m_packagePath;
    // The block check of the YModem transfer; only tests change it.
    int m_blockCrc = 0;

    // The fixed waits of the sequence (1000, 500 and 300 ms); tests shorten them.
    std::function<void(int ms)> m_sleep;

    void Post(int id, int wparam, long lparam, std::vector<uint8_t> label = {});
};

uint32_t DownloadThreadProc(void* param);
int RunBootSequence(CDownloadOwner* owner, CSeriesPort* port, CThread* worker, CBootData* record);
bool ReconnectPort(int baudRate, CSeriesPort* port, CDownloadOwner* owner);
