/*
 * Builds one tab page in a single vertical layout, adding controls top to bottom in call order.
 * Caption makes a label the field's buddy and, without its mnemonic, its accessible name; AddField
 * then places the label beside the field or above it. MakeButton widens each button so that its
 * text plus a margin fits. Finish adds a trailing stretch that keeps the controls at the top, and
 * FirstControl walks the focus chain to find the first descendant that takes Tab.
 */
#include "ui/kit/form_page.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/kit/combo_box.h"
#include "ui/kit/qt_text.h"

namespace lumen::kit {

FormPage::FormPage(QWidget* parent, const QString& object_name, const QString& title)
    : TabPage(parent, object_name, title) {
    layout_ = new QVBoxLayout(this);
}

namespace {

// QLabel::setMargin applies this to every side of the label.
constexpr int kLabelSideMargin = 1;
constexpr int kButtonTextMargin = 10;

QPushButton* MakeButton(QWidget* parent, const QString& object_name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(object_name);
    // Example: for "&Browse" the text "Browse" is measured; at 50 px wide, fitting is 60, and the
    // minimum width is the larger of 60 and the size hint.
    const int fitting =
        button->fontMetrics().horizontalAdvance(WithoutMnemonic(text)) + kButtonTextMargin;
    button->setMinimumWidth(std::max(button->sizeHint().width(), fitting));
    return button;
}

}  // namespace

QLabel* FormPage::AddHint(const QString& text) {
    auto* hint = new QLabel(text, this);
    hint->setMargin(kLabelSideMargin);
    hint->setWordWrap(true);
    hint->setTextFormat(Qt::PlainText);
    layout_->addWidget(hint);
    return hint;
}

QCheckBox* FormPage::AddCheck(const QString& object_name, const QString& text) {
    auto* box = new QCheckBox(text, this);
    box->setObjectName(object_name);
    layout_->addWidget(box);
    return box;
}

// The caption is only created and wired here; the caller decides where it goes in the layout.
QLabel* FormPage::Caption(const QString& label, QWidget* field) {
    auto* caption = new QLabel(label, this);
    caption->setMargin(kLabelSideMargin);
    caption->setBuddy(field);
    field->setAccessibleName(WithoutMnemonic(label));
    return caption;
}

void FormPage::AddField(QLabel* caption, QWidget* field, bool above) {
    if (above) {
        layout_->addWidget(caption);
        layout_->addWidget(field);
        return;
    }
    auto* row = new QHBoxLayout;
    row->addWidget(caption);
    row->addWidget(field, 1);
    layout_->addLayout(row);
}

ComboBox* FormPage::AddCombo(const QString& object_name, const QString& label,
                             const QStringList& items, bool above) {
    auto* combo = new ComboBox(this, object_name, WithoutMnemonic(label));
    combo->addItems(items);
    AddField(Caption(label, combo), combo, above);
    return combo;
}

QLineEdit* FormPage::AddEdit(const QString& object_name, const QString& label,
                             const QString& initial, bool above) {
    auto* edit = new QLineEdit(initial, this);
    edit->setObjectName(object_name);
    AddField(Caption(label, edit), edit, above);
    return edit;
}

// The label always goes above, the edit starts empty, and `button` may be null when the caller
// does not need the button.
QLineEdit* FormPage::AddEditWithButton(const QString& object_name, const QString& label,
                                       const QString& button_name, const QString& button_text,
                                       QPushButton** button) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(object_name);
    layout_->addWidget(Caption(label, edit));
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    QPushButton* chooser = MakeButton(this, button_name, button_text);
    // "..." says nothing to a screen reader: it is named after its field.
    if (WithoutMnemonic(button_text).trimmed() == "...")
        chooser->setAccessibleName(WithoutMnemonic(label) + " " + button_text);
    row->addWidget(chooser);
    layout_->addLayout(row);
    if (button != nullptr) *button = chooser;
    return edit;
}

QPushButton* FormPage::AddButton(const QString& object_name, const QString& text) {
    QPushButton* button = MakeButton(this, object_name, text);
    auto* row = new QHBoxLayout;
    row->addWidget(button);
    // The trailing stretch keeps the button at its minimum width at the left instead of spanning
    // the page.
    row->addStretch(1);
    layout_->addLayout(row);
    return button;
}

void FormPage::AddWidget(QWidget* widget, int stretch) {
    // Reparenting makes the widget a descendant of the page, which FirstControl's isAncestorOf
    // check relies on.
    widget->setParent(this);
    layout_->addWidget(widget, stretch);
}

void FormPage::Finish() {
    // Call this after the last Add...; anything added afterwards would sit below the stretch.
    layout_->addStretch(1);
}

QWidget* FormPage::FirstControl() const {
    QWidget* first = nextInFocusChain();
    // The focus chain follows creation order; the first descendant in it that takes Tab.
    for (QWidget* w = first; w != nullptr && w != this; w = w->nextInFocusChain()) {
        // The focus chain runs on into other pages and the dialog's own widgets, which are skipped
        // here.
        if (!isAncestorOf(w)) continue;
        // isHidden checks only explicit hiding, so a page that is not shown yet still reports its
        // first control.
        if (w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->isHidden()) return w;
    }
    return nullptr;
}

}  // namespace lumen::kit
