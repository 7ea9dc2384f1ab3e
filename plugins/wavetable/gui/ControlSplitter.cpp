/*
 * A draggable bar that, while the left button is held, shifts the facing edges of the controls
 * registered on its two sides by the same step as itself, then moves itself. Controls come either
 * by object name, looked up among the parent's direct children on every move, or by widget, held
 * in a QPointer. The press records the cursor's global point and the bar's position, and each move
 * works out the bar's place from these. The release repaints the parent, emits splitMoved and
 * recomputes the percentage. The drag bounds are whatever UpdateDragLimits last computed.
 */
#include "ControlSplitter.h"

#include <QMouseEvent>
#include <QPainter>

namespace wavetable {
namespace {

// Conversions between Qt rectangles and the layout helpers' rectangles, field for field.
LayoutRect ToLayout(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
QRect ToQRect(const LayoutRect& r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace

CControlSplitter::CControlSplitter(QWidget* parent) : QWidget(parent) {}

void CControlSplitter::SetOrientation(int32_t orientation) {
    orientation_ = orientation;
    // A vertical bar is dragged sideways, so it shows the horizontal resize cursor, and the
    // reverse for a horizontal bar.
    if (orientation == kSplitVertical) setCursor(Qt::SizeHorCursor);
    else if (orientation == kSplitHorizontal) setCursor(Qt::SizeVerCursor);
    else unsetCursor();
}

// Only the low 8 bits of the flags are kept, in all four registration methods.
void CControlSplitter::AddFirstSide(const QString& id, int flags) { firstById_.push_back({id, flags & 0xFF}); }
void CControlSplitter::AddFirstSide(QWidget* control, int flags) { firstByWidget_.push_back({control, flags & 0xFF}); }
void CControlSplitter::AddSecondSide(const QString& id, int flags) { secondById_.push_back({id, flags & 0xFF}); }
void CControlSplitter::AddSecondSide(QWidget* control, int flags) {
    secondByWidget_.push_back({control, flags & 0xFF});
}

void CControlSplitter::UpdateDragLimits() {
    // The limits come from the parent's size at the time of the call, so they need refreshing
    // after the parent resizes. Without a parent the old limits stay.
    if (QWidget* parent = parentWidget()) limits_ = SplitterDragLimits(parent->width(), parent->height());
}

QWidget* CControlSplitter::FindControl(const QString& id) const {
    QWidget* parent = parentWidget();
    // Only direct children match. An unknown name gives nullptr, which MoveSide skips.
    return parent ? parent->findChild<QWidget*>(id, Qt::FindDirectChildrenOnly) : nullptr;
}

void CControlSplitter::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragging_ = true;
    // Global coordinates, so moving the bar itself never shifts the reference point.
    dragCursor_ = event->globalPosition().toPoint();
    dragOrigin_ = pos();
    event->accept();
}

void CControlSplitter::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return QWidget::mouseMoveEvent(event);
    const QPoint cursor = event->globalPosition().toPoint();
    const bool vertical = orientation_ == kSplitVertical;
    // Displacement of the bar from where it is now to where the cursor wants it.
    const int delta = vertical ? dragOrigin_.x() + (cursor.x() - dragCursor_.x()) - x()
                               : dragOrigin_.y() + (cursor.y() - dragCursor_.y()) - y();
    // Example: origin x 200, press at cursor x 500, cursor now at 530, bar now at x 210, giving
    // delta = 200 + 30 - 210 = 20 and a bar at x 230.
    QRect bar = geometry().translated(vertical ? delta : 0, vertical ? 0 : delta);
    // A step that would carry any part of the bar past a limit is dropped whole, not clamped. A
    // fast drag can therefore stop short of the limit.
    const bool outside = vertical ? (bar.left() < limits_.left || bar.left() + bar.width() > limits_.right)
                                  : (bar.top() < limits_.top || bar.top() + bar.height() > limits_.bottom);
    if (outside || delta == 0) return;
    // The side controls move before the bar takes its new geometry.
    MoveSide(firstById_, firstByWidget_, true, delta);
    MoveSide(secondById_, secondByWidget_, false, delta);
    setGeometry(bar);
}

void CControlSplitter::MoveSide(const std::vector<ById>& byId, const std::vector<ByWidget>& byWidget, bool firstSide,
                                int delta) {
    auto move = [&](QWidget* control, int flags) {
        if (control == nullptr) return;
        control->setGeometry(
            ToQRect(MoveSplitSide(ToLayout(control->geometry()), orientation_, firstSide, flags, delta)));
    };
    for (const ById& entry : byId) move(FindControl(entry.id), entry.flags);
    // A destroyed control leaves the QPointer null and is skipped.
    for (const ByWidget& entry : byWidget) move(entry.control.data(), entry.flags);
}

void CControlSplitter::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_) return QWidget::mouseReleaseEvent(event);
    dragging_ = false;
    if (QWidget* parent = parentWidget()) parent->update();
    emit splitMoved(event->position().toPoint());
    RecomputePercentage();
}

void CControlSplitter::RecomputePercentage() {
    // Only the first by-name control of each side takes part. If either is missing, the old
    // percentage stays.
    if (firstById_.empty() || secondById_.empty()) return;
    QWidget* first = FindControl(firstById_.front().id);
    QWidget* second = FindControl(secondById_.front().id);
    if (first == nullptr || second == nullptr) return;
    // When SplitterPercentage gives no value, percentage_ keeps its previous value.
    if (auto percent = SplitterPercentage(orientation_, ToLayout(first->geometry()), ToLayout(second->geometry())))
        percentage_ = *percent;
}

void CControlSplitter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
}

}  // namespace wavetable
