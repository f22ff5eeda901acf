// The resonance dialog's chart: one stacked pane per channel with its own
// amplitude axis, a shared frequency axis, the spectra as lines with small
// markers, the marked peaks filled dark green with their frequency label,
// the legend at the top and a read-out of the frequency under the pointer.
#pragma once

#include <QWidget>
#include <vector>

#include "ResonanceAnalysis.h"

class CSpectrumChart : public QWidget {
  Q_OBJECT
 public:
  explicit CSpectrumChart(QWidget* parent = nullptr);
  void SetSpectra(std::vector<ChannelSpectrum> spectra);
  const std::vector<ChannelSpectrum>& Spectra() const { return m_spectra; }
  QString ReadOut() const { return m_readOut; }
  // Pane j's rectangle (the last channel's pane takes what remains).
  QRect PaneRect(size_t j) const;
  QRect PlotRect() const;
  // The frequency at x inside the plot area.
  double FrequencyAt(int x) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent*) override;

 private:
  std::vector<ChannelSpectrum> m_spectra;
  double m_xFirst = 0, m_xLast = 1;
  QString m_readOut = "--";
};
