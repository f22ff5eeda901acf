#pragma once
#include <QStringList>
#include <memory>
#include <string>

#include "CErrorDictionary.h"
#include "CSysParam.h"

class CMainFrame;
class CSingleInstance;

// The main program's application object: it owns the settings and catalogue
// object for the whole run, runs the start-up (single instance, language,
// configuration, fault dictionary, main frame, then the add-device dialog)
// and ends the run.
class CTessalineApp {
 public:
  // The name a running copy claims; a second start brings that copy forward.
  static constexpr char kInstanceName[] = "KorvoServo";

  CTessalineApp();
  ~CTessalineApp();
  CTessalineApp(const CTessalineApp&) = delete;
  CTessalineApp& operator=(const CTessalineApp&) = delete;

  static CTessalineApp* Instance();

  // False: end the process without a message loop.
  bool InitInstance(const QStringList& arguments = {});
  int ExitInstance();

  // The language choice: sets the language file path and the thread locale
  // and writes the value back to setting.ini.
  void LoadLanguageSetting(const std::string& override);
  void OpenInnerDatabase();
  // The program takes no options and opens no documents: any argument is
  // refused.
  static bool ProcessShellCommand(const QStringList& arguments);

  const std::string& LanguageFilePath() const { return m_strLanguageFile; }
  const std::string& SettingsFilePath() const { return m_strSettingsFile; }
  const std::string& ProgramFolder() const { return m_strExeFolder; }
  CSysParam& Settings() { return m_settings; }
  CErrorDictionary& FaultDictionary() { return m_faults; }
  CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
  CSingleInstance* SingleInstance() const { return m_pInstance.get(); }

  void OnAppAbout();

 private:
  std::string m_strLanguageFile;
  std::string m_strSettingsFile;
  std::string m_strExeFolder;
  CSysParam m_settings;
  CErrorDictionary m_faults;
  std::unique_ptr<CSingleInstance> m_pInstance;
  std::unique_ptr<CMainFrame> m_pMainFrame;
};
