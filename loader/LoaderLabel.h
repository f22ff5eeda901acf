#pragma once
#include <QLabel>
#include <cstdint>

// Static text drawn in its own text colour (a COLORREF, 0x00BBGGRR). Set the
// colour, then replace the text or redraw; the next paint uses it.
class CLabel : public QLabel {
public:
    explicit CLabel(QWidget* parent = nullptr);
    uint32_t m_textColor;  // the button-text colour after construction
    QColor TextColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
