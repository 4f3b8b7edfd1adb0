// One page of a tabbed dialog: labelled fields laid out top to bottom, every field named by its
// label (the label is its buddy, so its mnemonic reaches it), hints the screen reader reads
// with the page, and check boxes and buttons carrying their own text. Labels keep a pixel free
// on each side and buttons ten pixels beyond their text, so that a text that fits is seen to
// fit by the layout audit.
#pragma once

#include <QString>
#include <QStringList>

#include "ui/kit/tab_page.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace lumen::kit {

class ComboBox;

class FormPage : public TabPage {
    Q_OBJECT
public:
    // `title` (already translated) names the page for the screen reader.
    FormPage(QWidget* parent, const QString& object_name, const QString& title);

    QLabel* AddHint(const QString& text);
    QCheckBox* AddCheck(const QString& object_name, const QString& text);
    // The label goes beside the field, or above it when `above`.
    ComboBox* AddCombo(const QString& object_name, const QString& label, const QStringList& items,
                       bool above = false);
    QLineEdit* AddEdit(const QString& object_name, const QString& label, const QString& initial,
                       bool above = false);
    // An edit with a button beside it (a folder or file chooser).
    QLineEdit* AddEditWithButton(const QString& object_name, const QString& label,
                                 const QString& button_name, const QString& button_text,
                                 QPushButton** button);
    QPushButton* AddButton(const QString& object_name, const QString& text);
    // Any other control (a ready-made page part), taking the spare height when `stretch`.
    void AddWidget(QWidget* widget, int stretch = 0);
    // Closes the page: what is left of its height stays empty below the controls.
    void Finish();

    // The first control that takes the keyboard focus, nullptr when none does.
    QWidget* FirstControl() const;

private:
    QLabel* Caption(const QString& label, QWidget* field);
    void AddField(QLabel* caption, QWidget* field, bool above);
    QVBoxLayout* layout_ = nullptr;
};

}  // namespace lumen::kit
