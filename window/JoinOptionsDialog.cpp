/*
 * Shows a set of ShapingOptions in a modal dialog and reads them back. The constructor fills two
 * spin boxes, two check boxes and a combo box from the given options. `Chosen` rebuilds the
 * options from those widgets each time it is called. OK goes through `accept`, which asks
 * `ShapingProblem` about the chosen options and closes the dialog only when the answer is empty;
 * otherwise the dialog stays open, shows the answer under the form and puts the focus in the
 * header-rows box.
 */
#include "window/JoinOptionsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <utility>

#include "engine/StoredShaping.h"

namespace tessaly {

namespace {

using Source = ShapingOptions::Source;

// The source column's choices, in the order the list offers them.
const std::pair<Source, const char*> SourceChoices[] = {
    {Source::None, "None"},
    {Source::File, "The file's name"},
    {Source::Path, "The file's full path"},
    {Source::Sheet, "The file's name and the sheet's"},
};

// The range is set before the value: a QSpinBox starts at 0 to 99, so 150 set first would come out
// as 99. Values above SheetRowCount are clamped to it.
QSpinBox* RowsBox(int rows, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setRange(0, SheetRowCount);
    box->setValue(rows);
    return box;
}

}  // namespace

JoinOptionsDialog::JoinOptionsDialog(const ShapingOptions& options, QWidget* parent)
    : QDialog(parent),
      skipRows_(RowsBox(options.SkipRows, this)),
      headerRows_(RowsBox(options.HeaderRows, this)),
      matchColumns_(new QCheckBox(QStringLiteral("&Match columns by their header text"), this)),
      sourceColumn_(new QComboBox(this)),
      valuesOnly_(
          new QCheckBox(QStringLiteral("&Values only: formulas become the values they had"), this)),
      problem_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Join Options"));
    setModal(true);

    matchColumns_->setChecked(options.MatchColumns);
    // Each item carries its Source as int data, which `Chosen` turns back into a Source. When an
    // item matches the given option, count() - 1 is that item, since it was just added; with no
    // match the combo keeps its first item, "None".
    for (const auto& [kind, text] : SourceChoices) {
        sourceColumn_->addItem(QString::fromUtf8(text), int(kind));
        if (kind == options.SourceColumn)
            sourceColumn_->setCurrentIndex(sourceColumn_->count() - 1);
    }
    valuesOnly_->setChecked(options.ValuesOnly);
    problem_->setWordWrap(true);
    // Stays hidden until `accept` finds something wrong.
    problem_->hide();

    auto* about = new QLabel(
        QStringLiteral("What becomes of the joined rows once every file is in. With none of "
                       "these, every row of every sheet is joined as it is."),
        this);
    about->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Title rows to leave out of each sheet:"), skipRows_);
    form->addRow(QStringLiteral("&Header rows, kept from the first sheet only:"), headerRows_);
    form->addRow(matchColumns_);
    form->addRow(QStringLiteral("&Source column, first:"), sourceColumn_);
    form->addRow(valuesOnly_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // This points at the override, so OK and the Enter key both go through the check in `accept`.
    connect(buttons, &QDialogButtonBox::accepted, this, &JoinOptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &JoinOptionsDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(about);
    layout->addLayout(form);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
    // As large as what it shows, the problem too once there is one.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Read fresh from the widgets on every call, so it includes edits made since the dialog opened.
ShapingOptions JoinOptionsDialog::Chosen() const {
    ShapingOptions options;
    options.SkipRows = skipRows_->value();
    options.HeaderRows = headerRows_->value();
    options.MatchColumns = matchColumns_->isChecked();
    // The int cast is sound because every item's data came from SourceChoices.
    options.SourceColumn = Source(sourceColumn_->currentData().toInt());
    options.ValuesOnly = valuesOnly_->isChecked();
    return options;
}

// A non-empty text from ShapingProblem keeps the dialog open. The fixed-size constraint grows the
// dialog to fit the shown label.
void JoinOptionsDialog::accept() {
    const QString problem = ShapingProblem(Chosen());
    if (problem.isEmpty()) {
        QDialog::accept();
        return;
    }
    problem_->setText(problem);
    problem_->show();
    headerRows_->setFocus(Qt::OtherFocusReason);
}

}  // namespace tessaly
