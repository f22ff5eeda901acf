#include "CQuillfenApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <utility>

#include "AppIcons.h"
#include "CEcatMainFrame.h"
#include "DialogFrames.h"
#include "QtTranslations.h"
#include "common/ini/ThreadLocale.h"
#include "CFactoryParamLoginDlg.h"
#include "CFactoryPasswordLoginDlg.h"
#include "CPrompt.h"
#include "DataPrompts.h"
#include "CSingleInstance.h"
#include "EcatWindowHooks.h"
#include "LanguageTexts.h"
#include "ParamWindowServices.h"
#include "QuillfenCommands.h"
#include "SettingsWarnings.h"
#include "common/ini/DataFolder.h"

namespace ecat {

CQuillfenApp::CQuillfenApp(AdapterSource adapters) : m_adapters(std::move(adapters)) {}

CQuillfenApp::~CQuillfenApp() {
  WindowHooks().openPoleIdentification = nullptr;
  m_pMainFrame.reset();
  // Saved while the user can still be told that config.ini was not written
  // (the settings' own save at their end repeats it, writing nothing new).
  m_settings.SaveSettingsOrTell();
  SetWindowHooks({});
  dataprompt::SetHandler({});
  ParamWindowServices::Reset();
}

bool CQuillfenApp::InitInstance(const QStringList& arguments) {
  m_pInstance = std::make_unique<CSingleInstance>(CSingleInstance::ProgramInstanceName(kInstanceName));
  if (!m_pInstance->Claim()) return false;
  m_strSettingsFile = tw::DataFolder() + "setting.ini";
  m_strLanguageFile = ::LoadLanguageSetting(std::string_view(), m_strSettingsFile, tw::DataFolder());
  SetUpDesktop();
  m_settings.LoadSettings();
  QCoreApplication::setOrganizationName(QStringLiteral("Quillfen_EtherCAT"));
  m_settings.m_ErrorDictionary.LoadFaultDictionary(tw::DataFolder() + "InnerData.sqlite");

  // The core's and the data services' messages and questions appear as the
  // windows' own.
  CPrompt::RouteDataPrompts();
  auto& services = ParamWindowServices::Instance();
  services.factoryPassword = &CFactoryPasswordLoginDlg::Ask;
  services.factoryPermission = &CFactoryParamLoginDlg::Ask;

  if (!arguments.isEmpty()) return false;
  m_pMainFrame = std::make_unique<CMainFrame>(m_settings, m_adapters);
  QObject::connect(m_pInstance.get(), &CSingleInstance::activateRequested, m_pMainFrame.get(),
                   &CMainFrame::ActivateFromSecondStart);
  // The pole check's Yes opens the pole identification (on the window's
  // thread: the check may ask from a worker).
  CMainFrame* frame = m_pMainFrame.get();
  WindowHooks().openPoleIdentification = [frame] {
    QMetaObject::invokeMethod(frame, [frame] { frame->ExecuteCommand(qcmd::kPoleIdentify); }, Qt::QueuedConnection);
  };
  // The main window stands as it will be before the scan dialog opens on it.
  m_pMainFrame->showMaximized();
  m_pMainFrame->setWindowTitle(QString::fromUtf8(CMainFrame::kTitle));
  // What the settings' reading refused is told before the first scan.
  ShowSettingsWarnings(m_pMainFrame.get(), m_settings.SettingsWarnings());
  m_pMainFrame->RebuildProject();
  return true;
}

void CQuillfenApp::SetUpDesktop() {
  // The shared windows' captions and titles name the program.
  QCoreApplication::setApplicationName(QStringLiteral("Quillfen"));
  // Qt's own buttons and dialogs speak the chosen language too.
  LoadQtTranslations(tw::GetThreadLocale());
  InstallDialogFrames();
  QApplication::setWindowIcon(appicons::Icon(QStringLiteral("quillfen")));
}

int CQuillfenApp::ExitInstance() {
  WindowHooks().openPoleIdentification = nullptr;
  m_pMainFrame.reset();
  return 0;
}

}  // namespace ecat
