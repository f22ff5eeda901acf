#include "CNewScopeView.h"

#include <QAction>
#include <algorithm>
#include <QComboBox>
#include <QCoreApplication>
#include <QMenu>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <cstdio>

#include "CNewScopeCursorDlg.h"
#include "COSCSettingChildDialog.h"
#include "CVScope.h"
#include "CWordBitMonitorDlg.h"
#include "LanguageTexts.h"
#include "ScopeTexts.h"
#include "ScopeRegisters.h"
#include "ScopeTriggerSettings.h"

namespace {
QString L(const char* key) { return QString::fromStdString(GetLangString(key)); }
QString U(const char* s) { return QString::fromUtf8(s); }

struct ToolButton {
  int id;
  const char* prompt;  // status text \n tooltip
  bool checkable;
};
const ToolButton kButtons[] = {
    {scopecmd::kOpen, "打开波形文件\n打开", false},
    {scopecmd::kSave, "保存波形\n保存波形", false},
    {scopecmd::kScreenshot, "截屏\n截屏", false},
    {0, nullptr, false},
    {scopecmd::kCursor, "显示游标\n游标", true},
    {scopecmd::kReadout, "显示鼠标点的波形坐标\n坐标", true},
    {scopecmd::kPositioning, "定位时长测量\n定位时长测量", false},
    {0, nullptr, false},
    {scopecmd::kZoom, "放大波形\n放大", true},
    {scopecmd::kZoomOut, "缩小波形\n缩小", false},
    {scopecmd::kAutoFit, "自适应\n自适应", false},
    {0, nullptr, false},
    {scopecmd::kCompare, "波形对比\n波形对比", false},
    {scopecmd::kCancelCompare, "取消波形对比\n取消波形对比", false},
    {0, nullptr, false},
    {scopecmd::kResonance, "共振点识别\n共振点识别", true},
    {0, nullptr, false},
    {scopecmd::kReadDrive, "从驱动器读取当前触发数据\n从驱动器读取触发数据\n读取触发数据", false},
    {0, nullptr, false},
    {scopecmd::kStart, "开始采样\n开始采样", false},
    {scopecmd::kStop, "停止采样\n停止采样", false},
};
}  // namespace

CNewScopeView::CNewScopeView(const ScopeWindowContext& context, QWidget* parent)
    : QWidget(parent), CDriveWindow(this), m_context(context) {
  setObjectName("IDD_178");
  BuildToolBar();

  m_plot = new CVScope(this);
  m_plot->setObjectName("plot");
  m_plot->m_background = Rgb(255, 255, 255);
  m_settings = LoadScopeSettings(ConfigPath(), m_context.programFolder);
  m_saveFolder = m_settings.saveFolder;
  LoadChBitDefinitions(m_context.locale, m_context.programFolder + "config", m_chBits);
  m_scroll = new QScrollBar(Qt::Horizontal, this);
  m_scroll->setRange(0, 0);
  m_scroll->setPageStep(10);
  m_scroll->setEnabled(false);
  m_progress = new QProgressBar(m_plot);
  m_progress->setRange(0, m_settings.scopePoints * 2 / 128);
  m_progress->setFormat("%p%");
  m_progress->hide();
  if (m_context.form.makeControls)
    m_card = m_context.form.makeControls(*this, m_plot, m_settings.scopePoints);
  else
    m_card = new COSCSettingChildDialog(m_context, m_plot, m_settings.scopePoints, this);
  if (m_card->AtRight()) {
    m_card->Widget()->setParent(this);
  } else {
    m_cardArea = new QScrollArea(this);
    m_cardArea->setFrameShape(QFrame::NoFrame);
    m_cardArea->setWidgetResizable(true);
    m_cardArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cardArea->setWidget(m_card->Widget());
  }
  m_card->Widget()->show();
  m_wordMonitor = new CWordBitMonitorDlg(this);
  m_wordMonitor->hide();

  connect(m_plot, &CVScope::CursorMoved, this, &CNewScopeView::RefreshCursorPanel);
  connect(m_plot, &CVScope::RightButton, this, &CNewScopeView::OnPlotRButton);
  connect(m_plot, &CVScope::ResonanceRange, this, &CNewScopeView::ResonanceRequested);
  connect(m_plot, &CVScope::ResonanceRange, this, &CNewScopeView::OnResonanceRange);
  connect(m_scroll, &QScrollBar::actionTriggered, this, &CNewScopeView::OnHScroll);
  // The enable and tick rules follow the state, the link and the data.
  auto* idle = new QTimer(this);
  connect(idle, &QTimer::timeout, this, &CNewScopeView::UpdateCommandStates);
  idle->start(250);
  UpdateCommandStates();
  resize(1230, 900);
}

CNewScopeView::~CNewScopeView() {
  // An upload running on the queue ends at its next step; the stream's
  // drain is joined and the drive told to stop after the view, on the queue.
  std::shared_ptr<CScopeStream> stream = m_stream ? std::move(m_stream) : std::move(m_owedStop);
  IScopeStreamPort* port = m_context.drive.stream;
  PostStop([stream, port, keepPort = m_context.streamOwner, keepDrive = m_context.driveOwner] {
    if (stream) stream->Stop();
    else if (port) port->StopScopeStream();
  });
  if (m_cursorPanel) m_cursorPanel->close();
  SaveScopeSettings(ConfigPath(), m_settings.channelFilePath);
}

COSCSettingChildDialog* CNewScopeView::Card() const { return dynamic_cast<COSCSettingChildDialog*>(m_card); }

std::string CNewScopeView::ConfigPath() const { return m_context.programFolder + "config/scope.ini"; }

void CNewScopeView::BuildToolBar() {
  m_toolBar = new QToolBar(this);
  m_toolBar->setObjectName("scopeToolBar");
  m_toolBar->setIconSize(QSize(24, 24));
  m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto slotOf = [this](int id) -> std::function<void()> {
    switch (id) {
      case scopecmd::kOpen: return [this] { OnOpenWave(); };
      case scopecmd::kSave: return [this] { OnSaveWave(); };
      case scopecmd::kScreenshot: return [this] { OnScreenshot(); };
      case scopecmd::kCursor: return [this] { OnCursorPanel(); };
      case scopecmd::kReadout: return [this] { OnToggleReadout(); };
      case scopecmd::kZoom: return [this] { OnZoom(); };
      case scopecmd::kZoomOut: return [this] { OnZoomOut(); };
      case scopecmd::kAutoFit: return [this] { OnAutoFit(); };
      case scopecmd::kCompare: return [this] { OnCompareWave(); };
      case scopecmd::kCancelCompare: return [this] { OnCancelCompare(); };
      case scopecmd::kResonance: return [this] { OnResonanceMode(); };
      case scopecmd::kReadDrive: return [this] { OnReadDriveCapture(); };
      case scopecmd::kStart: return [this] { OnStartSampling(); };
      case scopecmd::kStop: return [this] { OnStopSampling(); };
      case scopecmd::kContiPath: return [this] { OnContiPath(); };
      case scopecmd::kRepeat: return [this] { OnRepeatSampling(); };
      case scopecmd::kPositioning: return [this] { OnPositioning(); };
      case scopecmd::kParams: return [this] { OnParams(); };
      default: return [] {};
    }
  };
  std::vector<ScopeToolButton> buttons = m_context.form.toolbar;
  if (buttons.empty())
    for (const ToolButton& b : kButtons) {
      ScopeToolButton t;
      t.id = b.id;
      t.checkable = b.checkable;
      if (b.id != 0) {
        const QStringList prompt = U(b.prompt).split('\n');
        t.statusTip = prompt.value(0).toStdString();
        t.toolTip = prompt.value(1).toStdString();
        t.text = (prompt.size() > 2 ? prompt.value(2) : prompt.value(1)).toStdString();
      }
      buttons.push_back(t);
    }
  for (const ScopeToolButton& b : buttons) {
    if (b.id == 0) {
      m_toolBar->addSeparator();
      continue;
    }
    auto* a = m_toolBar->addAction(QString::fromStdString(b.text));
    a->setStatusTip(QString::fromStdString(b.statusTip));
    a->setToolTip(QString::fromStdString(b.toolTip));
    a->setCheckable(b.checkable);
    a->setData(b.id);
    m_actions[b.id] = a;
    connect(a, &QAction::triggered, this, slotOf(b.id));
  }
  // The folder dialog, the parameter panel and the repeated sampling have no
  // button: they are in the toolbar's context menu.
  {
    const ToolButton menuCommands[] = {
        {scopecmd::kContiPath, "连续采样时文件自动保存的路径\n文件路径设置", false},
        {scopecmd::kParams, "常用参数设置\n参数设置", false},
        {scopecmd::kRepeat, "重复单采\n重复单采", true},
    };
    std::vector<QAction*> menuActions;
    for (const ToolButton& b : menuCommands) {
      const QStringList prompt = U(b.prompt).split('\n');
      auto* a = new QAction(prompt.value(1), this);
      a->setStatusTip(prompt.value(0));
      a->setCheckable(b.checkable);
      a->setData(b.id);
      m_actions[b.id] = a;
      connect(a, &QAction::triggered, this, slotOf(b.id));
      menuActions.push_back(a);
    }
    m_toolBar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_toolBar, &QWidget::customContextMenuRequested, this, [this, menuActions](const QPoint& at) {
      QMenu menu(this);
      for (QAction* a : menuActions) menu.addAction(a);
      menu.exec(m_toolBar->mapToGlobal(at));
    });
  }
  m_timeDiv = new QComboBox;
  m_timeDiv->setObjectName("timeDiv");
  m_timeDiv->setMinimumWidth(150);
  m_timeDiv->setToolTip(U("X轴每格(ms)"));
  if (m_context.form.timeAxisOnToolbar) {
    m_toolBar->addSeparator();
    m_toolBar->addWidget(m_timeDiv);
  }
  connect(m_timeDiv, &QComboBox::activated, this, &CNewScopeView::OnTimeDivChange);
}

QAction* CNewScopeView::Action(int id) const {
  auto it = m_actions.find(id);
  return it == m_actions.end() ? nullptr : it->second;
}

bool CNewScopeView::IsStreaming() const { return m_stream && m_stream->IsRunning(); }

void CNewScopeView::UpdateCommandStates() {
  const bool connected = m_context.drive.connected();
  const bool streaming = IsStreaming() || m_state == 2;
  const bool data = m_dataPresent != 0;
  auto set = [this](int id, bool enabled, int tick = -1) {
    if (QAction* a = Action(id)) {
      a->setEnabled(enabled);
      if (tick >= 0) a->setChecked(tick != 0);
    }
  };
  set(scopecmd::kOpen, !streaming);
  set(scopecmd::kSave, !streaming);
  set(scopecmd::kScreenshot, true);
  set(scopecmd::kCursor, data && !streaming, m_cursorPanelOpen);
  set(scopecmd::kReadout, data, m_rememberedReadout);
  set(scopecmd::kPositioning, data);
  set(scopecmd::kZoom, data && !streaming, m_zoomMode);
  set(scopecmd::kZoomOut, data && !streaming);
  set(scopecmd::kAutoFit, data);
  set(scopecmd::kCompare, !streaming);
  set(scopecmd::kCancelCompare, !streaming);
  set(scopecmd::kResonance, data && !streaming, m_resonanceMode);
  const bool idle = m_state == 0 && !m_busy && !m_stopping;
  set(scopecmd::kReadDrive, connected && idle);
  set(scopecmd::kStart, connected && idle);
  // A stop is never refused: it also ends a start under way.
  set(scopecmd::kStop, (m_state != 0 || m_busy) && !m_stopping);
  set(scopecmd::kContiPath, !streaming);
  set(scopecmd::kParams, !streaming);
  set(scopecmd::kRepeat, !streaming, m_captureActive);
}

void CNewScopeView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutPanels();
}

void CNewScopeView::LayoutPanels() {
  const QRect client = rect();
  const int hBar = m_toolBar->sizeHint().height();
  m_toolBar->setGeometry(0, client.bottom() + 1 - hBar, client.width(), hBar);
  const int bottom = client.bottom() + 1 - hBar;
  QWidget* panel = m_card->Widget();
  const bool atRight = m_card->AtRight();
  // The panel under the plot keeps at least its controls' width; where the
  // window is narrower it scrolls, with room for the scroll bar, and the plot
  // takes what is left. The column at the right keeps its own width.
  int hCard = 0, wPanel = 0;
  if (atRight || !m_cardArea) {
    wPanel = panel->sizeHint().width();
    panel->setGeometry(client.width() - wPanel, 0, wPanel, bottom);
  } else {
    const QSize least = panel->minimumSizeHint().expandedTo(panel->minimumSize());
    const bool scrolls = client.width() < least.width();
    m_cardArea->setHorizontalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    hCard = panel->sizeHint().height();
    if (scrolls) hCard += m_cardArea->horizontalScrollBar()->sizeHint().height();
    hCard = std::min(hCard, std::max(0, bottom));
    m_cardArea->setGeometry(0, bottom - hCard, client.width(), hCard);
  }
  const int hScroll = m_scroll->sizeHint().height();
  const int left = 10;
  int right = client.width() - (atRight ? wPanel + 5 : 10);
  right -= (right - left) % 10;
  int plotBottom = bottom - hScroll - hCard;
  plotBottom -= plotBottom % 10;
  m_plot->setGeometry(left, 0, right - left, std::max(0, plotBottom));
  m_plot->ResetCursors();
  m_plot->update();
  m_scroll->setGeometry(left, plotBottom, right - left, hScroll);
  const QPoint c = m_plot->rect().center();
  m_progress->setGeometry(c.x() - 200, c.y() - 40, 400, 70);
}

void CNewScopeView::Message(const QString& text, const QString& caption) { Tell(text, caption); }

void CNewScopeView::Report(const ScopeResult& r) {
  if (!r.ok && !r.message.empty()) Message(QString::fromStdString(r.message), QString::fromStdString(r.caption));
}

void CNewScopeView::Later(const QPointer<CNewScopeView>& view, std::function<void()> fn) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [view, fn = std::move(fn)] {
        if (view) fn();
      },
      Qt::QueuedConnection);
}

void CNewScopeView::SetBusy(bool busy) {
  if (m_busy == busy) return;
  m_busy = busy;
  UpdateCommandStates();
  emit StateChanged();
}

void CNewScopeView::ReadBaseFrequency(std::function<void()> then) {
  if (!m_context.drive.connected()) {
    m_card->TakeBaseFrequency(nullptr);
    then();
    return;
  }
  const ScopeDrive drive = m_context.drive;
  const uint64_t start = m_startGeneration;
  auto f = std::make_shared<BaseFrequency>();
  RunDrive([drive, f] { *f = ::ReadBaseFrequency(drive); },
           [this, f, start, then = std::move(then)] {
             if (start != m_startGeneration) return;
             m_card->TakeBaseFrequency(f.get());
             then();
           });
}

void CNewScopeView::Collect(std::function<void(const CollectedSetup&)> then) {
  struct Outcome {
    ScopeResult result;
    CollectedSetup collected;
  };
  auto out = std::make_shared<Outcome>();
  const auto collect = m_card->MakeCollector();
  const ScopeDrive drive = m_context.drive;
  const uint64_t start = m_startGeneration;
  RunDrive([collect, drive, out] { out->result = collect(drive, out->collected); },
           [this, out, start, then = std::move(then)] {
             if (start != m_startGeneration) return;
             if (!out->result.ok) {
               SetBusy(false);
               Report(out->result);
               if (out->collected.refusal == SetupRefusal::BadInterval) m_card->FocusInterval();
               return;
             }
             m_setup = out->collected.block;
             then(out->collected);
           });
}

void CNewScopeView::ResetPlotBuffers() {
  m_plot->m_live.Reset();
  for (CChannel& c : m_plot->m_cmp) c.Reset();
  m_plot->m_cmpDi.Clear();
  m_plot->m_cmpDo.Clear();
}

// What a capture and a stream both do once the drive took the set-up.
void CNewScopeView::PrepareAcquisition() {
  OnZoomOut();
  if (m_cursorPanel && m_cursorPanel->isVisible()) m_cursorPanel->close();
  if (m_rememberedReadout) m_plot->m_readout = m_rememberedReadout;
  m_plot->m_showCompare = 0;
}

// The start runs its reads and writes on the queue and goes on in their
// completions; the commands wait meanwhile, but the stop.
void CNewScopeView::OnStartSampling() {
  if (m_state != 0 || m_busy || m_stopping) return;
  if (!m_card->CheckFields()) return;
  m_plot->m_triggerMark = 0;
  m_plot->m_firstSample = 0;
  ++m_startGeneration;
  SetBusy(true);
  PostOwedStop();
  ReadBaseFrequency([this] {
    if (m_card->IsContinuous())
      StartStream();
    else
      StartCapture();
  });
}

void CNewScopeView::StartCapture() {
  Collect([this](const CollectedSetup& collected) {
    m_captureSetup = collected.setup;
    m_samplePeriodMs = collected.samplePeriodMs;
    m_captureTriggered = !IsTriggerAbsent(m_setup[8], m_setup[4] >> 8, m_setup[6] >> 8);
    auto written = std::make_shared<ScopeResult>();
    const ScopeDrive drive = m_context.drive;
    const SetupBlock block = m_setup;
    const uint64_t start = m_startGeneration;
    RunDrive([written, drive, block] { *written = WriteTriggerConfig(drive, block); },
             [this, written, start] {
               if (start != m_startGeneration) return;
               SetBusy(false);
               if (!written->ok) return Report(*written);
               PrepareAcquisition();
               m_state = 1;
               ResetPlotBuffers();
               m_captureActive = 1;
               m_startTime = std::time(nullptr);
               StartUpload();
               m_card->EnableSettings(false);
               UpdateCommandStates();
               emit StateChanged();
               if (m_card->PositioningTemplate()) OnPositioning();
             });
  });
}

void CNewScopeView::StartStream() {
  // A drive access without a stream (a slave over EtherCAT) delivers no
  // frame: the plot would stay empty and the record hold no sample.
  if (!m_context.drive.stream) {
    SetBusy(false);
    Message(QString::fromUtf8("当前的连接方式不传送连续采样的数据，连续采样无法显示或保存波形。"),
            L("IDS_NewScopeView_113"));
    return;
  }
  if (!m_context.drive.connected()) {
    SetBusy(false);
    Message(L("IDS_NewScopeView_59"), L("IDS_NewScopeView_60"));
    return;
  }
  int interval = 0;
  if (!m_card->PrepareStream(m_streamSetup, interval)) return SetBusy(false);
  if (interval < m_context.form.streamMinInterval) {
    interval = m_context.form.streamMinInterval;
    m_card->SetInterval(interval);
  }
  m_setup = SetupBlock{};
  m_setup[0] = m_streamSetup.mode;
  m_setup[1] = interval;
  m_setup[2] = ChannelWord(m_streamSetup.channels[0].code, m_streamSetup.channels[1].code);
  m_setup[3] = ChannelWord(m_streamSetup.channels[2].code, m_streamSetup.channels[3].code);
  m_samplePeriodMs = m_card->BasePeriodMs() * interval;
  m_streamDi = m_card->CollectDIBits();
  m_streamDo = m_card->CollectDOBits();
  m_streamSaveFailed = false;
  const QPointer<CNewScopeView> view(this);
  const uint64_t id = ++m_streamId;
  m_stream = std::make_shared<CScopeStream>(
      m_context.drive,
      CScopeStream::Callbacks{[this, view](StreamFrame&& f) {
                                Later(view, [this, f = std::move(f)] { OnStreamFrame(f); });
                              },
                              [this, view] { Later(view, [this] { OnCommLost(); }); },
                              [this, view] { Later(view, [this] { EndStreamUnasked(L("IDS_NewScopeView_141")); }); },
                              [this, view, id] { Later(view, [this, id] { OnStreamLinkBack(id); }); }});
  auto started = std::make_shared<ScopeResult>();
  std::shared_ptr<CScopeStream> stream = m_stream;
  const CaptureSetup setup = m_streamSetup;
  const double basePeriodMs = m_card->BasePeriodMs();
  const uint64_t start = m_startGeneration;
  RunDrive([started, stream, setup, interval, basePeriodMs] { *started = stream->Start(setup, interval, basePeriodMs); },
           [this, started, start, interval] {
             if (start != m_startGeneration) return;
             SetBusy(false);
             if (!started->ok) {
               m_stream.reset();
               return Report(*started);
             }
             PrepareAcquisition();
             FillTimeDivList(interval);
             m_state = 2;
             ResetPlotBuffers();
             m_plot->m_samplePeriod = m_samplePeriodMs;
             m_startTime = std::time(nullptr);
             m_card->EnableSettings(false);
             m_plot->m_gridStyle = 1;
             m_buffer = std::make_unique<CContinuousBuffer>(
                 m_plot->m_live, [this](const ScopeLiveChannels& live) { return WriteStreamFile(live); });
             m_buffer->SetRollover(m_rollover);
             UpdateCommandStates();
             emit StateChanged();
             if (m_card->PositioningTemplate()) OnPositioning();
           });
}

// The upload runs on the queue as a run that a stop ends at its next step
// (its request in flight wakes); its reports reach the view only while it
// exists, and only those of the latest upload count.
void CNewScopeView::StartUpload() {
  const uint64_t generation = ++m_uploadGeneration;
  const ScopeDrive drive = m_context.drive;
  const CaptureSetup setup = m_captureSetup;
  const int points = m_settings.scopePoints;
  const bool byMode = m_context.form.uploadPagesByMode;
  const bool messages = m_context.form.uploadFailureMessages;
  PostPress([this, drive, setup, points, byMode, messages, generation](const CDriveWindow::Context& ctx) {
    CScopeUpload upload(
        drive, CScopeUpload::Callbacks{
                   [this, &ctx](uint64_t g, int running, int) {
                     ctx.Report([this, g, running] { OnUploadProgress(g, running); });
                   },
                   [this, &ctx](const CaptureResult& result) { ctx.Report([this, result] { OnUploadDone(result); }); },
                   [this, &ctx](uint64_t g) { ctx.Report([this, g] { OnUploadLost(g); }); }});
    if (messages)
      upload.SetFailureReport([this, &ctx](uint64_t g, const std::string& message) {
        ctx.Report([this, g, message] { OnUploadFailed(g, message); });
      });
    upload.SetPagesByMode(byMode);
    upload.Run(setup, points, generation);
  });
  m_progress->setFormat(L("IDS_NewScopeView_51") + " %p%");
  m_progress->setRange(0, m_settings.scopePoints * 2 * CScopeUpload::PagesOfMode(m_captureSetup.mode, byMode) / 128);
  m_progress->setValue(0);
  m_progress->show();
}

void CNewScopeView::OnStreamFrame(const StreamFrame& frame) {
  if (m_state != 2 || !m_buffer || m_stopping) return;
  const CContinuousBuffer::AppendResult r = m_buffer->Append(frame, m_streamSetup.channels, m_streamDi, m_streamDo);
  // The record fills the plot from its left edge; once it is longer than
  // the ten divisions, the newest samples stay at the right edge.
  const int span = 10 * m_samplesPerDiv;
  m_plot->m_first = std::max(0, r.lengthBefore - span);
  m_plot->m_last = m_plot->m_first + span;
  m_plot->update();
  m_dataPresent = 1;
  const int L0 = m_plot->m_live.Length();
  SetScrollRange(L0, span);
  m_scroll->setValue(std::max(0, L0 - span));
  m_scroll->setEnabled(L0 > span);
  if (r.saveFailed) {
    // The samples stay in the plot; the stream cannot go on without its file.
    m_streamSaveFailed = true;
    FinishStream(false, [this] { Message(L("IDS_NewScopeView_90"), L("IDS_NewScopeView_113")); });
  }
}

// An autosave or stop file in the continuous-save folder, never replacing one.
bool CNewScopeView::WriteStreamFile(const ScopeLiveChannels& live) {
  std::string path;
  const ScopeResult w = WriteScopeCsvNewFile(m_saveFolder, std::time(nullptr), RecordingInfo(), live, ChannelNames(),
                                             ScopeFileTexts::FromLanguage(), &path, m_context.form.waveFile);
  if (w.ok) m_streamFiles.push_back(path);
  return w.ok;
}

void CNewScopeView::FinishStream(bool writeFile, std::function<void()> then, bool linkLost) {
  if (m_stopping) return;
  m_stopping = true;
  UpdateCommandStates();
  std::shared_ptr<CScopeStream> stream = std::move(m_stream);
  if (linkLost && stream) {
    // Nothing reaches the drive now; its stop waits for the link.
    m_owedStop = std::move(stream);
    m_owedStopId = m_streamId;
  }
  PostStop(
      [stream] {
        if (stream) stream->Stop();
      },
      [this, writeFile, then = std::move(then)] {
        m_stopping = false;
        // A record without samples is not written; one that cannot be is
        // told as the autosave's failure is.
        if (writeFile && m_plot->m_live.Length() > 0 && !WriteStreamFile(m_plot->m_live))
          Message(L("IDS_NewScopeView_90"), L("IDS_NewScopeView_113"));
        m_buffer.reset();
        m_plot->m_gridStyle = 0;
        m_plot->update();
        BackToIdle();
        if (then) then();
      });
}

// The path follows what is running, not the card's method choice, which the
// user may have changed meanwhile. The stop is a must-run command on the
// queue: never refused, it ends the upload or start under way at its next
// step; the view goes back to idle in its completion.
void CNewScopeView::OnStopSampling() { StopSampling({}); }

void CNewScopeView::StopSampling(std::function<void()> then) {
  if (m_stopping || (m_state == 0 && !m_busy)) return;
  ++m_startGeneration;  // a start under way goes no further
  SetBusy(false);
  if (m_state == 2 || m_stream) {
    FinishStream(m_state == 2, std::move(then));
    return;
  }
  ++m_uploadGeneration;  // no report of the upload counts from now
  m_stopping = true;
  UpdateCommandStates();
  const ScopeDrive drive = m_context.drive;
  PostStop([drive] { StopCapture(drive); },
           [this, then = std::move(then)] {
             m_stopping = false;
             m_plot->update();
             BackToIdle();
             if (then) then();
           });
}

// Every acquisition ends here: the card unlocked, the commands updated.
void CNewScopeView::BackToIdle() {
  m_state = 0;
  m_progress->hide();
  m_captureActive = 0;
  m_card->EnableSettings(true);
  UpdateCommandStates();
  emit StateChanged();
}

void CNewScopeView::OnReadDriveCapture() {
  if (m_state != 0 || m_busy || m_stopping) return;
  if (!m_card->CheckFields()) return;
  ++m_startGeneration;
  SetBusy(true);
  PostOwedStop();
  Collect([this](const CollectedSetup& collected) {
    struct ReadBack {
      DriveSetupReadBack back;
      ScopeResult result;
    };
    auto out = std::make_shared<ReadBack>();
    const ScopeDrive drive = m_context.drive;
    const std::vector<CChannelInfo> catalogue = m_card->CatalogueCopy();
    const int points = m_settings.scopePoints;
    const CollectedSetup setup = collected;
    const uint64_t start = m_startGeneration;
    RunDrive(
        [out, drive, catalogue, setup, points] {
          out->result = ReadBackDriveConfig(drive, catalogue, setup.setup.channels, points, out->back);
        },
        [this, out, setup, start] {
          if (start != m_startGeneration) return;
          SetBusy(false);
          if (!out->result.ok) return Report(out->result);
          const DriveSetupReadBack& back = out->back;
          m_card->SetInterval(back.interval);
          for (int k = 0; k < 4; ++k) m_card->SelectChannelByCode(k + 1, back.codes[size_t(k)]);
          if (back.triggerRead)
            m_card->ApplyReadBack(back.trigger);
          else if (!back.triggerResult.message.empty())
            Message(QString::fromStdString(back.triggerResult.message), QString());
          m_captureSetup = setup.setup;
          m_captureSetup.channels = back.channels;
          m_captureTriggered =
              !back.triggerRead || !IsTriggerAbsent(back.trigger.logic, back.trigger.sourceA, back.trigger.sourceB);
          m_samplePeriodMs = m_card->BasePeriodMs() * back.interval;
          PrepareAcquisition();
          m_state = 3;
          ResetPlotBuffers();
          m_plot->update();
          m_captureActive = 1;
          m_startTime = std::time(nullptr);
          StartUpload();
          UpdateCommandStates();
          emit StateChanged();
        });
  });
}

void CNewScopeView::OnUploadDone(const CaptureResult& result) {
  if (m_state != 1 && m_state != 3) return;  // stopped meanwhile
  if (m_stopping || result.generation != m_uploadGeneration) return;
  // The decoded samples go into the frame buffers the display reads.
  m_lastCapture = result;
  ShowCapture(result.FirstSample());
  // A capture without a trigger has no trigger sample to mark.
  m_plot->m_triggerMark = m_captureTriggered ? 1 : 0;
  m_plot->m_triggerPos = result.depth;
  m_plot->update();
  BackToIdle();
}

// A failed upload ends the capture as the user's stop would (the drive's
// capture stopped on the queue), then says why.
void CNewScopeView::OnUploadFailed(uint64_t generation, const std::string& message) {
  if (m_state != 1 && m_state != 3) return;
  if (m_stopping || generation != m_uploadGeneration) return;
  StopSampling([this, message] { Message(QString::fromStdString(message), QString()); });
}

void CNewScopeView::OnUploadProgress(uint64_t generation, int running) {
  if (generation != m_uploadGeneration || m_stopping) return;
  m_progress->setFormat(L("IDS_NewScopeView_66") + " %p%");
  m_progress->setValue(running);
}

void CNewScopeView::OnUploadLost(uint64_t generation) {
  if (generation != m_uploadGeneration || m_stopping) return;
  OnCommLost();
}

void CNewScopeView::OnCommLost() {
  if (m_state == 0 || m_stopping) return;
  if (m_state == 2) return EndStreamUnasked(L("IDS_NewScopeView_140"), true);
  ++m_uploadGeneration;
  m_plot->update();
  BackToIdle();
}

// A continuous recording that ends without the user's stop (a lost link, a
// drive that stopped sending) keeps what it recorded since the last
// autosave: that goes into the next wave file, and the user is told the
// recording ended and where its last part is.
void CNewScopeView::EndStreamUnasked(const QString& why, bool linkLost) {
  if (m_state != 2 || m_stopping) return;
  FinishStream(false, [this, why] {
    QString text = why;
    if (m_plot->m_live.Length() > 0) {
      const size_t before = m_streamFiles.size();
      if (WriteStreamFile(m_plot->m_live) && m_streamFiles.size() > before)
        text += "\n" + QString::fromStdString(FormatLangText(GetLangString("IDS_NewScopeView_142"),
                                                                {TextArg(m_streamFiles.back())}));
      else
        text += "\n" + L("IDS_NewScopeView_143");
    }
    Message(text, L("IDS_NewScopeView_113"));
  }, linkLost);
}

// The stop of a stream that lost its link, on the queue in order with what
// is already there: written once (the stream's Stop() writes it only while
// the drive still owes it), from the queue's worker, never from the drain.
void CNewScopeView::OnStreamLinkBack(uint64_t id) {
  if (m_owedStop && id == m_owedStopId) PostOwedStop();
}

void CNewScopeView::PostOwedStop() {
  if (!m_owedStop) return;
  std::shared_ptr<CScopeStream> stream = std::move(m_owedStop);
  PostStop([stream] { stream->Stop(); });
}

void CNewScopeView::OnPlotRButton() {
  if (m_plot->m_zoomView) {
    OnZoomOut();
    OnZoom();
  }
}
