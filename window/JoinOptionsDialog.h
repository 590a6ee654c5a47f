#pragma once

#include <QDialog>

#include "engine/JoinShaping.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

namespace tessaly {

/// The join options of the window: title rows, header rows, matched columns, the source column
/// and values only. OK takes only options the join can go by, and says what is wrong otherwise.
class JoinOptionsDialog : public QDialog {
    Q_OBJECT
public:
    JoinOptionsDialog(const ShapingOptions& options, QWidget* parent);

    /// The options as the dialog shows them.
    ShapingOptions Chosen() const;

    void accept() override;

private:
    QSpinBox* skipRows_;
    QSpinBox* headerRows_;
    QCheckBox* matchColumns_;
    QComboBox* sourceColumn_;
    QCheckBox* valuesOnly_;
    QLabel* problem_;
};

}  // namespace tessaly
