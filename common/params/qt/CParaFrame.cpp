#include "CParaFrame.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

#include "AppIcons.h"
#include "CParaView.h"
#include "CParamTarget.h"
#include "LanguageTexts.h"
#include "ParamLang.h"

CParaFrame::CParaFrame(CParamTarget& sys, QWidget* parent) : QMainWindow(parent) {
  m_view = new CParaView(sys, this);
  setCentralWidget(m_view);
  m_toolBar = addToolBar(QStringLiteral("Param Bar"));
  m_toolBar->setObjectName(QStringLiteral("ParamBar"));
  m_toolBar->setMovable(false);
  m_toolBar->setIconSize(QSize(24, 24));
  struct Command {
    int id;
    const char* tip;
    QString prompt;
    QKeySequence key;
    bool onBar;
    const char* icon;
  } commands[] = {
      {CParaView::ID_SELECT_ALL, "本页全选,快捷键Ctrl+1", LangText(GetLangString("IDS_ParaFrame_1")), QKeySequence("Ctrl+1"), true, "select-all"},
      {CParaView::ID_UNSELECT_ALL, "本页取消,快捷键Ctrl+2", LangText(GetLangString("IDS_ParaFrame_2")), QKeySequence("Ctrl+2"), true, "unselect-all"},
      {CParaView::ID_OPEN_RECIPE, "打开配方,快捷键Ctrl+5", LangText(GetLangString("IDS_ParaFrame_5")), QKeySequence("Ctrl+5"), true, "open-recipe"},
      {CParaView::ID_SAVE_RECIPE, "保存配方,快捷键Ctrl+6", LangText(GetLangString("IDS_ParaFrame_6")), QKeySequence("Ctrl+6"), true, "save-recipe"},
      {CParaView::ID_COMPARE_FILES, "参数文件对比", LangText(GetLangString("IDS_ParaFrame_9")), QKeySequence(), true, "compare-files"},
      {CParaView::ID_PREV_GROUP, "前一次编辑组", QString(), QKeySequence("Ctrl+Up"), true, "prev-group"},
      {CParaView::ID_NEXT_GROUP, "后一次编辑组", QString(), QKeySequence("Ctrl+Down"), true, "next-group"},
      {CParaView::ID_READ, "参数读取,快捷键Ctrl+3", LangText(GetLangString("IDS_ParaFrame_3")), QKeySequence("Ctrl+3"), false, "read"},
      {CParaView::ID_WRITE, "参数写入,快捷键Ctrl+4", LangText(GetLangString("IDS_ParaFrame_4")), QKeySequence("Ctrl+4"), false, "write"},
      {CParaView::ID_CUSTOM_GROUPS, "自定义功能码组,快捷键Ctrl+8", LangText(GetLangString("IDS_ParaFrame_8")), QKeySequence("Ctrl+8"), false, "custom-groups"},
  };
  for (const Command& c : commands) {
    auto* a = new QAction(appicons::Icon(c.icon), QString::fromUtf8(c.tip), this);
    a->setData(c.id);
    a->setToolTip(QString::fromUtf8(c.tip));
    a->setStatusTip(c.prompt.isEmpty() ? QString::fromUtf8(c.tip) : c.prompt);
    if (!c.key.isEmpty()) {
      a->setShortcut(c.key);
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    const int id = c.id;
    connect(a, &QAction::triggered, m_view, [this, id] { m_view->OnCommand(id); });
    addAction(a);
    // The commands that start drive work wait while the view's work is under way.
    if (id == CParaView::ID_READ || id == CParaView::ID_WRITE || id == CParaView::ID_SAVE_RECIPE)
      connect(m_view, &CParaView::BusyChanged, a, [a](bool busy) { a->setEnabled(!busy); });
    if (c.onBar) {
      m_toolBar->addAction(a);
      if (id == CParaView::ID_UNSELECT_ALL || id == CParaView::ID_SAVE_RECIPE || id == CParaView::ID_COMPARE_FILES)
        m_toolBar->addSeparator();
    }
  }
}

CParaFrame::~CParaFrame() { emit FrameDestroyed(); }

QAction* CParaFrame::Action(int command) const {
  for (QAction* a : actions())
    if (a->data().toInt() == command) return a;
  return nullptr;
}

CParaFrame* OpenParameterFrame(QMdiArea* area, CParamTarget& sys) {
  for (QMdiSubWindow* sub : area->subWindowList())
    if (auto* frame = qobject_cast<CParaFrame*>(sub->widget())) {
      area->setActiveSubWindow(sub);
      sub->showMaximized();
      return frame;
    }
  auto* frame = new CParaFrame(sys);
  QMdiSubWindow* sub = area->addSubWindow(frame);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWindowTitle(LangText(GetLangString("IDS_MainFrm_8")));
  sub->setGeometry(0, 0, std::max(100, area->width() - 4), std::max(100, area->height() - 48));
  sub->showMaximized();
  return frame;
}
