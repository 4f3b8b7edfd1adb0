// The small dialogs logic asks for through the UI port: one edit field under its label (Open
// URL, Jump to Time), and the read-only text windows of the track information (Shift+digit).
#pragma once

#include <string>

#include "ui/kit/dialog.h"

class QLineEdit;
class QPlainTextEdit;

namespace lumen {

// OK (the default, also Enter in the field) keeps the field's text; Cancel and Escape do not.
class TextPromptDialog : public kit::Dialog {
    Q_OBJECT
public:
    // Texts are already in the interface language; `object_name` names the dialog.
    TextPromptDialog(QWidget* parent, const std::string& object_name, const std::string& title,
                     const std::string& label, const std::string& initial);
    QLineEdit* Edit() const { return edit_; }

private:
    QLineEdit* edit_ = nullptr;
};

// `text` all selected under the caption, with the focus; Enter or Escape closes the window.
class TextWindowDialog : public kit::Dialog {
    Q_OBJECT
public:
    TextWindowDialog(QWidget* parent, const std::string& caption, const std::string& text);
    QPlainTextEdit* View() const { return view_; }

private:
    QPlainTextEdit* view_ = nullptr;
};

}  // namespace lumen
