#pragma once
// The parameter editor in an MDI area against the simulated drive, with the
// file dialogs, the factory password and the prompts scripted: the fixture
// of the editor's window tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <string>

#include "CDriveCommands.h"
#include "CParaFrame.h"
#include "CParaModel.h"
#include "CParaView.h"
#include "CScriptedPrompt.h"
#include "LanguageTexts.h"
#include "ModalHelpers.h"
#include "ParamWindowServices.h"
#include "ParamsFixture.h"

namespace paramtest {

inline QApplication*& AppObject() {
  static QApplication* app = nullptr;
  return app;
}

inline QApplication* App() {
  static int argc = 1;
  static char name[] = "params_editor_test";
  static char* argv[] = {name, nullptr};
  if (!AppObject()) AppObject() = new QApplication(argc, argv);
  return AppObject();
}

// The application object goes when the tests are done.
class AppEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    delete AppObject();
    AppObject() = nullptr;
  }
};
inline const auto* const g_env = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

using twtest::WaitFor;
using twtest::WhenShown;

class ParamWindowsTest : public ParamsDriveTest {
 protected:
  void SetUp() override {
    App();
    ParamsDriveTest::SetUp();
    const std::string lang = m_data.data + "lang.ini";
    ASSERT_TRUE(tw::WriteGbkTextFile(lang,
                                     "[String]\r\nIDS_DlgParamDownload_3=读取%s(%s)失败\r\n"
                                     "IDS_DlgParamUpload_3=写入%s(%s)失败\r\nIDS_ParaView_84=自定义参数\r\n"
                                     "IDS_ParaView_73=无法写入参数文件：%s\r\n"
                                     "IDS_ParaView_96=以下参数行未载入：\r\nIDS_DlgParamUploadList_3=（无设定值，不写入）\r\n"));
    SetLanguageFilePath(lang);
    ParamWindowServices::Reset();
    ParamWindowServices& s = ParamWindowServices::Instance();
    s.factoryPermissionReported = [](CParamTarget&) { return false; };
    s.factoryPassword = [this](QWidget*) { return m_factoryOk; };
    s.openFile = [this](QWidget*, const QString&, const QString&, const QString&) { return m_openPath; };
    s.saveFile = [this](QWidget*, const QString&, const QString& name, const QString&, const QString&) {
      m_offeredName = name;
      return m_savePath;
    };
    m_area = std::make_unique<QMdiArea>();
    m_area->resize(1400, 900);
    m_area->show();
    m_frame = OpenParameterFrame(m_area.get(), *m_sys);
    m_view = m_frame->View();
    m_view->UpdateConnectedControls();
  }
  void TearDown() override {
    m_area.reset();
    // A watch pass of the windows gone may still be reading through the
    // drive: it ends before the drive goes.
    CDriveCommands::DrainReleased(5000);
    ParamWindowServices::Reset();
    SetLanguageFilePath("");
    ParamsDriveTest::TearDown();
  }

  void ChooseGroup(const std::string& group) {
    for (QTreeWidgetItemIterator it(m_view->Tree()); *it; ++it)
      if ((*it)->data(0, Qt::UserRole).toString().toStdString() == group) {
        m_view->Tree()->setCurrentItem(*it);
        return;
      }
    FAIL() << "no tree item for group " << group;
  }
  // The command's drive work is over: its dialogs ended, its messages shown.
  bool WaitIdle(int ms = 15000) {
    return WaitFor([&] { return m_view && !m_view->Busy(); }, ms);
  }
  int Row(const std::string& code) {
    auto codes = m_view->Display().Codes();
    for (size_t i = 0; i < codes.size(); ++i)
      if (codes[i] == code) return static_cast<int>(i);
    return -1;
  }
  QString Cell(const std::string& code, int column) {
    return m_view->Model()->index(Row(code), column).data().toString();
  }
  void ClickTick(const std::string& code) {
    QTableView* list = m_view->List();
    const QModelIndex index = m_view->Model()->index(Row(code), 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
  }

  CScriptedPrompt m_prompt;
  std::unique_ptr<QMdiArea> m_area;
  CParaFrame* m_frame = nullptr;
  CParaView* m_view = nullptr;
  bool m_factoryOk = false;
  QString m_openPath, m_savePath, m_offeredName;
};

}  // namespace paramtest
