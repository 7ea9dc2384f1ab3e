/*
 * Sets up a table widget as a read-only report list with whole-row single selection, and appends
 * rows of texts with matching tooltips. SetColumnShares fixes both the column count and the width
 * proportions, and resizeEvent applies those proportions again on every resize. A right press
 * skips the table's own handling and copies the cell under the mouse.
 */
#include "QxListCtrl.h"

#include "platform/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <numeric>

CQxListCtrl::CQxListCtrl(const QString& id, QWidget* parent) : QTableWidget(parent) {
    setObjectName(id);
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(false);
}

void CQxListCtrl::AddRow(const QStringList& cells) {
    const int row = rowCount();
    insertRow(row);
    // Cells beyond the column count are dropped. Columns without a cell get no item, and CopyCell
    // reads them as empty text. SetColumnShares must run first, or every cell is dropped.
    for (int c = 0; c < cells.size() && c < columnCount(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        item->setToolTip(cells[c]);
        setItem(row, c, item);
    }
}

void CQxListCtrl::SetColumnShares(const std::vector<int>& shares) {
    m_shares = shares;
    setColumnCount(static_cast<int>(shares.size()));
    // Called with null to apply the widths at once; the null skips the base handler.
    resizeEvent(nullptr);
}

void CQxListCtrl::CopyCell(int row, int column) {
    // The test is on the selection, not on the clicked row. Under SingleSelection it passes
    // whenever any row is selected.
    if (selectionModel()->selectedRows().size() != 1) return;
    const QTableWidgetItem* cell = item(row, column);
    const QString text = cell ? cell->text() : QString();
    QApplication::clipboard()->setText(text);
    platform::ShowMessageBox(nullptr, QStringLiteral("Text \"%1\" is copied to clipboard.").arg(text).toStdString(),
                             "soundbench", platform::MB_OK | platform::MB_ICONINFORMATION);
}

void CQxListCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid()) CopyCell(index.row(), index.column());
        // Returning before the base handler means a right press never changes the selection.
        return;
    }
    QTableWidget::mousePressEvent(event);
}

void CQxListCtrl::resizeEvent(QResizeEvent* event) {
    if (event) QTableWidget::resizeEvent(event);
    const int total = std::accumulate(m_shares.begin(), m_shares.end(), 0);
    if (total <= 0) return;
    // The scroll bar's hint width is set aside whether or not the bar is shown. Shares {1, 2} with
    // 301 pixels give columns of 100 and 200; integer division can leave a pixel or two unused.
    const int width = viewport()->width() - verticalScrollBar()->sizeHint().width();
    for (size_t i = 0; i < m_shares.size(); ++i) setColumnWidth(static_cast<int>(i), width * m_shares[i] / total);
}
