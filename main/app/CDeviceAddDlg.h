#pragma once
#include <QDialog>
#include <string>

#include "CDriveWindow.h"
#include <vector>

class QComboBox;
class QProgressBar;
class QPushButton;
class QRadioButton;
class CSysParam;

// The connection dialog: serial port, baud rate, frame format and station,
// and the drive product (series, model, direct-drive type, version = the
// parameter database). Online identification reads the connected drive's
// version and type and selects the matching product: the port is opened, the
// device there asked whether it is a drive (nothing is written to it until it
// has answered so) and the drive read, on the dialog's command queue, with a
// busy bar shown and the identify and confirm buttons disabled until it has
// ended, so a silent line never freezes the dialog; Cancel or the dialog's
// close ends it at its next step. OK writes the choices into the settings
// object; the caller saves them and connects.
class CDeviceAddDlg : public QDialog, public CDriveWindow {
  Q_OBJECT
 public:
  static constexpr int kDialogId = 6146;
  enum Control {
    kSeriesList = 1051,
    kModelList = 6359,
    kDdlRadio = 6931,
    kDdrRadio = 6932,
    kVersionList = 1050,
    kIdentifyButton = 6753,
    kPortList = 1046,
    kBaudList = 1047,
    kFormatList = 1049,
    kStationList = 1052,
    kConfirmButton = 6754,
    kCancelButton = 2,
  };

  // The tries of each identification step: the device query (the port
  // closed again between two of them), the version and the type.
  static constexpr int kIdentifyTries = 10;

  explicit CDeviceAddDlg(CSysParam& sys, QWidget* parent = nullptr);
  ~CDeviceAddDlg() override;

  // The chosen database file name (version text + ".mdb"); empty until OK
  // with a version selected.
  std::string GetDatabaseFileName() const { return m_strDatabaseFileName; }

  void FillSerialPorts();
  void ListDatabases();
  int SelectModel(int modelCode, int version);
  std::string FindDatabaseForVersion(int version) const;
  int FindVersionItem(const std::string& fileName);

  // The version number of a database file name in tenths, by the one
  // database-version rule with this program's reading (the text after the
  // first '_' with its point taken out: "A_210.5.mdb" 2105). False for a
  // name that names no version ("A", "A_105.2x.mdb"): it is never listed or
  // chosen.
  static bool VersionNumberOf(const std::string& fileName, int* version);

  QComboBox* SeriesList() const { return m_series; }
  QComboBox* ModelList() const { return m_model; }
  QComboBox* VersionList() const { return m_version; }
  QComboBox* PortList() const { return m_port; }
  QComboBox* BaudList() const { return m_baud; }
  QComboBox* FormatList() const { return m_format; }
  QComboBox* StationList() const { return m_station; }
  QRadioButton* DdlRadio() const { return m_ddl; }
  QRadioButton* DdrRadio() const { return m_ddr; }
  QPushButton* IdentifyButton() const { return m_identify; }
  QPushButton* ConfirmButton() const { return m_confirm; }
  QProgressBar* IdentifyProgress() const { return m_progress; }
  // An identification is queued or running.
  bool Identifying() const { return m_identifying; }

 public slots:
  void OnConfirm();
  void reject() override;
  void OnIdentify();
  void OnSeriesChanged();
  void OnModelChanged();

 private:
  CSysParam& m_sys;
  std::vector<std::string> m_databases;  // names without extension
  std::string m_strDatabaseFileName;
  QComboBox* m_series = nullptr;
  QComboBox* m_model = nullptr;
  QComboBox* m_version = nullptr;
  QComboBox* m_port = nullptr;
  QComboBox* m_baud = nullptr;
  QComboBox* m_format = nullptr;
  QComboBox* m_station = nullptr;
  QRadioButton* m_ddl = nullptr;
  QRadioButton* m_ddr = nullptr;
  QPushButton* m_identify = nullptr;
  QPushButton* m_confirm = nullptr;
  QProgressBar* m_progress = nullptr;
  bool m_identifying = false;
};
