#pragma once
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EcatSysParam.h"

class CSingleInstance;

namespace ecat {

class CMainFrame;

// The EtherCAT program's application object: it owns the settings object
// for the whole run and runs the start-up (single instance, language,
// settings, fault dictionary, main frame with its scan dialog).
class CQuillfenApp {
 public:
  static constexpr char kInstanceName[] = "KorvoMultiTool";

  // The adapters the scan dialog probes: empty, every Ethernet adapter of
  // the machine. A probe sets every slave it reaches back to INIT, so a
  // caller that shares the machine with other segments names its own.
  using AdapterSource = std::function<std::vector<std::string>()>;
  explicit CQuillfenApp(AdapterSource adapters = {});
  ~CQuillfenApp();
  CQuillfenApp(const CQuillfenApp&) = delete;
  CQuillfenApp& operator=(const CQuillfenApp&) = delete;

  // False: end the process without a message loop.
  bool InitInstance(const QStringList& arguments = {});
  int ExitInstance();
  // What the start-up gives every window once the language is chosen: Qt's
  // own texts in that language, dialog frames on modal dialogs, the
  // program's name and its picture.
  static void SetUpDesktop();

  CSysParam& Settings() { return m_settings; }
  CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
  const std::string& LanguageFilePath() const { return m_strLanguageFile; }

 private:
  std::string m_strLanguageFile;
  std::string m_strSettingsFile;
  AdapterSource m_adapters;
  std::unique_ptr<CSingleInstance> m_pInstance;
  CSysParam m_settings;
  std::unique_ptr<CMainFrame> m_pMainFrame;
};

}  // namespace ecat
