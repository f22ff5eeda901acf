#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CDBPARAMETER.h"

class CInterfaceModbusRtu;
class CThread;

// Servo state from bits 13-12 of the status word 0x2028.
enum DriveState : int { kDriveNoAnswer = 0, kDriveReady = 1, kDriveEnabled = 2, kDriveFault = 3, kDriveNotReady = 4 };

int GetDriveState(CInterfaceModbusRtu* drive, int tries);
// Ready: TRUE silently. Otherwise one message box owned by owner, FALSE.
int CheckServoReady(void* owner, CInterfaceModbusRtu* drive);
// Why a drive in this state (GetDriveState) may not be switched on; null
// when it is ready.
const char* ServoNotReadyText(int driveState);

int HasFactoryPasswordParameter(const std::vector<CDBPARAMETER>& list);
int IsPoleIdentifyFamily(int deviceType);
int ModelHasExtendedFaultInfo(int modelCode);
// Help folder of a model's series ("ER/", "EL/", ...).
std::string HelpSeriesFolder(int modelCode);
// Folder below Help/ of a thread locale's pages ("english_US/"); empty for
// the first language, whose pages are Help/ itself.
std::string HelpLanguageFolder(int locale);
// file:// address of a parameter's help page in the thread's language,
// falling back to the general page, then to the first language's pages,
// and then to blank.html.
std::string GetHelpPageUrl(const std::string& pageName, std::string& out, int modelCode);
std::string RemoveFileExtension(const std::string& fileName);

// Register polling: waits for a register to reach a done or failed value.
// Report codes: 2 still waiting (percent), 1 done, 0 read failed, time
// limit passed or cancelled, -1 failed value read. cancel, when given, is
// looked at before each read.
using PollReport = std::function<void(int code, int percent)>;
void PollRegisterRoutine(CThread* thread, CInterfaceModbusRtu* drive, uint16_t reg, int doneValue, int failedValue,
                         int limitMs, const PollReport& report, const std::atomic<bool>* cancel = nullptr);
