/*
 * Builds dialogs top to bottom in one vertical layout: each Add... call creates a control owned by
 * the dialog and appends it in call order, and labelled fields get their label as buddy and,
 * without its mnemonic, as accessible name. Buttons share a single row that is created at the
 * first button or space, so it sits below everything added before that point. Enter is handled in
 * layers: an event filter takes it in chosen edits, keyPressEvent accepts only when no visible
 * default button exists, and otherwise QDialog presses the default button. BeginBusy and EndBusy
 * keep a cancel callback that done runs before any close.
 */
#include "ui/kit/dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "speech/speech_queue.h"
#include "ui/kit/combo_box.h"
#include "ui/kit/list_box.h"
#include "ui/kit/qt_text.h"

namespace lumen::kit {

namespace {

// Both the main Return key and the keypad Enter count.
bool IsEnter(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// Takes Enter from a line edit before it reaches the dialog.
class EnterAction : public QObject {
public:
    // Parenting the filter to the edit ties its lifetime to the edit, so nothing else has to
    // delete it.
    EnterAction(QLineEdit* edit, std::function<void()> action)
        : QObject(edit), action_(std::move(action)) {}
    // Returning true consumes the key press, so neither the edit nor the dialog sees this Enter;
    // every other event passes on unchanged.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !IsEnter(static_cast<QKeyEvent*>(event)))
            return false;
        action_();
        return true;
    }

private:
    std::function<void()> action_;
};

}  // namespace

Dialog::Dialog(QWidget* parent, const QString& object_name, const QString& title)
    : QDialog(parent) {
    setObjectName(object_name);
    setWindowTitle(title);
    layout_ = new QVBoxLayout(this);
}

QLabel* Dialog::AddHint(const QString& text) {
    auto* hint = new QLabel(text, this);
    hint->setWordWrap(true);
    hint->setTextFormat(Qt::PlainText);
    layout_->addWidget(hint);
    return hint;
}

QLabel* AddLabelledField(QBoxLayout* layout, const QString& label, QWidget* field,
                         LabelPlace place) {
    // The caption takes the field's parent, so on a tab page it belongs to the page rather than
    // the dialog; the field must already have its parent.
    auto* caption = new QLabel(label, field->parentWidget());
    caption->setBuddy(field);
    field->setAccessibleName(WithoutMnemonic(label));
    if (place == LabelPlace::kAbove) {
        layout->addWidget(caption);
        layout->addWidget(field);
        return caption;
    }
    // In the beside layout the field gets stretch 1, so it takes the spare width and the label
    // keeps its natural size.
    auto* row = new QHBoxLayout;
    row->addWidget(caption);
    row->addWidget(field, 1);
    layout->addLayout(row);
    return caption;
}

void Dialog::AddField(const QString& label, QWidget* field, LabelPlace place) {
    AddLabelledField(layout_, label, field, place);
}

QLineEdit* Dialog::AddEdit(const QString& object_name, const QString& label, const QString& initial,
                           LabelPlace place) {
    auto* edit = new QLineEdit(initial, this);
    edit->setObjectName(object_name);
    AddField(label, edit, place);
    return edit;
}

ComboBox* Dialog::AddCombo(const QString& object_name, const QString& label,
                           const QStringList& items, LabelPlace place) {
    // The ComboBox receives its accessible name at construction; AddField then sets the same name
    // again from the label.
    auto* combo = new ComboBox(this, object_name, WithoutMnemonic(label));
    combo->addItems(items);
    AddField(label, combo, place);
    return combo;
}

QSpinBox* Dialog::AddSpinBox(const QString& object_name, const QString& label, int minimum,
                             int maximum, int value, LabelPlace place) {
    auto* spin = new QSpinBox(this);
    spin->setObjectName(object_name);
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    AddField(label, spin, place);
    return spin;
}

// Unlike AddField, this returns the row so callers can append more controls after the field; those
// controls get no name from the label.
QHBoxLayout* Dialog::AddFieldRow(const QString& label, QWidget* field) {
    auto* caption = new QLabel(label, this);
    caption->setBuddy(field);
    field->setAccessibleName(WithoutMnemonic(label));
    auto* row = new QHBoxLayout;
    row->addWidget(caption);
    row->addWidget(field, 1);
    layout_->addLayout(row);
    return row;
}

QCheckBox* Dialog::AddCheckBox(const QString& object_name, const QString& text, bool checked) {
    auto* box = new QCheckBox(text, this);
    box->setObjectName(object_name);
    box->setChecked(checked);
    layout_->addWidget(box);
    return box;
}

ListBox* Dialog::AddList(const QString& object_name, const QString& accessible_name) {
    auto* list = new ListBox(this, object_name, accessible_name);
    layout_->addWidget(list, 1);
    return list;
}

QTabWidget* Dialog::AddTabs(const QString& object_name) {
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(object_name);
    layout_->addWidget(tabs, 1);
    return tabs;
}

QPlainTextEdit* Dialog::AddReadOnlyText(const QString& object_name, const QString& accessible_name,
                                        const QString& text) {
    auto* view = new QPlainTextEdit(text, this);
    view->setObjectName(object_name);
    view->setAccessibleName(accessible_name);
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    layout_->addWidget(view, 1);
    return view;
}

void Dialog::AddWidget(QWidget* widget, int stretch) {
    layout_->addWidget(widget, stretch);
}

// The row is appended to layout_ when first needed, so controls added after the first button or
// space end up below the buttons.
QHBoxLayout* Dialog::ButtonRow() {
    if (buttons_ == nullptr) {
        buttons_ = new QHBoxLayout;
        layout_->addLayout(buttons_);
    }
    return buttons_;
}

QPushButton* Dialog::AddButton(const QString& object_name, const QString& text,
                               std::function<void()> on_click) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(object_name);
    // The callback is moved into the lambda, and clicked's checked argument is dropped.
    connect(button, &QPushButton::clicked, this, [action = std::move(on_click)] { action(); });
    ButtonRow()->addWidget(button);
    return button;
}

QPushButton* Dialog::AddCloseButton() {
    // reject goes through done, so a busy dialog's cancel callback still runs when Close is
    // pressed.
    return AddButton("closeButton", Tr("BTN_CLOSE"), [this] { reject(); });
}

void Dialog::AddButtonSpace() {
    ButtonRow()->addStretch(1);
}

void Dialog::SetDefaultButton(QPushButton* button) {
    // Once a visible default button exists, keyPressEvent no longer accepts on Enter even with
    // close_on_enter_ set.
    button->setDefault(true);
}

void Dialog::OnEnter(QLineEdit* edit, std::function<void()> action) {
    edit->installEventFilter(new EnterAction(edit, std::move(action)));
}

void Dialog::SetFirstFocus(QWidget* control) {
    control->setFocus();
    // Setting the focus before the dialog is shown only records the focus widget; the selection
    // waits for the next WindowActivate.
    select_on_activation_ = control;
}

bool Dialog::event(QEvent* event) {
    // The pointer is cleared below, so only the first activation after SetFirstFocus selects
    // anything; later reactivations leave the selection alone.
    if (event->type() == QEvent::WindowActivate && select_on_activation_ != nullptr) {
        // After the focus has reached the control (it follows the activation).
        QTimer::singleShot(0, select_on_activation_, [control = select_on_activation_] {
            // Other controls only keep the focus; only these two edit types get their text
            // selected.
            if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
            if (auto* text = qobject_cast<QPlainTextEdit*>(control)) text->selectAll();
        });
        select_on_activation_ = nullptr;
    }
    return QDialog::event(event);
}

void Dialog::BeginBusy(const QString& text, std::function<void()> cancel) {
    // The cancel callback is replaced even when the dialog is already busy.
    cancel_busy_ = std::move(cancel);
    // The label is created once, at the end of the layout as it is then, and reused by every later
    // BeginBusy.
    if (busy_text_ == nullptr) {
        busy_text_ = new QLabel(this);
        busy_text_->setObjectName("busyText");
        layout_->addWidget(busy_text_);
    }
    busy_text_->setText(text);
    busy_text_->setVisible(!text.isEmpty());
    // A repeat call stops here: the text and callback change, but there is no new speech or cursor
    // change.
    if (busy_) return;
    busy_ = true;
    setCursor(Qt::BusyCursor);
    if (!text.isEmpty()) speech::speak(Utf8(text), true);
}

void Dialog::EndBusy() {
    // busy_ is only true after BeginBusy has created busy_text_, so the hide below never meets a
    // null label.
    if (!busy_) return;
    busy_ = false;
    cancel_busy_ = nullptr;
    // Hidden rather than deleted, so the next BeginBusy reuses the same label.
    busy_text_->hide();
    unsetCursor();
}

void Dialog::done(int result) {
    if (busy_) {
        // Taken out before EndBusy clears it; the callback then runs with IsBusy() already false.
        std::function<void()> cancel = std::move(cancel_busy_);
        EndBusy();
        if (cancel) cancel();
    }
    // Every close path (accept, reject, Escape, the Close button) reaches this point, so busy work
    // is cancelled however the dialog ends.
    QDialog::done(result);
}

void Dialog::keyPressEvent(QKeyEvent* event) {
    // With close_on_enter_ off, Enter goes straight to QDialog, which presses the default button
    // if there is one.
    if (IsEnter(event) && close_on_enter_) {
        bool has_default = false;
        // findChildren searches recursively, so default buttons on tab pages count too; hidden
        // ones do not.
        for (const QPushButton* button : findChildren<QPushButton*>())
            has_default = has_default || (button->isDefault() && button->isVisible());
        if (!has_default) {
            accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

}  // namespace lumen::kit
