// The view's analysis windows: the repeated single sampling, the
// positioning-time dialog and the resonance analysis of a picked span.
#include <QDialog>

#include "CDialogScopeFft.h"
#include "CNewScopeParDlg.h"
#include "CNewScopeView.h"

#include <QFile>
#include "COSCSettingChildDialog.h"
#include "CRepeatSingSampleDlg.h"
#include "CTriggerLocationTimeDlg.h"
#include "CVScope.h"
#include "EmergencyStopReach.h"
#include "PositioningTime.h"
#include "ScopeSetup.h"

void CNewScopeView::OnRepeatSampling() {
  delete m_repeatDlg;
  SeriesOwner owner;
  owner.drive = m_context.drive;
  owner.runFolder = m_context.programFolder + "WaveFiles/MultiSampSData";
  owner.prepareSetup = [this](SeriesSettings& s, SeriesOwner::Collector& collect) {
    if (!m_card->CheckFields()) return false;
    collect = m_card->MakeCollector();
    s.basePeriodMs = m_card->BasePeriodMs();
    s.scopePoints = m_settings.scopePoints;
    s.pagesByMode = m_context.form.uploadPagesByMode;
    s.discardRuns = [](const std::string& folder) { QFile::moveToTrash(QString::fromStdString(folder)); };
    return true;
  };
  owner.channelsForCodes = [this](const std::array<int, 4>& codes) {
    std::array<CChannelInfo, 4> channels;
    for (size_t k = 0; k < 4; ++k) channels[k] = m_card->ChannelOfCode(codes[k]);
    return channels;
  };
  owner.programName = m_context.form.programName;
  m_repeatDlg = new CRepeatSingSampleDlg(owner, this);
  if (m_runModal) m_runModal(*m_repeatDlg);
  else estopreach::Exec(*m_repeatDlg);
}

void CNewScopeView::OnPositioning() {
  if (!m_positioningDlg) m_positioningDlg = new CTriggerLocationTimeDlg(
                             [this](std::string& t, std::string& d) { MeasurePositioningTime(t, d); }, this);
  m_positioningDlg->Reset();
  m_positioningDlg->show();
  m_positioningDlg->raise();
}

void CNewScopeView::MeasurePositioningTime(std::string& settlingMs, std::string& deviation) {
  PositioningInputs in;
  in.dataPresent = m_dataPresent != 0;
  CDBPARAMETER record;
  if (m_context.findParameter("P0320", record)) {
    std::vector<std::pair<int, std::string>> options;
    for (const auto& o : record.Options) options.emplace_back(o.value, o.text);
    in.doFunctionOptions = std::move(options);
  }
  const CDIDOChannel& dout = m_plot->m_do;
  for (int k = 0, bit = 0; bit < 16; ++bit)
    if (dout.m_selection & (1u << bit)) {
      const size_t n = static_cast<size_t>(k++);
      in.doBits.emplace_back(bit, n < dout.m_names.size() ? dout.m_names[n] : std::string());
    }
  in.doWords.assign(dout.m_samples.begin(),
                    dout.m_samples.begin() + std::min<size_t>(static_cast<size_t>(dout.m_count), dout.m_samples.size()));
  std::array<std::vector<double>, 4> plotted;
  in.channelByCode = [&](int code) -> const std::vector<double>* {
    for (size_t i = 0; i < 4; ++i) {
      const CChannel& ch = m_plot->m_ch[i];
      const CChannelInfo* info = m_card->FindChannelByName(ch.GetName());
      if (!info || info->code != code) continue;
      plotted[i].assign(ch.m_samples.begin(),
                        ch.m_samples.begin() + std::min<size_t>(static_cast<size_t>(ch.m_count), ch.m_samples.size()));
      return &plotted[i];
    }
    return nullptr;
  };
  in.intervalMultiplier = static_cast<uint32_t>(m_card->Interval());
  in.basePeriodMs = m_card->BasePeriodMs();
  ::MeasurePositioningTime(in, settlingMs, deviation);
}

void CNewScopeView::OnResonanceRange(const std::vector<std::string>& names, const std::vector<uint32_t>& colours,
                                     const std::vector<float>& samples, double samplePeriodMs) {
  CDialogScopeFft dialog(this);
  std::vector<uint32_t> shown = colours;
  const std::vector<uint32_t>& table = m_context.form.fftColours;
  if (!table.empty())
    for (size_t i = 0; i < shown.size(); ++i) shown[i] = table[i % table.size()];
  dialog.SetData(samples, names, shown);
  dialog.SetSampleInterval(static_cast<float>(samplePeriodMs));
  if (m_runModal) m_runModal(dialog);
  else estopreach::Exec(dialog);
}

void CNewScopeView::OnParams() {
  if (m_paramDlg && !m_paramDlg->isVisible()) {
    delete m_paramDlg;
    m_paramDlg = nullptr;
  }
  if (!m_paramDlg) {
    m_paramDlg = new CNewScopeParDlg(m_context.drive, m_scopeParams, this);
    connect(m_paramDlg, &CNewScopeParDlg::ScopeParamsClosed, this,
            [this](const std::vector<CDBPARAMETER>& list) { m_scopeParams = list; });
  }
  m_paramDlg->show();
  m_paramDlg->raise();
}
