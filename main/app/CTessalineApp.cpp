#include "CTessalineApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSettings>

#include "common/ini/FileErrorText.h"

#include "CDriveCommands.h"
#include "CAboutDlg.h"
#include "CMainFrame.h"
#include "CPrompt.h"
#include "DriveServices.h"
#include "CSingleInstance.h"
#include "DataPrompts.h"
#include "DialogFrames.h"
#include "EmergencyStopReach.h"
#include "QtTranslations.h"
#include "SettingsWarnings.h"
#include "LanguageTexts.h"
#include "common/ini/DataFolder.h"
#include "common/ini/ThreadLocale.h"

namespace {
CTessalineApp* g_app = nullptr;
}

CTessalineApp::CTessalineApp() {
  if (g_app == nullptr) g_app = this;
}

CTessalineApp::~CTessalineApp() {
  m_pMainFrame.reset();
  // Windows that went with the frame (a card's own windows) may still be
  // writing their close commands: the drive access they use goes next.
  CDriveCommands::DrainReleased(3000);
  // Saved while the user can still be told that config.ini was not written
  // (the settings' own save at their end repeats it, writing nothing new).
  if (!m_settings.m_strConfigPath.empty() && !m_settings.SaveSettings())
    dataprompt::Show(nullptr, tw::SettingsWriteFailure(m_settings.m_strConfigPath, m_settings.SaveError()));
  dataprompt::SetHandler({});
  if (g_app == this) g_app = nullptr;
}

CTessalineApp* CTessalineApp::Instance() { return g_app; }

bool CTessalineApp::ProcessShellCommand(const QStringList& arguments) { return arguments.isEmpty(); }

void CTessalineApp::LoadLanguageSetting(const std::string& override) {
  m_strLanguageFile = ::LoadLanguageSetting(override, m_strSettingsFile, tw::DataFolder());
}

void CTessalineApp::OpenInnerDatabase() { m_faults.LoadFaultDictionary(tw::DataFolder() + "InnerData.sqlite"); }

bool CTessalineApp::InitInstance(const QStringList& arguments) {
  // Single instance.
  m_pInstance = std::make_unique<CSingleInstance>(CSingleInstance::ProgramInstanceName(kInstanceName));
  if (!m_pInstance->Claim()) return false;

  m_strExeFolder = tw::ProgramFolder();
  m_strSettingsFile = tw::DataFolder() + "setting.ini";

  LoadLanguageSetting(std::string());
  // Qt's own buttons and dialogs speak the chosen language too.
  LoadQtTranslations(tw::GetThreadLocale());
  InstallDialogFrames();
  m_settings.LoadSettings();

  QCoreApplication::setOrganizationName(QStringLiteral("Tarnwick"));
  QCoreApplication::setApplicationName(QStringLiteral("Tarnwick"));

  OpenInnerDatabase();

  // Message boxes of the data services appear as the windows' own.
  CPrompt::RouteDataPrompts();

  m_pMainFrame = std::make_unique<CMainFrame>(m_settings, m_faults);
  QObject::connect(m_pInstance.get(), &CSingleInstance::activateRequested, m_pMainFrame.get(),
                   &CMainFrame::ActivateFromSecondStart);

  if (!ProcessShellCommand(arguments)) return false;

  m_pMainFrame->showMaximized();
  m_pMainFrame->setWindowTitle(QString::fromStdString(m_settings.m_branding.SoftwareDescription));
  // What the settings' reading refused is told before the first connection.
  ShowSettingsWarnings(m_pMainFrame.get(), m_settings.SettingsWarnings());
  m_pMainFrame->OnNewDevice();
  return true;
}

int CTessalineApp::ExitInstance() {
  m_pMainFrame.reset();
  return 0;
}

void CTessalineApp::OnAppAbout() {
  CAboutDlg about(m_pMainFrame.get());
  estopreach::Exec(about);
}
