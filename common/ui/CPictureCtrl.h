#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

// Shows a PNG image of the program's resources scaled to the whole control.
class CPictureCtrl : public QWidget {
  Q_OBJECT
 public:
  // Resource errors (as the last error of a failed load).
  enum Error { kNoError = 0, kNotFound = 2, kEmpty = 13, kReadFailed = 30 };
  static constexpr const char* kDefaultModule = ":/png";

  explicit CPictureCtrl(QWidget* parent = nullptr);

  // Loads "<module>/<id>.png" (the program's resources unless module says
  // otherwise); a failed load leaves the control empty.
  bool LoadFromResource(const QString& module, unsigned id);
  bool LoadFromResource(unsigned id) { return LoadFromResource(QString::fromLatin1(kDefaultModule), id); }
  // Shows an image the program drew itself.
  void SetPicture(const QImage& image);
  bool HasImage() const { return m_present; }
  int LastError() const { return m_error; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QByteArray m_stream;
  QImage m_image;  // a drawn picture, when no stream is loaded
  bool m_present = false;
  int m_error = kNoError;
};
