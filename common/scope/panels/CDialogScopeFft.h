// The resonance point analysis of a picked span: every shown channel's
// amplitude spectrum in a stacked pane of its own, the two strongest peaks
// marked with their frequencies, and the frequency under the pointer.
#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "CFFTCurve.h"

class CSpectrumChart;

class CDialogScopeFft : public QDialog {
  Q_OBJECT
 public:
  explicit CDialogScopeFft(QWidget* parent = nullptr);
  ~CDialogScopeFft() override;

  // samples: channel after channel, each with the same count.
  void SetData(const std::vector<float>& samples, const std::vector<std::string>& names,
               const std::vector<uint32_t>& colours);
  void SetSampleInterval(float ms) { m_intervalMs = ms; }
  // Computes every spectrum and fills the chart (done when the dialog is shown).
  void BuildSpectrumChart();

  int FftSize() const { return m_n; }
  const std::vector<std::unique_ptr<CCurveBase>>& Curves() const { return m_curves; }
  CSpectrumChart* Chart() const { return m_chart; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::vector<std::unique_ptr<CCurveBase>> m_curves;
  float m_intervalMs = 1.0f;
  int m_n = 128;
  bool m_built = false;
  CSpectrumChart* m_chart = nullptr;
};
