// CQxListCtrl: the workbench's report list (grid lines, full-row single selection, tooltips). A
// right click with exactly one row selected copies the clicked cell's text to the clipboard and
// says so.
#pragma once

#include <QTableWidget>

class CQxListCtrl : public QTableWidget {
public:
    explicit CQxListCtrl(const QString& id, QWidget* parent = nullptr);
    // Appends a row of texts.
    void AddRow(const QStringList& cells);
    // Columns as fractions of the width less the vertical scroll bar (for example {1, 2} -> a third
    // and two thirds).
    void SetColumnShares(const std::vector<int>& shares);
    // The right-click action on a cell.
    void CopyCell(int row, int column);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<int> m_shares;
};
