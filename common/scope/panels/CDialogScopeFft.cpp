#include "CDialogScopeFft.h"

#include <QVBoxLayout>

#include "CSpectrumChart.h"
#include "ResonanceAnalysis.h"

CDialogScopeFft::CDialogScopeFft(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("共振点分析"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  m_chart = new CSpectrumChart(this);
  layout->addWidget(m_chart);
  resize(1130, 560);
}

CDialogScopeFft::~CDialogScopeFft() = default;

void CDialogScopeFft::SetData(const std::vector<float>& samples, const std::vector<std::string>& names,
                              const std::vector<uint32_t>& colours) {
  if (names.empty()) return;
  std::vector<float> padded;
  m_n = PadChannels(samples, static_cast<int>(names.size()), padded);
  for (size_t i = 0; i < names.size(); ++i) {
    auto curve = std::make_unique<CFFTCurve>();
    for (int k = 0; k < m_n; ++k) curve->AddValue(padded[i * static_cast<size_t>(m_n) + static_cast<size_t>(k)]);
    curve->SetName(names[i]);
    curve->SetColor(i < colours.size() ? colours[i] : 0);
    m_curves.push_back(std::move(curve));
  }
  m_built = false;
}

void CDialogScopeFft::BuildSpectrumChart() {
  std::vector<ChannelSpectrum> spectra;
  for (auto& curve : m_curves) {
    if (!curve) continue;
    ChannelSpectrum s = ChannelSpectrumOf(curve->GetData(), curve->GetCount(), m_intervalMs);
    s.name = curve->GetName();
    s.colour = curve->GetColor();
    spectra.push_back(std::move(s));
  }
  m_chart->SetSpectra(std::move(spectra));
  for (size_t i = 0; i < m_curves.size(); ++i) m_curves[i]->SetSeries(m_chart);
  m_built = true;
}

void CDialogScopeFft::showEvent(QShowEvent* event) {
  if (!m_built) BuildSpectrumChart();
  QDialog::showEvent(event);
}
