// Execute > Modbus server...: address, port and on/off of the Modbus TCP server that lets HMIs
// and plant simulators read and drive the running program. The dialog owns the server: it is a
// child of the main window, made on first use and kept (hidden when closed) while the server runs.
#pragma once

#include "modbus/modbus_service.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QSettings;
class QTimer;

namespace korvo::ui {

class TMainForm;
class TStatisticsForm;

class TModbusDialog : public QDialog {
    Q_OBJECT
public:
    TModbusDialog(TSoftAG& softAG, QWidget* parent = nullptr);
    ~TModbusDialog() override;

    TModbusService& Service() { return FService; }
    QLineEdit* edAddress() const { return FedAddress; }
    QSpinBox* edPort() const { return FedPort; }
    QCheckBox* cbServerOn() const { return FcbServerOn; }
    QLabel* Status() const { return FStatus; }

    // The performance window that shows the server's clients and requests (null: none).
    void SetStatisticsForm(TStatisticsForm* form);

    // Starts or stops the server with the fields' address and port; a failure is shown in the
    // status line and leaves the server off.
    void SetServerOn(bool on);
    void ShowStatus();

    // User settings (not owned, may be null): the address and port of the last server that
    // started fill the fields.
    void UseSettings(QSettings* settings);

private:
    TModbusService FService;
    QLineEdit* FedAddress = nullptr;
    QSpinBox* FedPort = nullptr;
    QCheckBox* FcbServerOn = nullptr;
    QLabel* FStatus = nullptr;
    QTimer* FStatusTimer = nullptr;
    QTimer* FExchangeTimer = nullptr; // while the server runs: clients' writes outside cycles
    QString FError;
    QSettings* FSettings = nullptr;
    QPointer<TStatisticsForm> FStatistics;
};

// The menu command: shows the main window's Modbus dialog, made on first use.
TModbusDialog* ShowModbusDialog(TMainForm& mainForm);

} // namespace korvo::ui
