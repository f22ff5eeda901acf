#pragma once
#include <QDialog>

// Base of every settings card: Enter and Escape never close it, it paints
// no background of its own, and resizing goes to OnSize.
class TCard : public QDialog {
  Q_OBJECT
 public:
  explicit TCard(QWidget* parent = nullptr);

  void accept() override {}
  void reject() override {}
  void done(int) override {}

  // Called on every resize; cards that lay out their controls override it.
  virtual void OnSize(int sizeType, int width, int height) {}

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};
