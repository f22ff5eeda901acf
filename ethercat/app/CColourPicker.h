#pragma once
#include <QColor>
#include <QPointer>
#include <QPushButton>

class CColourPopup;

// A push button that shows a colour and, when clicked, opens the colour
// palette popup below itself. In mode 1 the colour picked is the text
// colour, in any other mode the button's colour. With track-selection on,
// hovering in the popup previews the colour on the button.
class CColourPicker : public QPushButton {
  Q_OBJECT
 public:
  explicit CColourPicker(QWidget* parent = nullptr);

  void SetColour(const QColor& colour);
  QColor Colour() const { return m_colour; }
  QColor TextColour() const { return m_textColour; }
  int m_nMode = 2;
  bool m_bTrackSelection = false;
  bool IsActive() const { return m_active; }
  CColourPopup* Popup() const { return m_popup; }
  QRect ArrowRect() const;
  QSize sizeHint() const override;

 signals:
  // A colour was picked (the popup ended with OK).
  void colourChosen();

 public slots:
  void OnClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int ArrowSide() const;

  QColor m_colour;
  QColor m_textColour;
  bool m_active = false;
  QPointer<CColourPopup> m_popup;
};
