#pragma once

#include <QTreeWidget>
#include <functional>

#include "filelist/FileListView.h"

namespace tessaly {

/// The input list on screen: one column with a header, one entry a row.
class ListView1 : public QTreeWidget, public FileListView {
    Q_OBJECT
public:
    explicit ListView1(QWidget* parent);

    int Count() const override;
    QString TextAt(int position) const override;
    void SetTextAt(int position, const QString& text) override;
    void Append(const QString& text) override;
    void InsertAt(int position, const QString& text) override;
    void RemoveAt(int position) override;
    void Clear() override;
    int SelectedPosition() const override;
    void Select(int position) override;
    void ScrollIntoView(int position) override;
    void Focus() override;

    /// The 1-based position of the entry at a point of the entries' area; 0 for none.
    int EntryAt(const QPoint& point) const;

    /// Called for the Delete key, whatever modifiers are held.
    std::function<void()> OnDeleteKey;
    /// Called for a double-click anywhere in the list.
    std::function<void()> OnDoubleClick;
    /// The pointer over the entries: pressed, moved, released, and gone from the list.
    std::function<void(QMouseEvent*)> OnMousePress;
    std::function<void(QMouseEvent*)> OnMouseMove;
    std::function<void(QMouseEvent*)> OnMouseRelease;
    std::function<void()> OnPointerLeft;
    /// Called with the 1-based position of an entry pressed on, once it is selected.
    std::function<void(int)> OnItemPressed;
    /// Called with the dropped paths, in drop order, when a list of files is dropped.
    std::function<void(const QStringList&)> OnDropFiles;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QTreeWidgetItem* ItemAt(int position) const;
};

}  // namespace tessaly
