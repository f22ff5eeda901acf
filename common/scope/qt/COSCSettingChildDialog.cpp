#include "COSCSettingChildDialog.h"
#include "ScopeScaleControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CVScope.h"
#include "ScopeRegisters.h"
#include "TypedNumber.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

const char* const kScales[32] = {
    "0.010",      "0.020",      "0.050",       "0.100",       "0.200",       "0.500",        "1.000",
    "2.000",      "5.000",      "10.000",      "20.000",      "50.000",      "100.000",      "200.000",
    "500.000",    "1000.000",   "2000.000",    "5000.000",    "10000.000",   "20000.000",    "50000.000",
    "100000.000", "200000.000", "500000.000",  "1000000.000", "2000000.000", "5000000.000",  "10000000.000",
    "20000000.000", "50000000.000", "100000000.000", "200000000.000"};

// Template channel codes; 0 leaves that channel as it is.
const int kTemplates[5][4] = {{130, 131, 133, 186}, {134, 135, 142, 143}, {138, 139, 140, 141}, {144, 145, 146, 0},
                              {130, 131, 133, 2}};

}  // namespace

COSCSettingChildDialog::COSCSettingChildDialog(const ScopeWindowContext& context, CVScope* plot, int points,
                                               QWidget* parent)
    : TCard(parent), CDriveWindow(this), m_context(context), m_plot(plot), m_points(points) {
  setParent(parent, Qt::Widget);  // a child panel, not a window of its own
  setObjectName("IDD_6247");
  BuildControls();
  // Catalogue: the first entry of a code wins.
  for (const COscChanel& row : m_context.catalogue) {
    const CChannelInfo info = ChannelInfoFromCatalogue(row);
    bool present = false;
    for (const CChannelInfo& c : m_catalogue) present |= c.code == info.code;
    if (!present) m_catalogue.push_back(info);
  }
  RefillBitList(true);
  RefillBitList(false);
  const char* templates[5] = {"位置采集", "速度采集", "转矩采集", "相电流采集", "定位时长测量"};
  for (const char* t : templates) m_templates->addItem(U(t));
  for (int k = 0; k < 4; ++k) {
    QComboBox* list = m_channel[size_t(k)];
    const QSignalBlocker block(list);
    for (size_t i = 0; i < m_catalogue.size(); ++i) {
      const std::string& name = m_catalogue[i].name;
      if ((k < 2 && (name == "DI" || name == "DO")) || (k == 2 && name == "DO") || (k == 3 && name == "DI")) continue;
      list->addItem(QString::fromStdString(name), int(i));
    }
    list->setCurrentIndex(list->count() > 0 ? 0 : -1);
  }
  // The drive's base frequency arrives when read; sampling reads it again.
  if (m_context.drive.connected()) {
    const ScopeDrive drive = m_context.drive;
    auto f = std::make_shared<BaseFrequency>();
    RunDrive([drive, f] { *f = ::ReadBaseFrequency(drive); }, [this, f] { ShowBaseFrequency(*f); });
  }
  for (int k = 0; k < 4; ++k) {
    m_plot->m_ch[size_t(k)].m_colour = kChannelColours[size_t(k)];
    m_swatch[size_t(k)]->setStyleSheet(QString("background:%1").arg(ScopeColour(kChannelColours[size_t(k)]).name()));
    m_visible[size_t(k)]->setChecked(true);
    const QSignalBlocker block(m_scale[size_t(k)]);
    for (const char* s : kScales) m_scale[size_t(k)]->addItem(s);
    m_scale[size_t(k)]->setCurrentIndex(16);
    m_plot->m_ch[size_t(k)].SetRange(-10000, 10000);
    m_scale[size_t(k)]->setEnabled(false);
  }
  m_logic->setCurrentIndex(0);
  m_conditionA->setCurrentIndex(0);
  m_conditionB->setCurrentIndex(0);
  m_continuous->setChecked(true);
  OnMethodChanged();
  m_templates->setCurrentRow(0);
  ApplyTemplate(0);
}

COSCSettingChildDialog::~COSCSettingChildDialog() = default;

void COSCSettingChildDialog::BuildControls() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 2, 4, 2);
  auto* tplBox = new QGroupBox(U("通道模版"));
  m_templates = new QListWidget;
  m_templates->setMinimumWidth(92);
  m_templates->setMaximumWidth(92);
  (new QVBoxLayout(tplBox))->addWidget(m_templates);
  row->addWidget(tplBox);

  auto* chBox = new QGroupBox(U("通道设置"));
  auto* grid = new QGridLayout(chBox);
  grid->setVerticalSpacing(2);
  for (int k = 0; k < 4; ++k) {
    m_swatch[size_t(k)] = new QLabel(QString::number(k + 1));
    m_swatch[size_t(k)]->setFixedWidth(18);
    m_swatch[size_t(k)]->setAlignment(Qt::AlignCenter);
    // Wide enough for the common signal names; a longer one is elided,
    // so at 1280 pixels the row keeps its check box beside the arrow.
    m_channel[size_t(k)] = new QComboBox;
    m_channel[size_t(k)]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_channel[size_t(k)]->setMinimumContentsLength(6);
    m_visible[size_t(k)] = new QCheckBox;
    m_scale[size_t(k)] = new QComboBox;
    m_scale[size_t(k)]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_scale[size_t(k)]->setMinimumContentsLength(9);
    m_up[size_t(k)] = new QPushButton(U("▲"));
    m_down[size_t(k)] = new QPushButton(U("▼"));
    m_up[size_t(k)]->setFixedWidth(24);
    m_down[size_t(k)]->setFixedWidth(24);
    grid->addWidget(m_swatch[size_t(k)], k, 0);
    grid->addWidget(m_channel[size_t(k)], k, 1);
    grid->addWidget(m_visible[size_t(k)], k, 2);
    grid->addWidget(m_scale[size_t(k)], k, 3);
    grid->addWidget(m_up[size_t(k)], k, 4);
    grid->addWidget(m_down[size_t(k)], k, 5);
    connect(m_channel[size_t(k)], &QComboBox::currentIndexChanged, this, [this, k] {
      if (k >= 2) OnChannel34Changed(k);
      else RebuildTriggerSources();
    });
    connect(m_scale[size_t(k)], &QComboBox::activated, this, [this, k] { OnScaleChanged(k); });
    connect(m_visible[size_t(k)], &QCheckBox::clicked, this, [this, k] { OnVisible(k); });
    connect(m_up[size_t(k)], &QPushButton::clicked, this, [this, k] { OnShift(k, -1); });
    connect(m_down[size_t(k)], &QPushButton::clicked, this, [this, k] { OnShift(k, +1); });
  }
  m_diButton = new QPushButton("DI");
  m_doButton = new QPushButton("DO");
  for (QPushButton* b : {m_diButton, m_doButton}) b->setFixedWidth(b->fontMetrics().horizontalAdvance("DO") + 24);
  grid->addWidget(m_diButton, 2, 6);
  grid->addWidget(m_doButton, 3, 6);
  row->addWidget(chBox);
  m_diList = new QListWidget;
  m_doList = new QListWidget;
  for (QListWidget* list : {m_diList, m_doList}) {
    FitBitList(list);
    auto* box = new QGroupBox(list == m_diList ? "DI" : "DO");
    auto* boxLayout = new QVBoxLayout(box);
    // A narrow margin leaves the rows' width to the list.
    boxLayout->setContentsMargins(4, 4, 4, 4);
    boxLayout->addWidget(list);
    row->addWidget(box);
    connect(list, &QListWidget::itemChanged, this, [this, list](QListWidgetItem* item) {
      const int r = list->row(item);
      if (r < 0 || r >= 16) return;
      CBitChannelSel& sel = list == m_diList ? m_diSel : m_doSel;
      if (item->checkState() == Qt::Checked)
        sel.bitset |= 1 << r;
      else
        sel.bitset &= ~(1 << r);
    });
  }
  connect(m_diButton, &QPushButton::clicked, this, [this] {
    RefillBitList(true);
    m_channel[2]->setCurrentIndex(1);
    OnChannel34Changed(2);
  });
  connect(m_doButton, &QPushButton::clicked, this, [this] {
    RefillBitList(false);
    m_channel[3]->setCurrentIndex(1);
    OnChannel34Changed(3);
  });
  connect(m_templates, &QListWidget::currentRowChanged, this, [this](int r) {
    if (r >= 0) ApplyTemplate(r);
  });

  auto* trigBox = new QGroupBox(U("触发采样设置"));
  auto* tg = new QGridLayout(trigBox);
  tg->setVerticalSpacing(2);
  m_logic = new QComboBox;
  m_logic->addItems({"A", U("A且B"), U("A或B")});
  m_sourceA = new QComboBox;
  m_sourceB = new QComboBox;
  m_conditionA = new QComboBox;
  m_conditionB = new QComboBox;
  for (QComboBox* c : {m_sourceA, m_sourceB, m_conditionA, m_conditionB, m_logic}) {
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(5);
  }
  for (QComboBox* c : {m_conditionA, m_conditionB})
    c->addItems({U("上升沿触发"), U("下降沿触发"), U("沿变化"), U("水平之上"), U("水平之下")});
  m_levelA = Add(kLevelAEdit, new QLineEdit("0"));
  m_levelB = Add(kLevelBEdit, new QLineEdit("0"));
  for (QLineEdit* e : {m_levelA, m_levelB}) e->setMaximumWidth(64);
  m_levelA->setToolTip("[--, --]");
  m_levelB->setToolTip("[--, --]");
  m_percent = Add(kPercentEdit, new QLineEdit("30"));
  m_percent->setValidator(new QIntValidator(0, 999, m_percent));
  tg->addWidget(new QLabel(U("逻辑")), 0, 0);
  tg->addWidget(m_logic, 0, 1);
  tg->addWidget(new QLabel("A"), 1, 0);
  tg->addWidget(m_sourceA, 1, 1);
  tg->addWidget(m_conditionA, 1, 2);
  tg->addWidget(m_levelA, 1, 3);
  tg->addWidget(new QLabel("B"), 2, 0);
  tg->addWidget(m_sourceB, 2, 1);
  tg->addWidget(m_conditionB, 2, 2);
  tg->addWidget(m_levelB, 2, 3);
  tg->addWidget(new QLabel(U("预触发位置(%)")), 3, 0, 1, 2);
  tg->addWidget(m_percent, 3, 2);
  tg->addWidget(new QLabel("[0,100]"), 3, 3);
  row->addWidget(trigBox);
  connect(m_logic, &QComboBox::currentIndexChanged, this, &COSCSettingChildDialog::OnLogicChanged);
  connect(m_sourceA, &QComboBox::currentIndexChanged, this, [this] { OnSourceChanged(0); });
  connect(m_sourceB, &QComboBox::currentIndexChanged, this, [this] { OnSourceChanged(1); });

  auto* right = new QVBoxLayout;
  auto* methodBox = new QGroupBox(U("采样方式"));
  m_triggered = new QRadioButton(U("触发"));
  m_continuous = new QRadioButton(U("连续"));
  auto* ml = new QHBoxLayout(methodBox);
  ml->addWidget(m_triggered);
  ml->addWidget(m_continuous);
  connect(m_triggered, &QRadioButton::clicked, this, &COSCSettingChildDialog::OnMethodChanged);
  connect(m_continuous, &QRadioButton::clicked, this, &COSCSettingChildDialog::OnMethodChanged);
  auto* intervalBox = new QGroupBox(U("采样间隔"));
  m_interval = Add(kIntervalEdit, new QLineEdit("10"));
  m_interval->setValidator(new QIntValidator(0, 1000000, m_interval));
  m_interval->setMaximumWidth(70);
  m_baseLabel = new QLabel("*125us");
  m_rangeLabel = new QLabel("[1, 1000]");
  // The range under the edit and its unit keeps the column narrow.
  auto* il = new QGridLayout(intervalBox);
  il->addWidget(m_interval, 0, 0);
  il->addWidget(m_baseLabel, 0, 1);
  il->addWidget(m_rangeLabel, 1, 0, 1, 2);
  right->addWidget(methodBox);
  right->addWidget(intervalBox);
  right->addStretch();
  row->addLayout(right);
  row->addStretch();
}

std::string COSCSettingChildDialog::GetChannelName(int channel) const {
  if (channel < 1 || channel > 4) return {};
  return m_channel[size_t(channel - 1)]->currentText().toStdString();
}

const CChannelInfo* COSCSettingChildDialog::GetChannelInfo(int channel) const {
  if (channel < 1 || channel > 4) return nullptr;
  const QVariant d = m_channel[size_t(channel - 1)]->currentData();
  if (!d.isValid()) return nullptr;
  const int i = d.toInt();
  return i >= 0 && size_t(i) < m_catalogue.size() ? &m_catalogue[size_t(i)] : nullptr;
}

void COSCSettingChildDialog::SelectChannelByCode(int channel, int code) {
  QComboBox* list = m_channel[size_t(channel - 1)];
  for (int i = 0; i < list->count(); ++i)
    if (m_catalogue[size_t(list->itemData(i).toInt())].code == code) {
      list->setCurrentIndex(i);
      return;
    }
}

void COSCSettingChildDialog::ApplyTemplate(int index) {
  if (index < 0 || index > 4) return;
  for (int k = 0; k < 4; ++k)
    if (kTemplates[index][k] != 0) SelectChannelByCode(k + 1, kTemplates[index][k]);
  if (index == 4) {
    int row = -1;
    for (size_t i = 0; i < m_doValues.size() && row < 0; ++i)
      if (m_doValues[i] == 11) row = int(i);
    if (row >= 0) {
      m_doList->item(row)->setCheckState(Qt::Checked);
      m_doSel.bitset |= 1 << row;
    } else {
      Tell(U("DO没有配置位置到达(coin)信号，无法使用定位时长功能。\n请在数字量配置界面，配置DO-coin功能后使用。"));
    }
  }
  OnChannel34Changed(2);
  OnChannel34Changed(3);
}

// Each row whole, the pin and its function ("CN1-12: 故障输出" at least):
// the widest row with its check box and the list's frame, and room for the
// vertical scroll bar when the rows are more than the list shows.
void COSCSettingChildDialog::FitBitList(QListWidget* list) {
  const int sample = list->fontMetrics().horizontalAdvance(U("CN1-12: 故障输出")) + 22;
  int need = 2 * list->frameWidth();
  if (list->count() > 0) {
    need += list->sizeHintForColumn(0);
    if (list->count() * list->sizeHintForRow(0) > list->viewport()->height())
      need += list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  }
  list->setMinimumWidth(std::max(sample, need));
}

// The rows appear at once with their pins; their function texts are read
// on a worker and filled in when they arrive, so the card never waits for
// the drive (a dead link only leaves the texts empty).
void COSCSettingChildDialog::RefillBitList(bool di) {
  const std::vector<IOConfigParam>& defs = di ? m_context.diDefs : m_context.doDefs;
  QListWidget* list = di ? m_diList : m_doList;
  {
    const QSignalBlocker block(list);
    list->clear();
    const auto& colours = di ? kDiBitColours : kDoBitColours;
    for (size_t i = 0; i < defs.size(); ++i) {
      auto* item = new QListWidgetItem(QString::fromStdString(defs[i].Pin + ": "));
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Unchecked);
      item->setForeground(ReadableTextColour(ScopeColour(colours[i % 16]), list->palette().color(QPalette::Base)));
      list->addItem(item);
    }
  }
  FitBitList(list);
  if (!di) m_doValues.assign(defs.size(), -1);
  if (!m_context.drive.connected() || defs.empty()) return;
  // Only the latest read of a list fills it.
  const uint64_t read = ++m_bitReads[di ? 1 : 0];
  const ScopeWindowContext context = m_context;
  struct Texts {
    std::vector<std::string> texts;
    std::vector<int> values;
  };
  auto out = std::make_shared<Texts>();
  RunDrive(
      [context, di, out](const Context& ctx) {
        const std::vector<IOConfigParam>& defs = di ? context.diDefs : context.doDefs;
        out->texts.assign(defs.size(), std::string());
        out->values.assign(defs.size(), -1);
        for (size_t i = 0; i < defs.size() && !ctx.Interrupted(); ++i) {
          if (di) {
            out->texts[i] = context.diFunctionText(defs[i]);
          } else {
            int v = -1;
            std::string t;
            if (context.doFunction(defs[i], v, t)) {
              out->texts[i] = t;
              out->values[i] = v;
            }
          }
        }
      },
      [this, di, read, out] {
        if (read == m_bitReads[di ? 1 : 0]) OnBitTexts(di, out->texts, out->values);
      });
}

void COSCSettingChildDialog::OnBitTexts(bool di, const std::vector<std::string>& texts, const std::vector<int>& values) {
  const std::vector<IOConfigParam>& defs = di ? m_context.diDefs : m_context.doDefs;
  QListWidget* list = di ? m_diList : m_doList;
  {
    const QSignalBlocker block(list);
    for (int i = 0; i < list->count() && size_t(i) < texts.size() && size_t(i) < defs.size(); ++i)
      list->item(i)->setText(QString::fromStdString(defs[size_t(i)].Pin + ": " + texts[size_t(i)]));
  }
  FitBitList(list);
  if (!di) m_doValues = values;
  RebuildTriggerSources();
  emit BitTextsRead(di);
}

void COSCSettingChildDialog::OnChannel34Changed(int k) {
  QComboBox* list = m_channel[size_t(k)];
  if (list->currentIndex() < 0 && list->count() > 0) list->setCurrentIndex(0);
  const bool bits = list->currentText() == (k == 2 ? "DI" : "DO");
  m_scale[size_t(k)]->setEnabled(!bits && m_scale[0]->isEnabled());
  m_up[size_t(k)]->setEnabled(!bits);
  m_down[size_t(k)]->setEnabled(!bits);
  (k == 2 ? m_diList : m_doList)->setEnabled(bits);
  RebuildTriggerSources();
}

void COSCSettingChildDialog::OnScaleChanged(int k) {
  double division = 0;
  if (typednum::Decimal(m_scale[size_t(k)]->currentText(), &division)) scopescale::ApplyDivision(m_plot, k, division);
}

void COSCSettingChildDialog::OnShift(int k, int direction) {
  scopescale::ShiftRange(m_plot, k, direction);
}

void COSCSettingChildDialog::OnVisible(int k) {
  const int on = m_visible[size_t(k)]->isChecked() ? 1 : 0;
  m_plot->m_ch[size_t(k)].m_visible = on;
  if (k == 2) m_plot->m_di.m_visible = on;
  if (k == 3) m_plot->m_do.m_visible = on;
  m_plot->update();
}

// Names and colours of the set bits, in row order.
static CBitChannelSel& CollectBits(CBitChannelSel& sel, const QListWidget* list, const std::array<uint32_t, 16>& colours) {
  sel.names.clear();
  sel.colours.clear();
  for (int i = 0; i < 16; ++i)
    if (sel.bitset & (1 << i)) {
      sel.names.push_back(i < list->count() ? list->item(i)->text().toStdString() : std::string());
      sel.colours.push_back(colours[size_t(i)]);
    }
  return sel;
}

CBitChannelSel COSCSettingChildDialog::CollectDIBits() { return CollectBits(m_diSel, m_diList, kDiBitColours); }
CBitChannelSel COSCSettingChildDialog::CollectDOBits() { return CollectBits(m_doSel, m_doList, kDoBitColours); }

void COSCSettingChildDialog::SyncScaleLists() {
  for (int k = 0; k < 4; ++k) scopescale::FillList(m_plot, k, m_scale[size_t(k)]);
}

void COSCSettingChildDialog::AutoScaleChannels() {
  scopescale::AutoScale(m_plot, m_scale);
}

const CChannelInfo* COSCSettingChildDialog::FindChannelByName(const std::string& name) const {
  for (const CChannelInfo& c : m_catalogue)
    if (QString::fromStdString(c.name).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0) return &c;
  return nullptr;
}

void COSCSettingChildDialog::EnableScaleLists(bool on) {
  for (int k = 0; k < 4; ++k) {
    const bool bits = (k == 2 && m_channel[2]->currentText() == "DI") || (k == 3 && m_channel[3]->currentText() == "DO");
    m_scale[size_t(k)]->setEnabled(on && !bits);
  }
}

void COSCSettingChildDialog::EnableSettings(bool on) {
  // The controls themselves; their group frames stay enabled so that the
  // boxes and buttons enabled below remain usable.
  for (QWidget* w : findChildren<QWidget*>())
    if (!qobject_cast<QGroupBox*>(w)) w->setEnabled(on);
  const CChannelInfo* c3 = GetChannelInfo(3);
  const CChannelInfo* c4 = GetChannelInfo(4);
  m_diList->setEnabled(c3 && c3->code == 1);
  m_doList->setEnabled(c4 && c4->code == 2);
  if (on) {
    if (m_continuous->isChecked()) {
      for (QWidget* w : std::initializer_list<QWidget*>{m_logic, m_sourceA, m_sourceB, m_conditionA, m_conditionB, m_levelA,
                                                        m_levelB, m_percent})
        w->setEnabled(false);
    } else {
      EnableTriggerControls();
    }
  }
  for (int k = 0; k < 4; ++k) {
    m_visible[size_t(k)]->setEnabled(true);
    m_up[size_t(k)]->setEnabled(true);
    m_down[size_t(k)]->setEnabled(true);
  }
}

void COSCSettingChildDialog::RebuildTriggerSources() {
  std::array<const CChannelInfo*, 4> channels{};
  for (int k = 0; k < 4; ++k) channels[size_t(k)] = GetChannelInfo(k + 1);
  std::vector<std::string> diRows, doRows;
  for (int i = 0; i < m_diList->count(); ++i) diRows.push_back(m_diList->item(i)->text().toStdString());
  for (int i = 0; i < m_doList->count(); ++i) doRows.push_back(m_doList->item(i)->text().toStdString());
  // The lists start with "无触发" whether or not the drive's table has a
  // code-0 row: the shipped tables begin with the DI and DO rows, which
  // other screens find by their place.
  const std::vector<TriggerSourceItem> items = BuildTriggerSources(true, channels, diRows, doRows);
  for (int t = 0; t < 2; ++t) {
    QComboBox* list = t == 0 ? m_sourceA : m_sourceB;
    {
      const QSignalBlocker block(list);
      list->clear();
      for (const TriggerSourceItem& item : items) list->addItem(QString::fromStdString(item.text), item.code);
      const int at = list->findData(m_storedSource[t]);
      list->setCurrentIndex(at >= 0 ? at : 0);
    }
  }
  OnSourceChanged(0);
  OnSourceChanged(1);
}

void COSCSettingChildDialog::OnLogicChanged() {
  const bool single = m_logic->currentIndex() == 0;
  m_sourceA->setEnabled(true);
  m_conditionA->setEnabled(true);
  m_sourceB->setEnabled(!single);
  m_conditionB->setEnabled(!single);
  if (single) m_levelB->setEnabled(false);
  OnSourceChanged(0);
  if (!single) OnSourceChanged(1);
}

void COSCSettingChildDialog::OnSourceChanged(int t) {
  QComboBox* list = t == 0 ? m_sourceA : m_sourceB;
  QComboBox* condition = t == 0 ? m_conditionA : m_conditionB;
  QLineEdit* level = t == 0 ? m_levelA : m_levelB;
  const bool triggered = m_triggered->isChecked() && list->isEnabled();
  if (list->currentIndex() != 0) {
    condition->setEnabled(triggered);
    if (t == 0) m_percent->setEnabled(triggered);
  } else {
    condition->setEnabled(false);
    condition->setCurrentIndex(0);
    if (t == 0) m_percent->setEnabled(false);
  }
  const int code = list->currentData().toInt();
  m_storedSource[t] = code;
  if (code >= 1 && code <= 4 && GetChannelInfo(code)) {
    level->setEnabled(triggered);
    level->setToolTip(QString::fromStdString(ChannelRangeText(*GetChannelInfo(code))));
  } else {
    level->setEnabled(false);
    level->setText("0");
  }
}

void COSCSettingChildDialog::EnableTriggerControls() {
  m_logic->setEnabled(true);
  m_sourceA->setEnabled(true);
  m_conditionA->setEnabled(true);
  m_percent->setEnabled(true);
  m_levelA->setEnabled(true);
  m_levelB->setEnabled(true);
  OnLogicChanged();
}

void COSCSettingChildDialog::OnMethodChanged() {
  if (m_triggered->isChecked()) {
    m_rangeLabel->setText("[1, 1000]");
    EnableTriggerControls();
    m_interval->setText("10");
  } else {
    m_rangeLabel->setText("[60, 1000]");
    for (QWidget* w : std::initializer_list<QWidget*>{m_logic, m_sourceA, m_sourceB, m_conditionA, m_conditionB, m_levelA,
                                                      m_levelB, m_percent})
      w->setEnabled(false);
    m_interval->setText("60");
  }
}

void COSCSettingChildDialog::TakeBaseFrequency(const BaseFrequency* f) { ShowBaseFrequency(f ? *f : BaseFrequency{}); }

bool COSCSettingChildDialog::CheckFields() {
  int64_t whole = 0;
  double level = 0;
  if (!IntegerOf(kIntervalEdit, whole, INT32_MIN, INT32_MAX)) return false;
  if (!m_triggered->isChecked()) return true;
  // Disabled fields belong to no trigger source and are not sent.
  if (m_levelA->isEnabled() && !NumberOf(kLevelAEdit, level)) return false;
  if (m_levelB->isEnabled() && !NumberOf(kLevelBEdit, level)) return false;
  return !m_percent->isEnabled() || IntegerOf(kPercentEdit, whole, INT32_MIN, INT32_MAX);
}

void COSCSettingChildDialog::ShowBaseFrequency(const BaseFrequency& f) {
  m_basePeriodMs = f.periodMs;
  m_baseLabel->setText(QString::fromStdString(f.label));
}

ScopeCardState COSCSettingChildDialog::CardState() const {
  ScopeCardState s;
  for (int k = 0; k < 4; ++k)
    if (const CChannelInfo* c = GetChannelInfo(k + 1)) s.channels[size_t(k)] = *c;
  s.interval = Interval();
  s.basePeriodMs = m_basePeriodMs;
  TriggerInputs& t = s.trigger;
  t.logic = m_logic->currentIndex();
  t.sourceA = m_sourceA->currentData().toInt();
  t.conditionA = m_conditionA->currentIndex();
  typednum::Decimal(m_levelA->text(), &t.levelA);
  t.sourceB = m_sourceB->currentData().toInt();
  t.conditionB = m_conditionB->currentIndex();
  typednum::Decimal(m_levelB->text(), &t.levelB);
  t.prePercent = 0;
  typednum::Int32(m_percent->text(), &t.prePercent);
  t.points = m_points;
  return s;
}

bool COSCSettingChildDialog::IsContinuous() const { return m_continuous->isChecked(); }
void COSCSettingChildDialog::SetContinuous(bool on) {
  (on ? m_continuous : m_triggered)->setChecked(true);
  OnMethodChanged();
}
int COSCSettingChildDialog::TemplateIndex() const { return m_templates->currentRow(); }
int COSCSettingChildDialog::Interval() const {
  int interval = 0;
  return typednum::Int32(m_interval->text(), &interval) ? interval : 0;
}
void COSCSettingChildDialog::SetInterval(int interval) { m_interval->setText(QString::number(interval)); }
void COSCSettingChildDialog::FocusInterval() {
  m_interval->setFocus();
  m_interval->selectAll();
}

void COSCSettingChildDialog::ApplyReadBack(const TriggerReadBack& t) {
  m_storedSource[0] = t.sourceA;
  m_storedSource[1] = t.sourceB;
  const int interval = Interval();
  m_triggered->setChecked(true);
  m_rangeLabel->setText("[1, 1000]");
  RebuildTriggerSources();
  m_conditionA->setCurrentIndex(t.conditionA);
  m_conditionB->setCurrentIndex(t.conditionB);
  m_logic->setCurrentIndex(t.logic);
  if (t.levelAKnown) m_levelA->setText(QString::number(t.levelA));
  if (t.levelBKnown) m_levelB->setText(QString::number(t.levelB));
  m_percent->setText(QString::number(t.prePercent));
  EnableTriggerControls();
  SetInterval(interval);
  m_basePeriodMs = BaseFrequencyFromHz(t.baseHz).periodMs;
  m_baseLabel->setText(QString::fromStdString(BaseFrequencyFromHz(t.baseHz).label));
}
