#pragma once
#include <QColor>
#include <QComboBox>
#include <QRect>

#include "CComboTreeCtrl.h"

namespace ecat {

// A combo box that drops down a tree with check boxes instead of its list.
class CTreeComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit CTreeComboBox(QWidget* parent = nullptr);
  ~CTreeComboBox() override;

  CComboTreeCtrlExt* Tree() const { return m_pTree; }
  bool IsDropped() const { return m_bDropped != 0; }
  // The prompt shown as the combo's only item.
  void SetShownText(const QString& text);
  void SetDropHeight(int height) { m_nDropHeight = height; }
  // Colours of the combo's own field; the default look until one is set.
  void SetBackColour(const QColor& colour);
  void SetTextColour(const QColor& colour);

  // Where the tree opens: below the combo with the drop height, taller for
  // many top-level items (up to half the screen), above the combo when it
  // does not fit below. combo is the combo's rectangle on the screen.
  static QRect DropRect(const QRect& combo, int screenHeight, int topLevelItems, int itemHeight, int edge,
                        int captionHeight, int dropWidth, int dropHeight);

  void OpenDropDown();

 public slots:
  void OnCloseControl();

 signals:
  // The drop-down has closed.
  void closeUp();

 protected:
  void showPopup() override { OpenDropDown(); }
  void hidePopup() override {}
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  CComboTreeCtrlExt* m_pTree;
  int m_bDropped = 0;
  int m_nDropWidth = 100;
  int m_nDropHeight = 150;
  QColor m_backColour;
  QColor m_textColour;
  int m_bBackColour = 0;
  int m_bTextColour = 0;
  void ApplyColours();
};

}  // namespace ecat
