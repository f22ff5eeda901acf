#pragma once
#include <QDialog>
#include <QImage>

class CPictureCtrl;

// A page of the control-mode overview: one picture control (1134) showing
// the block diagram of a mode, the picture resource when the program has
// it, else the diagram the program draws.
class CControlModePictureDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kPictureControl = 1134;
  CPictureCtrl* Picture() const { return m_picture; }
  unsigned PictureId() const { return m_pictureId; }

 protected:
  CControlModePictureDlg(unsigned templateId, unsigned pictureId, const QImage& drawn, QWidget* parent);

 private:
  CPictureCtrl* m_picture;
  unsigned m_pictureId;
};
