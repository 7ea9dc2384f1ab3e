/*
 * Shows a modal Qt dialog whose table has one row per chip pin, capped at kVexilonPinCount. Each
 * row shows the pin's name, port and local pin as read-only cells, taken from `chipPins`. It also
 * shows the enable, PWM type and alias, read from the pin's curve at the same index in `pins`. OK
 * writes every row back to that curve, along with the chip's port index and local pin; Cancel
 * returns false with nothing changed.
 */
#include "IOSettingsDialog.h"

#include "ledpwm/VexilonPinUtil.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The order here is both the index into kHeaders and the table's column numbers; kColumnCount
// sizes both.
enum E_Column { kColPin, kColPort, kColLocal, kColEnable, kColPwm, kColAlias, kColumnCount };
constexpr const char* kHeaders[kColumnCount] = {"Pin", "Port", "Local pin", "Enable", "PWM type", "Alias"};
// The engine's PWM types: the level maximum each one gives a curve.
constexpr const char* kPwmTypes[] = {"0: on/off", "1: 255 levels", "2: curve levels"};

// Without Qt::ItemIsEditable the cell can be selected but not typed into.
QTableWidgetItem* ReadOnlyItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

bool RunIOSettingsDialog(C_VexilonPinUtil& pins, const S_ChipPins& chipPins, const QString& chip) {
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("I/O Settings"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Output pins of %1").arg(chip), &dialog));
    // A negative count gives no rows, and a count above kVexilonPinCount shows only the first
    // kVexilonPinCount pins, so both the chip arrays and GetCurve are indexed below this bound.
    const int rows = std::clamp(chipPins.count, 0, static_cast<int>(kVexilonPinCount));
    auto* table = new QTableWidget(rows, kColumnCount, &dialog);
    table->setObjectName(QStringLiteral("pins"));
    for (int c = 0; c < kColumnCount; ++c)
        table->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(kHeaders[c])));
    table->verticalHeader()->hide();
    for (int row = 0; row < rows; ++row) {
        const VexilonCurve* curve = pins.GetCurve(row);
        table->setItem(row, kColPin, ReadOnlyItem(QString::fromUtf8(chipPins.names[row])));
        table->setItem(row, kColPort, ReadOnlyItem(QString::number(chipPins.portIndices[row])));
        table->setItem(row, kColLocal, ReadOnlyItem(QString::number(chipPins.localPins[row])));
        auto* enable = new QTableWidgetItem();
        enable->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        enable->setCheckState(curve->GetEnable() ? Qt::Checked : Qt::Unchecked);
        table->setItem(row, kColEnable, enable);
        auto* pwm = new QComboBox(table);
        for (const char* type : kPwmTypes) pwm->addItem(QString::fromUtf8(type));
        // A stored type outside the list shows as the nearest entry (5 as "2: curve levels", -1 as
        // "0: on/off"), and that clamped index is what OK writes back.
        pwm->setCurrentIndex(std::clamp(curve->GetPWMType(), 0, static_cast<int32_t>(std::size(kPwmTypes)) - 1));
        table->setCellWidget(row, kColPwm, pwm);
        table->setItem(row, kColAlias, new QTableWidgetItem(QString::fromUtf8(curve->GetOtpAlias())));
    }
    table->resizeColumnsToContents();
    layout->addWidget(table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(560, 360);
    // Cancel, or closing the window, returns before any curve is touched.
    if (dialog.exec() != QDialog::Accepted) return false;
    for (int row = 0; row < rows; ++row) {
        VexilonCurve* curve = pins.GetCurve(row);
        curve->SetEnable(table->item(row, kColEnable)->checkState() == Qt::Checked ? 1 : 0);
        // Port and local pin come from the chip's arrays, not from the read-only cells.
        curve->SetPortIdx(chipPins.portIndices[row]);
        curve->SetPinIdx(chipPins.localPins[row]);
        // The cast holds because the loop above put a QComboBox in this column of every row.
        curve->SetPWMType(static_cast<QComboBox*>(table->cellWidget(row, kColPwm))->currentIndex());
        curve->SetOtpAlias(table->item(row, kColAlias)->text().toUtf8().constData());
    }
    return true;
}
