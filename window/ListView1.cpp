#include "window/ListView1.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include "base/RunTimeError.h"
#include "filelist/ShellDrop.h"

namespace tessaly {

namespace {

// Anything but a list of files gets the no-drop pointer; true when the event is taken.
bool TakeOnlyFiles(QDropEvent* event) {
    if (!AcceptsDrop(*event->mimeData())) {
        event->ignore();
        return false;
    }
    event->acceptProposedAction();
    return true;
}

}  // namespace

ListView1::ListView1(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setStretchLastSection(false);
    // The column comes with the window's start-up.
    setHeaderHidden(true);
    viewport()->setMouseTracking(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    // Entries move only by the program's own drag rules, which do their own scrolling.
    setAutoScroll(false);
    connect(this, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item) {
        if (OnItemPressed) OnItemPressed(indexOfTopLevelItem(item) + 1);
    });
}

int ListView1::EntryAt(const QPoint& point) const {
    const QTreeWidgetItem* item = itemAt(point);
    return item ? indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) + 1 : 0;
}

QTreeWidgetItem* ListView1::ItemAt(int position) const {
    if (position < 1 || position > Count()) {
        throw RunTimeError(
            QStringLiteral("Index out of bounds: there is no entry %1 in a list of %2")
                .arg(position)
                .arg(Count()));
    }
    return topLevelItem(position - 1);
}

int ListView1::Count() const { return topLevelItemCount(); }

QString ListView1::TextAt(int position) const { return ItemAt(position)->text(0); }

void ListView1::SetTextAt(int position, const QString& text) { ItemAt(position)->setText(0, text); }

void ListView1::Append(const QString& text) {
    addTopLevelItem(new QTreeWidgetItem(QStringList{text}));
}

void ListView1::InsertAt(int position, const QString& text) {
    if (position < 1 || position > Count() + 1) {
        throw RunTimeError(
            QStringLiteral("Index out of bounds: an entry cannot stand at %1 in a list of %2")
                .arg(position)
                .arg(Count()));
    }
    insertTopLevelItem(position - 1, new QTreeWidgetItem(QStringList{text}));
}

void ListView1::RemoveAt(int position) { delete ItemAt(position); }

void ListView1::Clear() { clear(); }

void ListView1::paintEvent(QPaintEvent* event) {
    QTreeWidget::paintEvent(event);
    // The style marks the focus on the current entry; a list without one (an empty list, say)
    // would show none, and the user could not tell where the keys go.
    if (!hasFocus() || currentItem() != nullptr) return;
    QPainter painter(viewport());
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = viewport()->rect().adjusted(1, 1, -1, -1);
    option.backgroundColor = palette().color(QPalette::Base);
    option.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

int ListView1::SelectedPosition() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? 0 : indexOfTopLevelItem(selected.first()) + 1;
}

void ListView1::Select(int position) {
    QTreeWidgetItem* item = ItemAt(position);
    setCurrentItem(item);
    item->setSelected(true);
}

void ListView1::ScrollIntoView(int position) { scrollToItem(ItemAt(position)); }

void ListView1::Focus() { setFocus(Qt::OtherFocusReason); }

void ListView1::keyPressEvent(QKeyEvent* event) {
    // The list keeps its own handling of every key, the Delete key included.
    QTreeWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Delete && OnDeleteKey) OnDeleteKey();
}

bool ListView1::viewportEvent(QEvent* event) {
    const bool handled = QTreeWidget::viewportEvent(event);
    // A disabled list still sees the pointer pass, but no press reaches its commands: the
    // viewport's events come here before the list's own check.
    const bool pressesCount = isEnabled();
    // An event is handled as a mouse event only when its type says it is one.
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (pressesCount && OnMousePress) OnMousePress(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseMove:
            if (OnMouseMove) OnMouseMove(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseButtonRelease:
            if (pressesCount && OnMouseRelease) OnMouseRelease(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseButtonDblClick:
            if (pressesCount && OnDoubleClick) OnDoubleClick();
            break;
        case QEvent::Leave:
            if (OnPointerLeft) OnPointerLeft();
            break;
        default:
            break;
    }
    return handled;
}

void ListView1::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void ListView1::dragMoveEvent(QDragMoveEvent* event) {
    if (isEnabled()) {
        TakeOnlyFiles(event);
    } else {
        event->ignore();  // the no-drop pointer: the list takes nothing now
    }
}

void ListView1::dropEvent(QDropEvent* event) {
    if (isEnabled() && TakeOnlyFiles(event) && OnDropFiles)
        OnDropFiles(DroppedPaths(*event->mimeData()));
}

}  // namespace tessaly
