#include "CParaView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include "AppIcons.h"
#include "CMyListCtrl.h"
#include "CParamTransferDlg.h"
#include "CParaModel.h"
#include "CParamTarget.h"
#include "CSysParam.h"
#include "CTipEdit.h"
#include "DriveServices.h"
#include "LanguageTexts.h"
#include "ParamLang.h"
#include "ParamWindowServices.h"
#include "TranslateDialog.h"
#include "ValueTextWatch.h"

namespace {

constexpr int kGroupRole = Qt::UserRole;
// Tree key of the custom group (group numbers are digits and letters).
const std::string kCustomKey = "*custom*";
const QString kSearchTip = QStringLiteral("通信地址或名称");

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A group's tree picture follows the length of its number (one picture per
// level; the fifth level and below have none).
QIcon GroupIcon(const std::string& group) {
  return appicons::ParamTreeIcon(static_cast<int>(std::min<size_t>(group.size(), 4)));
}

}  // namespace

CParaView::CParaView(CParamTarget& sys, QWidget* parent)
    : QWidget(parent), CDriveWindow(this), m_sys(sys), m_display(sys), m_watched(std::make_shared<WatchedCodes>()) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  BuildControls();
  // Initial update: the tree, the list, the disabled drive controls, the
  // search tip, access level 0 and the live refresh (switched on).
  m_liveRefresh->setChecked(true);
  m_level->setCurrentIndex(0);
  m_display.SetAccessLevel(0);
  FillGroupTree();
  for (int id : {kReadTicked, kWriteTicked, kReadSaveAll, kReadSaveTicked}) m_buttons[id]->setEnabled(false);
  m_liveRefresh->setEnabled(false);
  m_search->SetTipText(kSearchTip);
  m_search->setText(kSearchTip);
  SelectTreeItem(m_root, false);
  m_timer = startTimer(500);
  StartRefresh();
}

// The queue, released with the form, ends the refresh; a command still
// queued (a store) goes on within its bound. A transfer dialog still open
// goes first: its transfer is told to stop before the set values go.
CParaView::~CParaView() {
  for (CParamTransferDlg* d : findChildren<CParamTransferDlg*>()) delete d;
  StopRefresh();
  m_display.ClearHistory();
  // Closing the editor drops every tick and set value.
  m_sys.OnParameterEditorClosed();
}

QPushButton* CParaView::Button(int id) const {
  auto it = m_buttons.find(id);
  return it == m_buttons.end() ? nullptr : it->second;
}

void CParaView::BuildControls() {
  // The top row, left to right: legend, transfer buttons, compare; search
  // and access level at the right end. Laid out by Qt, so a narrow view
  // squeezes the gaps and never lays one control over another.
  auto* top = new QHBoxLayout;
  m_topRow = top;
  top->setContentsMargins(1, 2, 1, 1);
  top->setSpacing(4);
  // Legend: swatch colours are the list's cell colours.
  struct Legend {
    int swatch, label;
    const char* text;
    QColor colour;
    int row, column;
  } legends[] = {{6690, 6569, "出厂不同", QColor(168, 168, 168), 0, 0},
                 {6689, 6568, "重新上电", QColor(255, 151, 128), 0, 1},
                 {6691, 6693, "停机设定", QColor(255, 255, 0), 1, 0},
                 {6692, 6694, "不可修改", QColor(223, 234, 250), 1, 1}};
  m_legend = new QWidget(this);
  auto* legendGrid = new QGridLayout(m_legend);
  legendGrid->setContentsMargins(2, 0, 2, 0);
  legendGrid->setHorizontalSpacing(3);
  legendGrid->setVerticalSpacing(2);
  for (const Legend& l : legends) {
    auto* sw = new QLabel(m_legend);
    sw->setAutoFillBackground(true);
    QPalette pal = sw->palette();
    pal.setColor(QPalette::Window, l.colour);
    sw->setPalette(pal);
    sw->setFixedSize(25, 25);
    SetControlId(sw, l.swatch);
    auto* label = new QLabel(QString::fromUtf8(l.text), m_legend);
    SetControlId(label, l.label);
    legendGrid->addWidget(sw, l.row, l.column * 2);
    legendGrid->addWidget(label, l.row, l.column * 2 + 1);
  }
  legendGrid->setColumnMinimumWidth(1, 80);
  top->addWidget(m_legend);
  const std::string resetText = m_sys.ResetTickedText();
  struct ButtonDef {
    int id;
    const char* text;
    const char* tip;
    const char* icon;
  } buttons[] = {{kReadSaveAll, "上传保存所有", "将驱动器'所有参数'上传并保存文件", "upload-save-all"},
                 {kReadSaveTicked, "上传保存勾选", "将'所有勾选参数'上传并保存文件", "upload-save-ticked"},
                 {kReadTicked, "上传勾选项", "将'当前页'勾选参数从驱动器上传", "read"},
                 {kWriteTicked, "下载勾选项", "将'当前页'勾选参数下载至驱动器", "write"},
                 {kResetTicked, resetText.c_str(), "将'当前页'勾选参数设定列初始化为出厂值", "reset-ticked"}};
  for (const ButtonDef& b : buttons) {
    auto* w = new QPushButton(appicons::Icon(b.icon), QString::fromUtf8(b.text), this);
    w->setIconSize(QSize(32, 32));
    w->setToolTip(QString::fromUtf8(b.tip));
    w->setProperty("words", w->text());
    w->setFixedHeight(60);
    // Narrower than its words: the button shows its picture alone.
    w->setMinimumWidth(48);
    w->setMaximumWidth(160);
    w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    SetControlId(w, b.id);
    m_buttons[b.id] = w;
    top->addWidget(w, 1);
  }
  connect(m_buttons[kReadSaveAll], &QPushButton::clicked, this, [this] { ReadAndSave(false); });
  connect(m_buttons[kReadSaveTicked], &QPushButton::clicked, this, [this] { ReadAndSave(true); });
  connect(m_buttons[kReadTicked], &QPushButton::clicked, this, [this] { ReadTicked(); });
  connect(m_buttons[kWriteTicked], &QPushButton::clicked, this, [this] { WriteTicked(); });
  connect(m_buttons[kResetTicked], &QPushButton::clicked, this, [this] { ResetTicked(); });

  m_compare = new QToolButton(this);
  m_compare->setText(QStringLiteral("比较"));
  m_compare->setIcon(appicons::Icon("compare"));
  m_compare->setIconSize(QSize(32, 32));
  m_compare->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  m_compare->setPopupMode(QToolButton::MenuButtonPopup);
  m_compare->setFixedHeight(60);
  m_compare->setMinimumWidth(120);
  SetControlId(m_compare, kCompareButton);
  m_compareMenu = new QMenu(m_compare);
  for (auto [id, text] : std::vector<std::pair<int, const char*>>{
           {ID_SET_VS_FACTORY, "设定值 VS 出厂值"}, {ID_CURRENT_VS_FACTORY, "当前值 VS 出厂值"},
           {ID_SET_VS_CURRENT, "设定值 VS 当前值"}}) {
    QAction* a = m_compareMenu->addAction(QString::fromUtf8(text));
    a->setCheckable(true);
    a->setData(id);
    connect(a, &QAction::triggered, this, [this, id = id] { OnCompareMode(id); });
  }
  m_compare->setMenu(m_compareMenu);
  connect(m_compare, &QToolButton::clicked, this, [this] { OnCompareMode(0); });
  top->addWidget(m_compare);
  top->addStretch(0);

  m_search = new CTipEdit(this);
  SetControlId(m_search, kSearchEdit);
  connect(m_search, &QLineEdit::returnPressed, this, [this] {
    QMetaObject::invokeMethod(
        this, [this] {
          const QString t = m_search->text();
          if (!t.isEmpty()) Search(t);
        },
        Qt::QueuedConnection);
  });
  m_searchButton = new QPushButton(this);
  m_searchButton->setIcon(appicons::Icon("search"));
  m_searchButton->setIconSize(QSize(20, 20));
  SetControlId(m_searchButton, kSearchButton);
  connect(m_searchButton, &QPushButton::clicked, this, [this] { OnSearchButton(); });
  m_level = new QComboBox(this);
  m_level->addItems({QStringLiteral("普通权限"), QStringLiteral("管理员权限※"), QStringLiteral("厂家权限●")});
  SetControlId(m_level, kAccessLevel);
  connect(m_level, &QComboBox::activated, this, [this](int index) { OnAccessLevel(index); });
  m_search->setFixedHeight(30);
  m_searchButton->setFixedSize(30, 30);
  m_level->setFixedHeight(30);
  auto* searchRow = new QHBoxLayout;
  searchRow->setSpacing(0);
  searchRow->addWidget(m_search, 1);
  searchRow->addWidget(m_searchButton);
  auto* right = new QVBoxLayout;
  right->setSpacing(0);
  right->addLayout(searchRow);
  right->addWidget(m_level);
  auto* rightSide = new QWidget(this);
  rightSide->setLayout(right);
  right->setContentsMargins(0, 0, 0, 0);
  rightSide->setMinimumWidth(150);
  rightSide->setMaximumWidth(200);
  rightSide->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  top->addWidget(rightSide, 1, Qt::AlignTop);
  m_liveRefresh = new QCheckBox(QStringLiteral("实时刷新当前值"), this);
  m_liveRefresh->hide();
  SetControlId(m_liveRefresh, kLiveRefresh);
  connect(m_liveRefresh, &QCheckBox::toggled, this, [this](bool on) { m_display.SetLiveRefresh(on); });

  // Panes: tree | (list / help), one fifth for the tree and for the help.
  m_vsplit = new QSplitter(Qt::Horizontal, this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(1, 0, 1, 0);
  column->setSpacing(1);
  column->addLayout(top);
  column->addWidget(m_vsplit, 1);
  m_tree = new QTreeWidget(m_vsplit);
  m_tree->setHeaderHidden(true);
  m_tree->setRootIsDecorated(true);
  SetControlId(m_tree, kTree);
  m_tree->viewport()->installEventFilter(this);
  m_hsplit = new QSplitter(Qt::Vertical, m_vsplit);
  m_model = new CParaModel(m_display, this);
  m_model->m_promptOwner = this;
  m_list = new CMyListCtrl(m_display, m_model, m_hsplit);
  SetControlId(m_list, kList);
  m_list->setContextMenuPolicy(Qt::CustomContextMenu);
  const int widths[] = {25, 90, 200, 200, 135, 135, 65, 200};
  for (int c = 0; c < CParaDisplay::kColumnCount; ++c) m_list->setColumnWidth(c, widths[c]);
  connect(m_list, &QTableView::clicked, this, [this](const QModelIndex& i) { OnListClicked(i); });
  connect(m_list, &QTableView::customContextMenuRequested, this, [this](const QPoint& pos) {
    QMenu* menu = BuildContextMenu();
    menu->exec(m_list->viewport()->mapToGlobal(pos));
    menu->deleteLater();
  });
  connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { UpdateVisibleRows(); });
  m_help = new QTextBrowser(m_hsplit);
  m_help->setOpenLinks(false);
  m_vsplit->setSizes({1, 4});
  m_hsplit->setSizes({4, 1});
  m_vsplit->setStretchFactor(1, 4);
  m_hsplit->setStretchFactor(0, 4);
  connect(m_vsplit, &QSplitter::splitterMoved, this, [this] { m_splitDragged = true; });
  connect(m_hsplit, &QSplitter::splitterMoved, this, [this] { m_splitDragged = true; });
  connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] {
    if (!m_filling) OnTreeSelection(m_tree->property("mouse").toBool());
  });
}

void CParaView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitTopRow();
  const int L = 1, R = width() - 1, T = 2;
  if (!m_splitDragged) {
    // One part of five for the tree, and for the help pane below the list.
    const int w = std::max(0, R - L - 5), h = std::max(0, height() - T - 66);
    m_vsplit->setSizes({w / 5, w - w / 5});
    m_hsplit->setSizes({h - h / 5, h / 5});
  }
  UpdateVisibleRows();
}

void CParaView::FitTopRow() {
  const auto buttons = {kReadSaveAll, kReadSaveTicked, kReadTicked, kWriteTicked, kResetTicked};
  if (m_topRowWidthWithWords < 0) {
    for (int id : buttons) m_buttons[id]->setText(m_buttons[id]->property("words").toString());
    m_topRow->invalidate();
    m_topRowWidthWithWords = m_topRow->sizeHint().width();
  }
  const bool words = width() >= m_topRowWidthWithWords;
  for (int id : buttons) {
    QPushButton* b = m_buttons[id];
    b->setText(words ? b->property("words").toString() : QString());
  }
}

bool CParaView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_tree->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) m_tree->setProperty("mouse", true);
    else if (event->type() == QEvent::MouseButtonRelease) m_tree->setProperty("mouse", false);
  }
  return QWidget::eventFilter(watched, event);
}

// ---- group tree -------------------------------------------------------------

int CParaView::FillGroupTree() {
  if (!m_tree) return 0;
  m_filling = true;
  m_groupItems.clear();
  m_boldItem = nullptr;
  m_tree->clear();
  m_root = new QTreeWidgetItem(m_tree, {QStringLiteral("所有参数")});
  m_root->setData(0, kGroupRole, QString());
  m_root->setIcon(0, appicons::ParamTreeIcon(0));
  for (const CGroupsVal& g : m_display.TopGroups()) {
    auto* item = new QTreeWidgetItem(m_root, {Q(g.GroupName)});
    item->setData(0, kGroupRole, Q(g.GroupNO));
    item->setIcon(0, GroupIcon(g.GroupNO));
    m_groupItems.emplace(g.GroupNO, item);
    AddSubGroups(item, g.GroupNO);
    item->setExpanded(true);
  }
  // The custom group, kept in the database, as a group of its own.
  if (m_sys.HasCustomGroups()) {
    m_sys.ReloadCustomGroups();
    auto* custom = new QTreeWidgetItem(m_root, {LangText(GetLangString("IDS_ParaView_84"))});
    custom->setData(0, kGroupRole, Q(kCustomKey));
    custom->setIcon(0, appicons::Icon("custom-groups"));
    m_groupItems.emplace(kCustomKey, custom);
  }
  m_root->setExpanded(true);
  m_filling = false;
  return 1;
}

void CParaView::AddSubGroups(QTreeWidgetItem* parent, const std::string& group) {
  for (const CGroupsVal& g : m_display.SubGroups(group)) {
    auto* item = new QTreeWidgetItem(parent, {Q(g.GroupName)});
    item->setData(0, kGroupRole, Q(g.GroupNO));
    item->setIcon(0, GroupIcon(g.GroupNO));
    m_groupItems.emplace(g.GroupNO, item);
    AddSubGroups(item, g.GroupNO);
  }
}

void CParaView::SelectTreeItem(QTreeWidgetItem* item, bool byMouse) {
  if (!item) return;
  m_tree->setProperty("mouse", byMouse);
  if (m_tree->currentItem() == item) OnTreeSelection(byMouse);
  else m_tree->setCurrentItem(item);
  m_tree->setProperty("mouse", false);
}

void CParaView::OnTreeSelection(bool byMouse) {
  QTreeWidgetItem* item = m_tree->currentItem();
  if (!item) return;
  m_help->setSource(QUrl::fromLocalFile(Q(CSysParam::GetExePath() + "Help/blank.html")));
  if (m_boldItem) {
    QFont f = m_boldItem->font(0);
    f.setBold(false);
    m_boldItem->setFont(0, f);
  }
  QFont f = item->font(0);
  f.setBold(true);
  item->setFont(0, f);
  m_boldItem = item;
  const std::string key = item->data(0, kGroupRole).toString().toStdString();
  if (key == kCustomKey) m_display.ShowCustom();
  else m_display.ShowSelection(key);
  m_model->Reset();
  UpdateVisibleRows();
  if (byMouse) m_display.PushHistory(key);
}

void CParaView::ShowTreeSelection() {
  QTreeWidgetItem* item = m_tree->currentItem();
  const std::string key = item ? item->data(0, kGroupRole).toString().toStdString() : std::string();
  if (key == kCustomKey) m_display.ShowCustom();
  else m_display.ShowSelection(key);
  m_model->Reset();
  UpdateVisibleRows();
}

void CParaView::ShowCustomGroup() {
  auto it = m_groupItems.find(kCustomKey);
  if (it == m_groupItems.end()) return;
  m_sys.ReloadCustomGroups();
  m_tree->setFocus();
  SelectTreeItem(it->second, false);
  ShowTreeSelection();
}

void CParaView::OnAccessLevel(int index) {
  if (index == m_display.AccessLevel()) return;
  if (index == 2 && !ParamWindowServices::Instance().factoryPermission(this)) {
    m_level->setCurrentIndex(m_display.AccessLevel());
    return;
  }
  const std::string current = m_display.CurrentGroup();
  QTreeWidgetItem* item = m_tree->currentItem();
  const std::string key = item ? item->data(0, kGroupRole).toString().toStdString() : std::string();
  m_display.ClearHistory();
  m_display.SetAccessLevel(index);
  FillGroupTree();
  auto it = m_groupItems.find(key);
  SelectTreeItem(it != m_groupItems.end() ? it->second : m_root, false);
}

// ---- list -------------------------------------------------------------------

void CParaView::OnListClicked(const QModelIndex& index) {
  const std::string code = m_display.CodeAt(index.row());
  if (code.empty()) return;
  std::string url;
  GetHelpPageUrl(code, url, m_sys.ModelCode());
  m_help->setSource(QUrl(Q(url)));
  if (index.column() == CParaDisplay::kTick) {
    m_display.ToggleTick(index.row());
    RepaintList();
  }
}

void CParaView::OnSearchButton() {
  const QString t = m_search->text().trimmed();
  if (t.isEmpty() || t.compare(kSearchTip, Qt::CaseInsensitive) == 0) {
    FillGroupTree();
    SelectTreeItem(m_root, false);
    return;
  }
  Search(t);
}

void CParaView::Search(const QString& text) {
  m_display.Search(text.toStdString());
  m_model->Reset();
  UpdateVisibleRows();
}

void CParaView::RepaintList() {
  m_model->Refresh();
  m_list->viewport()->update();
}

void CParaView::UpdateVisibleRows() {
  if (!m_list) return;
  int top = m_list->rowAt(0);
  if (top < 0) top = 0;
  const int rowHeight = std::max(1, m_list->verticalHeader()->defaultSectionSize());
  m_display.SetVisibleRows(top, m_list->viewport()->height() / rowHeight);
  if (m_watched) m_watched->Set(m_display.VisibleRefreshCodes());
}

// ---- live refresh -------------------------------------------------------------

void CParaView::StartRefresh() {
  if (m_refreshing) return;
  m_refreshing = true;
  m_watched->Set(m_display.VisibleRefreshCodes());
  StartWatch(ValueTextPass(m_watched, &m_sys, m_display.m_readPauseMs.load()), {}, kRefreshRestMs);
}

void CParaView::StopRefresh() {
  if (m_timer) killTimer(m_timer);
  m_timer = 0;
  m_refreshing = false;
  StopWatch();
}

void CParaView::timerEvent(QTimerEvent*) {
  UpdateConnectedControls();
  UpdateVisibleRows();
  if (m_sys.IsConnected()) RepaintList();
}

void CParaView::UpdateConnectedControls() {
  const bool on = m_sys.IsConnected();
  for (int id : {kReadTicked, kWriteTicked, kReadSaveAll, kReadSaveTicked}) m_buttons[id]->setEnabled(on && !m_busy);
  m_compare->setEnabled(!m_busy);
  m_liveRefresh->setEnabled(on);
}

void CParaView::SetBusy(bool busy) {
  if (m_busy == busy) return;
  m_busy = busy;
  UpdateConnectedControls();
  emit BusyChanged(busy);
}

// ---- commands -----------------------------------------------------------------

void CParaView::OnCommand(int id) {
  // The commands that start drive work wait until the work under way is over.
  if (m_busy && (id == ID_READ || id == ID_WRITE || id == ID_SAVE_RECIPE)) return;
  switch (id) {
    case ID_SELECT_ALL: SetTickAll(true); break;
    case ID_UNSELECT_ALL: SetTickAll(false); break;
    case ID_READ: if (m_sys.IsConnected()) ReadTicked(); break;
    case ID_WRITE: if (m_sys.IsConnected()) WriteTicked(); break;
    case ID_OPEN_RECIPE: OpenRecipe(); break;
    case ID_SAVE_RECIPE: SaveRecipe(); break;
    case ID_SAVE_MODIFIED: SaveModifiedParams(); break;
    case ID_COMPARE_FILES: OnCompareFiles(); break;
    case ID_CUSTOM_GROUPS: OnCustomGroups(); break;
    case ID_PREV_GROUP: OnPrevGroup(); break;
    case ID_NEXT_GROUP: OnNextGroup(); break;
    default: break;
  }
}
