#include "CEcatScopeColumn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "CChBitDlg.h"
#include "CColourPicker.h"
#include "CColourPopup.h"
#include "CDIDOSelecDlg.h"
#include "common/link/CInterfaceModbusRtu.h"
#include "CNewScopeView.h"
#include "CNewTrigerDlg.h"
#include "CVScope.h"
#include "EcatScopeShared.h"
#include "DataPrompts.h"
#include "EmergencyStopReach.h"
#include "FileErrorText.h"
#include "IniProfile.h"
#include "LanguageTexts.h"
#include "TypedNumber.h"
#include "ScopeRegisters.h"
#include "ScopeScaleControls.h"

using ecatscope::Shared;

namespace {
QString L(const char* key) { return QString::fromStdString(GetLangString(key)); }
QString U(const char* s) { return QString::fromUtf8(s); }

// Resource ids of each channel group's controls, channels 1 to 4.
constexpr int kGroupId[4] = {1185, 1196, 1207, 1218};
constexpr int kSourceId[4] = {1192, 1203, 1208, 1219};
constexpr int kPickerId[4] = {1186, 1197, 1209, 1224};
constexpr int kShownId[4] = {1187, 1198, 1210, 1225};
constexpr int kAutoId[4] = {1188, 1199, 1211, 1220};
constexpr int kScaleId[4] = {1189, 1200, 1212, 1221};
constexpr int kDownId[4] = {1190, 1201, 1213, 1222};
constexpr int kUpId[4] = {1191, 1202, 1214, 1223};
constexpr int kBitId[2] = {1215, 1226};

const char* const kLayouts[6] = {"CH1:16 CH2:16 CH3:16 CH4:16", "CH1:32 ------ CH3:16 CH4:16",
                                 "CH1:32 ------ CH3:32 ------", "CH1:16 ------ ------ ------",
                                 "CH1:32 ------ ------ ------", "CH1:32 CH2:32 CH3:32 CH4:32"};

// Codes of the presets per layout group (0 and 5, 1, 2, 3 and 4); 0: none.
constexpr int kPresets[3][4][4] = {
    {{128, 129, 131, 133}, {130, 0, 128, 129}, {128, 0, 130, 0}, {128, 0, 0, 0}},
    {{134, 135, 136, 137}, {131, 0, 132, 135}, {131, 0, 132, 0}, {131, 0, 0, 0}},
    {{139, 141, 142, 143}, {134, 0, 135, 132}, {134, 0, 135, 0}, {134, 0, 0, 0}},
};

QColor ToQColor(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
uint32_t FromQColor(const QColor& c) { return Rgb(c.red(), c.green(), c.blue()); }

template <class T>
T* Named(T* w, int id) {
  w->setObjectName(QString("c%1").arg(id));
  return w;
}
}  // namespace

CEcatScopeColumn::CEcatScopeColumn(CNewScopeView& view, const ScopeWindowContext& context, CVScope* plot, int points)
    : QWidget(&view), CDriveWindow(this), m_view(view), m_context(context), m_plot(plot), m_points(points) {
  setObjectName("scopeColumn");
  m_runModal = [](QDialog& d) { return estopreach::Exec(d); };
  for (const COscChanel& row : m_context.catalogue) m_catalogue.push_back(ChannelInfoFromCatalogue(row));
  const std::string table = BitTablePath();
  ecatscope::LoadBitTable(table, Shared().bitTable);
  LoadChBitDefinitions(m_context.locale, m_context.programFolder + "config", m_chBits);
  BuildControls();
  LoadSettings();
  FillSourceLists();
  {
    const QSignalBlocker block(m_layoutList);
    m_layoutList->setCurrentIndex(m_layout);
  }
  ApplyLayout(m_layout);
  // The scale controls wait for a recording.
  EnableScaleLists(false);
  connect(&m_view, &CNewScopeView::StateChanged, this, &CEcatScopeColumn::UpdateCaptions);
  UpdateCaptions();
  QTimer::singleShot(0, this, &CEcatScopeColumn::ShowTimeAxis);
  if (m_context.drive.connected()) QTimer::singleShot(0, this, &CEcatScopeColumn::ReadBaseFrequency);
}

CEcatScopeColumn::~CEcatScopeColumn() {
  int err = SaveSettings();
  std::string path = ConfigPath();
  if (!ecatscope::SaveBitTable(BitTablePath(), Shared().bitTable) && err == 0) {
    err = errno ? errno : EIO;
    path = BitTablePath();
  }
  if (err != 0) dataprompt::Show(nullptr, tw::SettingsWriteFailure(path, err));
}

std::string CEcatScopeColumn::ConfigPath() const { return m_context.programFolder + "config/scope.ini"; }
std::string CEcatScopeColumn::BitTablePath() const { return m_context.programFolder + "channelBit.dat"; }

QSize CEcatScopeColumn::sizeHint() const {
  const int dpi = logicalDpiX();
  return QSize(275 * dpi / 100, QWidget::sizeHint().height());
}

void CEcatScopeColumn::BuildControls() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 5, 0);
  column->setSpacing(8);

  auto* presets = Named(new QGroupBox, 1180);
  auto* pl = new QHBoxLayout(presets);
  const char* presetText[3] = {"位置采集", "速度采集", "转矩采集"};
  for (int i = 0; i < 3; ++i) {
    auto* b = Named(new QPushButton(U(presetText[i])), 1181 + i);
    connect(b, &QPushButton::clicked, this, [this, i] { OnPreset(i); });
    pl->addWidget(b);
  }
  m_layoutList = Named(new QComboBox, 1184);
  for (const char* t : kLayouts) m_layoutList->addItem(t);
  m_layoutList->hide();  // the layout comes from the settings file
  pl->addWidget(m_layoutList);
  connect(m_layoutList, &QComboBox::currentIndexChanged, this, &CEcatScopeColumn::ApplyLayout);
  column->addWidget(presets);

  for (int k = 0; k < 4; ++k) {
    auto* g = Named(new QGroupBox(QString(U("通道%1")).arg(k + 1)), kGroupId[k]);
    m_group[size_t(k)] = g;
    auto* grid = new QGridLayout(g);
    grid->setContentsMargins(6, 4, 6, 4);
    m_source[size_t(k)] = Named(new QComboBox, kSourceId[k]);
    m_picker[size_t(k)] = Named(new CColourPicker, kPickerId[k]);
    m_shown[size_t(k)] = Named(new QCheckBox, kShownId[k]);
    m_shown[size_t(k)]->setChecked(true);
    m_auto[size_t(k)] = Named(new QPushButton("Auto"), kAutoId[k]);
    m_auto[size_t(k)]->hide();
    m_scale[size_t(k)] = Named(new QComboBox, kScaleId[k]);
    // Wide enough for the usual values per division ("2000.000"), not for
    // the longest of the list, so the column fits beside the plot.
    m_scale[size_t(k)]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_scale[size_t(k)]->setMinimumContentsLength(7);
    m_down[size_t(k)] = Named(new QPushButton(U("▼")), kDownId[k]);
    m_up[size_t(k)] = Named(new QPushButton(U("▲")), kUpId[k]);
    for (QPushButton* b : {m_down[size_t(k)], m_up[size_t(k)]}) b->setFixedWidth(26);
    m_picker[size_t(k)]->setFixedWidth(40);
    grid->addWidget(m_source[size_t(k)], 0, 0, 1, 3);
    grid->addWidget(m_picker[size_t(k)], 0, 3);
    grid->addWidget(m_shown[size_t(k)], 0, 4);
    grid->addWidget(m_scale[size_t(k)], 1, 0);
    grid->addWidget(m_down[size_t(k)], 1, 1);
    grid->addWidget(m_up[size_t(k)], 1, 2);
    if (k >= 2) {
      auto* b = Named(new QPushButton(k == 2 ? "DI" : "DO"), kBitId[k - 2]);
      b->setEnabled(false);
      b->setFixedWidth(m_picker[size_t(k)]->width() + 20);
      m_bitButton[size_t(k - 2)] = b;
      grid->addWidget(b, 1, 3, 1, 2);
      connect(b, &QPushButton::clicked, this, [this, k] { OnBitButton(k); });
      connect(m_source[size_t(k)], &QComboBox::currentIndexChanged, this, [this, k] { OnSource34(k); });
    }
    grid->setColumnStretch(0, 1);
    // Values per division, 0.01 to 2e8; 2000 at start, the range +-10000.
    for (double v = 0.01; v < 3e8;) {
      for (double step : {1.0, 2.0, 5.0}) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", v * step);
        if (v * step < 3e8) m_scale[size_t(k)]->addItem(text);
      }
      v *= 10;
    }
    m_scale[size_t(k)]->setCurrentIndex(16);
    CChannel& ch = m_plot->m_ch[size_t(k)];
    ch.m_range[0] = -10000;
    ch.m_range[1] = 10000;
    AlignRangeToZero(ch.m_range);
    connect(m_scale[size_t(k)], &QComboBox::currentIndexChanged, this,
            [this, k] {
              double division = 0;
              if (typednum::Decimal(m_scale[size_t(k)]->currentText(), &division))
                scopescale::ApplyDivision(m_plot, k, division);
            });
    connect(m_down[size_t(k)], &QPushButton::clicked, this, [this, k] { scopescale::ShiftRange(m_plot, k, -1); });
    connect(m_up[size_t(k)], &QPushButton::clicked, this, [this, k] { scopescale::ShiftRange(m_plot, k, 1); });
    connect(m_auto[size_t(k)], &QPushButton::clicked, this,
            [this, k] { scopescale::AutoScaleOne(m_plot, k, m_scale[size_t(k)]); });
    connect(m_shown[size_t(k)], &QCheckBox::toggled, this, [this, k](bool on) {
      m_plot->m_ch[size_t(k)].m_visible = on ? 1 : 0;
      if (k == 2) m_plot->m_di.m_visible = on ? 1 : 0;
      if (k == 3) m_plot->m_do.m_visible = on ? 1 : 0;
      m_plot->update();
    });
    connect(m_picker[size_t(k)], &CColourPicker::colourChosen, this, &CEcatScopeColumn::OnColourChosen);
    column->addWidget(g);
  }

  auto* time = Named(new QGroupBox(U("时间轴")), 1229);
  auto* tl = new QGridLayout(time);
  tl->addWidget(Named(new QLabel(U("X轴每格")), 1230), 0, 0);
  QComboBox* timeDiv = m_view.TimeDivBox();
  timeDiv->setObjectName("c1231");
  timeDiv->setMinimumWidth(120);
  tl->addWidget(timeDiv, 0, 1);
  tl->addWidget(Named(new QLabel("ms"), 1232), 0, 2);
  tl->addWidget(Named(new QLabel(U("采样间隔")), 1237), 1, 0);
  m_interval = Add(kIntervalEdit, new QLineEdit("1"));
  m_interval->setValidator(new QIntValidator(0, 99999, m_interval));
  tl->addWidget(m_interval, 1, 1);
  m_baseLabel = Named(new QLabel("*125us"), 1236);
  tl->addWidget(m_baseLabel, 1, 2);
  connect(m_interval, &QLineEdit::editingFinished, this, &CEcatScopeColumn::OnIntervalEdited);
  column->addWidget(time);

  auto* run = new QHBoxLayout;
  m_trigger = Named(new QPushButton(U("触发条件")), 1239);
  m_single = Named(new QPushButton(L("IDS_NewScopeView_45")), 1240);
  m_conti = Named(new QPushButton(L("IDS_NewScopeView_58")), 1241);
  for (QPushButton* b : {m_trigger, m_single, m_conti}) run->addWidget(b);
  connect(m_trigger, &QPushButton::clicked, this, &CEcatScopeColumn::OnTrigger);
  connect(m_single, &QPushButton::clicked, this, &CEcatScopeColumn::OnSingleSampling);
  connect(m_conti, &QPushButton::clicked, this, &CEcatScopeColumn::OnContinuousSampling);
  column->addLayout(run);
  column->addStretch(1);
}

QWidget* CEcatScopeColumn::Control(int id) const {
  if (id == 1231) return m_view.TimeDivBox();
  return findChild<QWidget*>(QString("c%1").arg(id));
}

// ------------------------------------------------------------ settings

void CEcatScopeColumn::LoadSettings() {
  tw::CIniDocument ini;
  ini.Load(ConfigPath());
  const char* keys[4] = {"ch1", "ch2", "ch3", "ch4"};
  // Without the keys: four colours that tell the traces apart on white.
  const uint32_t defaults[4] = {Rgb(255, 0, 0), Rgb(0, 0, 255), Rgb(0, 160, 0), Rgb(200, 0, 200)};
  for (int k = 0; k < 4; ++k) {
    m_colours[size_t(k)] = static_cast<uint32_t>(ini.GetInt("NewScopeColor", keys[k], int(defaults[k])));
    m_picker[size_t(k)]->SetColour(ToQColor(m_colours[size_t(k)]));
    m_plot->m_ch[size_t(k)].m_colour = m_colours[size_t(k)];
  }
  // The background always starts white.
  m_plot->m_background = Rgb(255, 255, 255);
  m_interval->setText(QString::number(ini.GetInt("NewScopeChannel", "cyclecount", 1)));
  m_layout = ini.GetInt("NewScopeChannel", "mode", 0);
  if (m_layout < 0 || m_layout > 5) m_layout = 0;
  for (int k = 0; k < 4; ++k)
    m_source[size_t(k)]->setProperty("saved", ini.GetInt("NewScopeChannel", QString("ch%1sel").arg(k + 1).toStdString(), 0));
}

int CEcatScopeColumn::SaveSettings() {
  std::vector<tw::ProfileEntry> entries;
  auto put = [&](const char* section, const std::string& key, int v) {
    entries.push_back({section, key, std::to_string(v)});
  };
  for (int k = 0; k < 4; ++k) put("NewScopeColor", "ch" + std::to_string(k + 1), int(m_colours[size_t(k)]));
  put("NewScopeColor", "back", int(m_plot->m_background));
  put("NewScopeChannel", "cyclecount", Interval());
  put("NewScopeChannel", "mode", Layout());
  for (int k = 0; k < 4; ++k) put("NewScopeChannel", "ch" + std::to_string(k + 1) + "sel", m_source[size_t(k)]->currentIndex());
  return tw::WritePrivateProfileStrings(entries, ConfigPath());
}

void CEcatScopeColumn::OnColourChosen() {
  for (int k = 0; k < 4; ++k) {
    m_colours[size_t(k)] = FromQColor(m_picker[size_t(k)]->Colour());
    m_plot->m_ch[size_t(k)].m_colour = m_colours[size_t(k)];
  }
  m_plot->update();
}

// ------------------------------------------------------------ channels

int CEcatScopeColumn::Layout() const { return m_layoutList->currentIndex() < 0 ? m_layout : m_layoutList->currentIndex(); }

bool CEcatScopeColumn::LayoutUses(int layout, int k) {
  switch (layout) {
    case 1: return k != 1;
    case 2: return k == 0 || k == 2;
    case 3:
    case 4: return k == 0;
    default: return true;
  }
}

int CEcatScopeColumn::CaptureDepth(int layout, int points) {
  const int s = (points / 4000) * 1000;
  return layout == 3 ? s * 4 : layout == 4 ? s * 2 : s;
}

int CEcatScopeColumn::FindChannelIndex(const std::string& name) const {
  for (size_t i = 0; i < m_catalogue.size(); ++i)
    if (m_catalogue[i].name == name) return int(i);
  return -1;
}

int CEcatScopeColumn::FindBitChannelIndex(const std::string& name) const {
  for (size_t i = 0; i < m_chBits.size(); ++i)
    if (m_chBits[i].name == name) return int(i);
  return -1;
}

int CEcatScopeColumn::GetChannelCode(const std::string& name) const {
  const int i = FindChannelIndex(name);
  if (i >= 0) return m_catalogue[size_t(i)].code;
  const int b = FindBitChannelIndex(name);
  return b >= 0 ? m_chBits[size_t(b)].code : 0;
}

std::string CEcatScopeColumn::ChannelNameOfCode(int code) const {
  std::string name = "NULL";
  for (const CChannelInfo& c : m_catalogue)
    if (c.code == code) {
      name = c.name;
      break;
    }
  for (const CHBit& b : m_chBits)
    if (b.code == code) return b.name;
  return name;
}

CChannelInfo CEcatScopeColumn::ChannelOfCode(int code) const {
  CChannelInfo info = IScopeControls::ChannelOfCode(code);
  // The bit channels of channels 3 and 4 are named by their own table.
  info.name = ChannelNameOfCode(code);
  return info;
}

std::string CEcatScopeColumn::FindChannelNameByAddress(int code) const {
  for (const CChannelInfo& c : m_catalogue)
    if (c.code == code) return c.name;
  return {};
}

void CEcatScopeColumn::FillSourceLists() {
  for (int k = 0; k < 4; ++k) {
    QComboBox* list = m_source[size_t(k)];
    const QSignalBlocker block(list);
    list->clear();
    for (const CChannelInfo& c : m_catalogue) {
      if ((k < 2 && (c.name == "DI" || c.name == "DO")) || (k == 2 && c.name == "DO") || (k == 3 && c.name == "DI"))
        continue;
      list->addItem(QString::fromStdString(c.name));
    }
    if (k >= 2)
      for (const CHBit& b : m_chBits) list->addItem(QString::fromStdString(b.name));
    const int saved = list->property("saved").toInt();
    list->setCurrentIndex(saved >= 0 && saved < list->count() ? saved : (list->count() ? 0 : -1));
  }
  OnSource34(2);
  OnSource34(3);
}

// Channel k's name as recorded: "NULL" where the layout has no channel k.
std::string CEcatScopeColumn::GetChannelName(int k) const {
  if (k < 1 || k > 4 || !LayoutUses(Layout(), k - 1)) return "NULL";
  return m_source[size_t(k - 1)]->currentText().toStdString();
}

bool CEcatScopeColumn::ResolveChannel(int k, CChannelInfo& out) const {
  const std::string name = GetChannelName(k);
  const int i = FindChannelIndex(name);
  if (i >= 0) {
    out = m_catalogue[size_t(i)];
    return true;
  }
  if (k >= 3) {
    const int b = FindBitChannelIndex(name);
    if (b >= 0) {
      out = CChannelInfo{};
      out.code = m_chBits[size_t(b)].code;
      return true;
    }
  }
  return false;
}

const CChannelInfo* CEcatScopeColumn::GetChannelInfo(int k) const {
  if (k < 1 || k > 4) return nullptr;
  CChannelInfo& slot = m_resolved[size_t(k - 1)];
  if (!ResolveChannel(k, slot)) return nullptr;
  return &slot;
}

const CChannelInfo* CEcatScopeColumn::FindChannelByName(const std::string& name) const {
  const int i = FindChannelIndex(name);
  return i >= 0 ? &m_catalogue[size_t(i)] : nullptr;
}

void CEcatScopeColumn::SelectChannelByCode(int k, int code) {
  const int i = m_source[size_t(k - 1)]->findText(QString::fromStdString(FindChannelNameByAddress(code)));
  if (i >= 0) m_source[size_t(k - 1)]->setCurrentIndex(i);
}

void CEcatScopeColumn::ApplyLayout(int index) {
  if (index < 0 || index > 5) return;
  if (index != m_layout) Shared().trigger = {};  // the trigger no longer fits the channels
  m_layout = index;
  UpdateChannelControls();
}

// The channel groups follow the layout; channels 3 and 4 carrying a bit
// channel have their bit button instead of the analog controls.
void CEcatScopeColumn::UpdateChannelControls() {
  const int layout = m_layout;
  for (int k = 0; k < 4; ++k) {
    const bool used = LayoutUses(layout, k);
    m_source[size_t(k)]->setEnabled(used);
    bool analog = used;
    if (k >= 2) {
      QComboBox* list = m_source[size_t(k)];
      if (used && list->currentIndex() < 0 && list->count() > 0) list->setCurrentIndex(0);
      const std::string text = list->currentText().toStdString();
      const int code = GetChannelCode(text);
      const bool bit = used && code >= 1 && code <= 127;
      QPushButton* b = m_bitButton[size_t(k - 2)];
      b->setEnabled(bit);
      if (text == (k == 2 ? "DI" : "DO")) b->setText(QString::fromStdString(text));
      else if (FindBitChannelIndex(text) >= 0) b->setText("bit");
      else b->setText(k == 2 ? "DI" : "DO");
      analog = used && !bit;
    }
    for (QWidget* w : {static_cast<QWidget*>(m_picker[size_t(k)]), static_cast<QWidget*>(m_up[size_t(k)]),
                       static_cast<QWidget*>(m_down[size_t(k)])})
      w->setEnabled(analog);
    // The scale controls stay locked until a recording unlocks them.
    for (QWidget* w : {static_cast<QWidget*>(m_scale[size_t(k)]), static_cast<QWidget*>(m_auto[size_t(k)])}) {
      if (!m_scaleLocked) {
        w->setEnabled(analog);
        continue;
      }
      w->setEnabled(false);
      auto at = std::find(m_lockedScale.begin(), m_lockedScale.end(), w);
      if (analog && at == m_lockedScale.end()) m_lockedScale.push_back(w);
      if (!analog && at != m_lockedScale.end()) m_lockedScale.erase(at);
    }
  }
}

void CEcatScopeColumn::OnSource34(int k) {
  QComboBox* list = m_source[size_t(k)];
  if (list->currentIndex() < 0 && list->count() > 0) {
    const QSignalBlocker block(list);
    list->setCurrentIndex(0);
  }
  UpdateChannelControls();
}

void CEcatScopeColumn::OnPreset(int which) {
  const int layout = m_layoutList->currentIndex();
  if (layout >= 0 && layout <= 5) {
    const int group = (layout == 0 || layout == 5) ? 0 : layout == 1 ? 1 : layout == 2 ? 2 : 3;
    for (int k = 0; k < 4; ++k) {
      const int code = kPresets[which][group][k];
      if (code == 0) continue;
      const QString prefix = QString::fromStdString(FindChannelNameByAddress(code));
      QComboBox* list = m_source[size_t(k)];
      const QSignalBlocker block(list);
      for (int i = 0; i < list->count(); ++i)
        if (list->itemText(i).startsWith(prefix)) {
          list->setCurrentIndex(i);
          break;
        }
    }
  }
  OnSource34(2);
  OnSource34(3);
}

void CEcatScopeColumn::OnBitButton(int k) {
  const int code = GetChannelCode(m_source[size_t(k)]->currentText().toStdString());
  CBitChannelSel& sel = k == 2 ? Shared().di : Shared().dout;
  CDIDOChannel& plotted = k == 2 ? m_plot->m_di : m_plot->m_do;
  auto take = [&](int bits, const std::vector<std::string>& names, const std::vector<uint32_t>& colours, int id) {
    sel.bitset = bits;
    sel.names = names;
    sel.colours = colours;
    if (plotted.m_count > 0) {
      plotted.SetBitSelection(bits, names, colours);
      m_plot->update();
    }
    Shared().SetChannelBits(static_cast<uint16_t>(bits), id);
  };
  if (code == (k == 2 ? 1 : 2)) {
    std::unique_ptr<CBitSelecDlg> dlg;
    if (k == 2) dlg = std::make_unique<CDISelecDlg>(m_context, Shared().GetChannelBits(1), this);
    else dlg = std::make_unique<CDOSelecDlg>(m_context, Shared().GetChannelBits(2), this);
    dlg->CreateRows();
    if (m_runModal(*dlg) != QDialog::Accepted) return;
    take(dlg->m_bitset, dlg->m_names, dlg->m_colours, code);
  } else if (code >= 3 && code <= 127) {
    const int b = FindBitChannelIndex(m_source[size_t(k)]->currentText().toStdString());
    if (b < 0) return;
    CChBitDlg dlg(Shared().GetChannelBits(code), m_chBits[size_t(b)].bitTexts, this);
    if (m_runModal(dlg) != QDialog::Accepted) return;
    take(dlg.Bits(), dlg.Names(), dlg.Colours(), code);
  }
}

// DI or DO selection rebuilt from the bit table, as a capture records it:
// the bits at once, their names when the function texts are read on the
// column's queue.
void CEcatScopeColumn::RebuildSelection(bool di) {
  const int given = Shared().GetChannelBits(di ? 1 : 2);
  auto resolve = [this, di, given](const std::vector<std::string>& texts) {
    std::unique_ptr<CBitSelecDlg> dlg;
    if (di) dlg = std::make_unique<CDISelecDlg>(m_context, given, this);
    else dlg = std::make_unique<CDOSelecDlg>(m_context, given, this);
    dlg->ResolveSelection(texts);
    CBitChannelSel& sel = di ? Shared().di : Shared().dout;
    sel.bitset = dlg->m_bitset;
    sel.names = dlg->m_names;
    sel.colours = dlg->m_colours;
  };
  resolve({});
  const uint64_t read = ++m_bitReads[di ? 1 : 0];
  const ScopeWindowContext context = m_context;
  auto texts = std::make_shared<std::vector<std::string>>();
  RunDrive([texts, context, di] { *texts = CBitSelecDlg::ReadFunctionTexts(context, di); },
           [this, texts, read, di, resolve] {
             if (read == m_bitReads[di ? 1 : 0]) resolve(*texts);
           });
}

CBitChannelSel CEcatScopeColumn::CollectDIBits() { return Shared().di; }
CBitChannelSel CEcatScopeColumn::CollectDOBits() { return Shared().dout; }

// This program's files hold no bit lines: a loaded bit channel shows the DI
// or DO selection, or, while that has no names, the bits the bit table keeps
// for the channel's identifier.
CBitChannelSel CEcatScopeColumn::BitsForLoadedFile(bool di, int code) const {
  const CBitChannelSel& sel = di ? Shared().di : Shared().dout;
  if (!sel.names.empty()) return sel;
  CBitChannelSel bits;
  bits.bitset = Shared().GetChannelBits(code);
  return bits;
}

// ------------------------------------------------------------ enabling

void CEcatScopeColumn::EnableSettings(bool on) {
  if (!on) {
    // A capture locks everything up to the trigger button and the
    // continuous button; a run locks its sampling controls.
    static constexpr int kRun[] = {1184, 1181, 1182, 1183, 1192, 1203, 1208, 1215, 1219, 1226, 1235, 1239, 1240};
    m_lockedSampling.clear();
    auto lock = [this](QWidget* w) {
      if (w && w->isEnabled()) {
        m_lockedSampling.push_back(w);
        w->setEnabled(false);
      }
    };
    if (m_continuous) {
      for (int id : kRun) lock(Control(id));
    } else {
      for (QWidget* w : findChildren<QWidget*>()) {
        const int id = w->objectName().mid(1).toInt();
        if (w->objectName().startsWith('c') && id >= 1180 && id <= 1239) lock(w);
      }
      lock(m_conti);
    }
    return;
  }
  for (QWidget* w : m_lockedSampling) w->setEnabled(true);
  m_lockedSampling.clear();
}

void CEcatScopeColumn::EnableScaleLists(bool on) {
  m_scaleLocked = !on;
  if (!on) {
    m_lockedScale.clear();
    for (int id : {1188, 1189, 1199, 1200, 1211, 1212, 1220, 1221, 1231}) {
      QWidget* w = Control(id);
      if (w && w->isEnabled()) {
        m_lockedScale.push_back(w);
        w->setEnabled(false);
      }
    }
    return;
  }
  for (QWidget* w : m_lockedScale) w->setEnabled(true);
  m_lockedScale.clear();
}

void CEcatScopeColumn::AutoScaleChannels() { scopescale::AutoScale(m_plot, m_scale); }

void CEcatScopeColumn::SyncScaleLists() {
  for (int k = 0; k < 4; ++k) scopescale::FillList(m_plot, k, m_scale[size_t(k)], true);
  EnableScaleLists(true);
}

// ------------------------------------------------------------ interval and base

int CEcatScopeColumn::Interval() const {
  int interval = 0;
  return typednum::Int32(m_interval->text(), &interval) ? interval : 0;
}

bool CEcatScopeColumn::CheckFields() {
  int64_t interval = 0;
  return IntegerOf(kIntervalEdit, interval, INT32_MIN, INT32_MAX);
}

void CEcatScopeColumn::SetInterval(int interval) {
  m_interval->setText(QString::number(interval));
  m_interval->setFocus();
  m_interval->selectAll();
}

// Only the user's own edit is checked here: a refused capture that puts the
// focus on a 0 the settings gave must not add a second message when its
// message box takes the focus away.
void CEcatScopeColumn::OnIntervalEdited() {
  if (!m_interval->isModified()) return;
  m_interval->setModified(false);
  int64_t v = 0;
  if (!typednum::Integer(m_interval->text(), &v)) {
    // The text stays; a start refuses it again.
    Message(NotAnInteger(), QString());
  } else if (v == 0) {
    Message(L("IDS_NewScopeView_110"), QString());
    m_interval->setText("1");
  } else if (v > 9999) {
    Message(L("IDS_NewScopeView_111"), QString());
    m_interval->setText("9999");
  }
  ShowTimeAxis();
}

void CEcatScopeColumn::ShowBaseFrequency(int hz) {
  const BaseFrequency f = BaseFrequencyFromHz(hz);
  m_baseLabel->setText(QString::fromStdString(f.label));
  m_basePeriodMs = f.periodMs;
  ShowTimeAxis();
}

// Before any recording the time axis shows what a division will span.
void CEcatScopeColumn::ShowTimeAxis() {
  if (m_view.m_state != 0 || m_view.m_dataPresent || m_view.Controls() != this) return;
  m_view.FillTimeDivList(Interval());
  // The empty plot spans the ten divisions the list names.
  m_plot->m_samplePeriod = m_basePeriodMs * std::max(1, Interval());
  m_plot->m_first = 0;
  m_plot->m_last = 10 * m_view.m_samplesPerDiv;
  m_plot->update();
}

void CEcatScopeColumn::ReadBaseFrequency() {
  if (!m_context.drive.connected()) return;
  auto f = std::make_shared<BaseFrequency>();
  const ScopeDrive drive = m_context.drive;
  RunDrive([drive, f] { *f = ::ReadBaseFrequency(drive); }, [this, f] { ShowBaseFrequency(f->hz); });
}

void CEcatScopeColumn::TakeBaseFrequency(const BaseFrequency* f) {
  if (f) ShowBaseFrequency(f->hz);
}

// ------------------------------------------------------------ set-ups

ScopeCardState CEcatScopeColumn::CardState() const {
  ScopeCardState s;
  for (int k = 0; k < 4; ++k)
    if (const CChannelInfo* c = GetChannelInfo(k + 1)) s.channels[size_t(k)] = *c;
  s.interval = Interval();
  s.basePeriodMs = m_basePeriodMs;
  return s;
}

std::function<ScopeResult(const ScopeDrive&, CollectedSetup&)> CEcatScopeColumn::MakeCollector() const {
  const int layout = Layout();
  const int interval = Interval();
  const double base = m_basePeriodMs;
  CollectedSetup c;
  std::string unknown;
  for (int k = 0; k < 4; ++k)
    if (!ResolveChannel(k + 1, c.setup.channels[size_t(k)]) && unknown.empty()) unknown = GetChannelName(k + 1);
  c.setup.mode = layout < 5 ? layout : kCaptureMode;
  const std::array<int32_t, 6> trigger = Shared().trigger;
  if (interval == 0) {
    m_interval->setFocus();
    m_interval->selectAll();
  }
  // The DI and DO channels record the bits of the bit table.
  auto* self = const_cast<CEcatScopeColumn*>(this);
  if (c.setup.channels[2].code == 1) self->RebuildSelection(true);
  if (c.setup.channels[3].code == 2) self->RebuildSelection(false);
  return [=](const ScopeDrive& drive, CollectedSetup& out) {
    using namespace scopereg;
    if (!drive.connected())
      return ScopeResult::Fail(GetLangString("IDS_NewScopeView_46"), GetLangString("IDS_NewScopeView_47"));
    if (layout == 5) {
      uint32_t status = 1;
      const bool read = drive.access && drive.access->ReadRegister16(kStatus, status, kTries);
      if (!read || !(status & kStatusScopeReady))
        return ScopeResult::Fail(GetLangString("IDS_NewScopeView_118"), GetLangString("IDS_NewScopeView_47"));
    }
    if (interval == 0)
      return ScopeResult::Fail(GetLangString("IDS_NewScopeView_48"), GetLangString("IDS_NewScopeView_49"));
    if (!unknown.empty()) return ScopeResult::Fail("未知的示波器通道：" + unknown, GetLangString("IDS_NewScopeView_47"));
    out = c;
    out.block[0] = out.setup.mode;
    out.block[1] = interval;
    out.block[2] = ChannelWord(out.setup.channels[0].code, out.setup.channels[1].code);
    out.block[3] = ChannelWord(out.setup.channels[2].code, out.setup.channels[3].code);
    for (int i = 0; i < 6; ++i) out.block[size_t(4 + i)] = trigger[size_t(i)];
    out.block[10] = 1;
    out.samplePeriodMs = static_cast<uint32_t>(interval) * base;
    return ScopeResult::Ok();
  };
}

bool CEcatScopeColumn::PrepareStream(CaptureSetup& setup, int& interval) {
  interval = Interval();
  if (interval < 60) {
    interval = 60;
    SetInterval(interval);
  }
  setup = CaptureSetup{};
  for (int k = 0; k < 4; ++k)
    if (!ResolveChannel(k + 1, setup.channels[size_t(k)])) {
      Message(QString::fromStdString("未知的示波器通道：" + GetChannelName(k + 1)), L("IDS_NewScopeView_47"));
      return false;
    }
  const int layout = Layout();
  setup.mode = layout < 5 ? layout + 5 : kStreamMode;
  OnSource34(2);
  OnSource34(3);
  return true;
}

// ------------------------------------------------------------ commands

void CEcatScopeColumn::OnTrigger() {
  std::vector<TrigerObj> objects;
  for (int k = 0; k < 4; ++k) {
    if (!m_source[size_t(k)]->isEnabled()) continue;
    const std::string name = m_source[size_t(k)]->currentText().toStdString();
    const int i = FindChannelIndex(name);
    if (i < 0) continue;
    const CChannelInfo& c = m_catalogue[size_t(i)];
    if (k < 2 ? c.code <= 127 : GetChannelCode(name) <= 127) continue;
    objects.push_back({c.name, c.minimum, c.maximum, k + 1, c.scale});
  }
  const uint32_t depth = static_cast<uint32_t>(CaptureDepth(Layout(), m_points));
  CNewTrigerDlg dlg(m_context, objects, depth, Shared().TriggerUnset(), this);
  if (m_runModal(dlg) != QDialog::Accepted) return;
  Shared().trigger = dlg.Results();
  emit TriggerChosen();
}

// The caption follows the view's state: idle starts, a capture (or its
// start under way) stops; the stop is never refused.
void CEcatScopeColumn::OnSingleSampling() {
  if (m_view.m_state == 0 && !m_view.IsStarting()) {
    m_continuous = false;
    m_view.OnStartSampling();
  } else if (m_view.m_state == 1 || m_view.m_state == 3 || (m_view.m_state == 0 && !m_continuous)) {
    m_view.OnStopSampling();
  }
}

void CEcatScopeColumn::OnContinuousSampling() {
  m_plot->m_triggerMark = 0;
  m_plot->m_firstSample = 0;
  if (m_view.m_state == 0 && !m_view.IsStarting()) {
    m_continuous = true;
    m_view.OnStartSampling();
  } else if (m_view.m_state == 2 || (m_view.m_state == 0 && m_continuous)) {
    m_view.OnStopSampling();
  }
}

void CEcatScopeColumn::UpdateCaptions() {
  const int state = m_view.m_state;
  const bool starting = state == 0 && m_view.IsStarting();
  m_single->setText(state == 1 || (starting && !m_continuous) ? L("IDS_NewScopeView_50") : L("IDS_NewScopeView_45"));
  m_conti->setText(state == 2 || (starting && m_continuous) ? L("IDS_NewScopeView_63") : L("IDS_NewScopeView_58"));
}

void CEcatScopeColumn::Message(const QString& text, const QString& caption) const { m_view.Message(text, caption); }
