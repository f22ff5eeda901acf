#include "CControlModePictureDlg.h"

#include <QVBoxLayout>

#include "CPictureCtrl.h"
#include "TranslateDialog.h"

CControlModePictureDlg::CControlModePictureDlg(unsigned templateId, unsigned pictureId, const QImage& drawn,
                                               QWidget* parent)
    : QDialog(parent, Qt::Widget), m_pictureId(pictureId) {
  setObjectName(QString("IDD_%1").arg(templateId));
  m_picture = new CPictureCtrl(this);
  SetControlId(m_picture, kPictureControl);
  if (!m_picture->LoadFromResource(pictureId)) m_picture->SetPicture(drawn);
  m_picture->setFixedSize(drawn.size());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(5, 5, 5, 5);
  layout->addWidget(m_picture, 0, Qt::AlignLeft | Qt::AlignTop);
  layout->addStretch(1);
}
