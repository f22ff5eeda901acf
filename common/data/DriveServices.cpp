#include "DriveServices.h"

#include <filesystem>
#include <vector>

#include "CInterfaceModbusRtu.h"
#include "CThread.h"
#include "DataPrompts.h"
#include "PoleRule.h"
#include "common/ini/DataFolder.h"
#include "common/ini/ThreadLocale.h"

int GetDriveState(CInterfaceModbusRtu* drive, int tries) {
  uint32_t v = 0;
  if (drive == nullptr || !drive->ReadRegister16(0x2028, v, tries)) return kDriveNoAnswer;
  switch ((v >> 12) & 3u) {
    case 1: return kDriveReady;
    case 2: return kDriveEnabled;
    case 3: return kDriveFault;
    default: return kDriveNotReady;
  }
}

const char* ServoNotReadyText(int driveState) {
  switch (driveState) {
    case kDriveReady: return nullptr;
    case kDriveEnabled: return "设备使能冲突！";
    case kDriveFault: return "设备故障！";
    case kDriveNotReady: return "设备未准备好！";
    default: return "设备通信已断开！";
  }
}

int CheckServoReady(void* owner, CInterfaceModbusRtu* drive) {
  const char* text = ServoNotReadyText(GetDriveState(drive, 10));
  if (!text) return 1;
  dataprompt::Show(owner, text, dataprompt::kOk);
  return 0;
}

int HasFactoryPasswordParameter(const std::vector<CDBPARAMETER>& list) {
  for (const CDBPARAMETER& p : list)
    if (p.IsNeedFactoryPassword) return 1;
  return 0;
}

int IsPoleIdentifyFamily(int deviceType) {
  return polerule::FamilyNeeds(polerule::SerialNeeds(), static_cast<uint32_t>(deviceType)) ? 1 : 0;
}

int ModelHasExtendedFaultInfo(int modelCode) {
  switch (modelCode) {
    case 2: case 3: case 31: case 33: case 35: case 42: return 1;
    default: return 0;
  }
}

std::string HelpSeriesFolder(int modelCode) {
  switch (modelCode) {
    case 2: case 33: return "EL/";
    case 6: case 21: case 23: case 32: return "PR/";
    case 7: case 22: case 34: return "PL/";
    case 11: case 13: return "PNR/";
    case 12: return "PNL/";
    default: return "ER/";
  }
}

std::string HelpLanguageFolder(int locale) {
  switch (locale) {
    case 1028: return "chinese_T/";
    case 1033: return "english_US/";
    default: return std::string();
  }
}

std::string GetHelpPageUrl(const std::string& pageName, std::string& out, int modelCode) {
  namespace fs = std::filesystem;
  // Help sits beside the data folder (both beside the program by default).
  std::string folder = tw::DataFolder();
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  const size_t slash = folder.rfind('/');
  const std::string root = (slash == std::string::npos ? tw::ProgramFolder() : folder.substr(0, slash + 1)) + "Help/";
  std::error_code ec;
  // The pages of the language shown first, then those of the first language.
  std::vector<std::string> roots;
  const std::string language = HelpLanguageFolder(tw::GetThreadLocale());
  if (!language.empty() && fs::is_directory(root + language, ec)) roots.push_back(root + language);
  roots.push_back(root);
  for (const std::string& r : roots) {
    const std::string inSeries = r + HelpSeriesFolder(modelCode) + pageName + ".html";
    const std::string general = r + pageName + ".html";
    if (fs::exists(inSeries, ec)) return out = "file://" + inSeries;
    if (fs::exists(general, ec)) return out = "file://" + general;
  }
  return out = "file://" + roots.front() + "blank.html";
}

std::string RemoveFileExtension(const std::string& fileName) {
  size_t dot = fileName.rfind('.');
  return dot == std::string::npos ? std::string() : fileName.substr(0, dot);
}

void PollRegisterRoutine(CThread* thread, CInterfaceModbusRtu* drive, uint16_t reg, int doneValue, int failedValue,
                         int limitMs, const PollReport& report, const std::atomic<bool>* cancel) {
  int elapsed = 0;
  while (thread == nullptr || !thread->IsQuit()) {
    if (cancel != nullptr && cancel->load()) {
      report(0, 0);
      return;
    }
    // A limit of 0 or less has no share to show; it ends after one poll.
    const int progress = limitMs > 0 ? static_cast<int>(static_cast<long long>(elapsed) * 100 / limitMs) : 100;
    if (elapsed > limitMs) {
      report(0, 0);
      return;
    }
    uint32_t v = 0;
    if (drive == nullptr || !drive->ReadRegister16(reg, v, 10)) {
      report(0, 0);
      return;
    }
    if (static_cast<int>(v) == doneValue) {
      report(1, 0);
      return;
    }
    if (static_cast<int>(v) == failedValue) {
      report(-1, 0);
      return;
    }
    if (thread) thread->WaitQuit(100);
    else CThread::Pause(100);
    elapsed += 100;
    report(2, progress > 100 ? 100 : progress);
    if (thread && thread->IsQuit()) return;
  }
}
