// The base of every dialog: labelled fields whose label is their buddy and accessible name,
// lists and drop-down lists a screen reader can follow, one row of buttons, Escape that closes,
// Enter that presses the default button (and only that), and a busy state for work that waits
// on the network. Texts come in already translated (see Tr in qt_text.h).
#pragma once

#include <QDialog>
#include <functional>

class QBoxLayout;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QVBoxLayout;

namespace lumen::kit {

class ComboBox;
class ListBox;

// Where a field's label goes.
enum class LabelPlace { kBeside, kAbove };

// Puts `label` before `field` in `layout`: the label is the field's buddy (its mnemonic moves
// the focus there) and, without its mnemonic, the field's accessible name. For fields on pages
// of their own (tabs); a Dialog's Add... functions use it too.
QLabel* AddLabelledField(QBoxLayout* layout, const QString& label, QWidget* field,
                         LabelPlace place);

class Dialog : public QDialog {
    Q_OBJECT
public:
    Dialog(QWidget* parent, const QString& object_name, const QString& title);

    // Text of the dialog itself (keys, explanations). A screen reader reads it once, with the
    // dialog's title; it is never repeated as a control's description.
    QLabel* AddHint(const QString& text);
    // A one-line edit; Enter in it presses the default button unless OnEnter gives it a job.
    QLineEdit* AddEdit(const QString& object_name, const QString& label, const QString& initial,
                       LabelPlace place = LabelPlace::kAbove);
    ComboBox* AddCombo(const QString& object_name, const QString& label, const QStringList& items,
                       LabelPlace place = LabelPlace::kBeside);
    QSpinBox* AddSpinBox(const QString& object_name, const QString& label, int minimum, int maximum,
                         int value, LabelPlace place = LabelPlace::kBeside);
    // A labelled row that holds `field` and the controls added to the returned layout after it
    // (a "..." button, the parts of a date). Only `field` takes the label as its name.
    QHBoxLayout* AddFieldRow(const QString& label, QWidget* field);
    QCheckBox* AddCheckBox(const QString& object_name, const QString& text, bool checked);
    // A list that takes the dialog's spare height.
    ListBox* AddList(const QString& object_name, const QString& accessible_name);
    // Tabs that take the dialog's spare height; each page lays out its own controls.
    QTabWidget* AddTabs(const QString& object_name);
    // Read-only text, all selected, for reading and copying.
    QPlainTextEdit* AddReadOnlyText(const QString& object_name, const QString& accessible_name,
                                    const QString& text);

    // Any other control (tabs, a page part), taking the spare height when `stretch` > 0.
    void AddWidget(QWidget* widget, int stretch = 0);

    // A button in the row at the bottom of the dialog, in the order added.
    QPushButton* AddButton(const QString& object_name, const QString& text,
                           std::function<void()> on_click);
    // "Close", which closes the dialog as Escape does.
    QPushButton* AddCloseButton();
    // Pushes the buttons added next to the right-hand end of the row.
    void AddButtonSpace();
    void SetDefaultButton(QPushButton* button);
    // Enter, in a dialog without a default button, closes it as accepted (read-only windows).
    void SetCloseOnEnter(bool on) { close_on_enter_ = on; }
    // Enter in `edit` runs `action` and goes no further: the default button is not pressed
    // (Qt would otherwise do both).
    void OnEnter(QLineEdit* edit, std::function<void()> action);
    // The control that has the focus when the dialog appears; its text, if it has one, is all
    // selected once the dialog is the active window, so the screen reader hears of the
    // selection in the dialog and not before the dialog is there.
    void SetFirstFocus(QWidget* control);

    // Work that waits on the network: `text` is shown and spoken once (a second BeginBusy
    // before EndBusy only updates the text; an empty text shows and says nothing); Escape or Close
    // still leave the dialog, and `cancel` is then called first so the work stops.
    void BeginBusy(const QString& text, std::function<void()> cancel);
    void EndBusy();
    bool IsBusy() const { return busy_; }
    QLabel* BusyText() const { return busy_text_; }

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void AddField(const QString& label, QWidget* field, LabelPlace place);
    QHBoxLayout* ButtonRow();

    QVBoxLayout* layout_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
    QLabel* busy_text_ = nullptr;
    QWidget* select_on_activation_ = nullptr;
    bool busy_ = false;
    bool close_on_enter_ = false;
    std::function<void()> cancel_busy_;
};

}  // namespace lumen::kit
