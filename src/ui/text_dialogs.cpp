/*
 * Builds two small dialogs on kit::Dialog. The first is a prompt with one edit field: OK accepts,
 * Cancel rejects, and the caller reads Edit() after exec. The second is a read-only text view
 * labelled with the caption. Enter closes it, and the view gets the focus.
 */
#include "ui/text_dialogs.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ui/kit/qt_text.h"

namespace lumen {

namespace {
// The longest text the edit field keeps.
constexpr int kMaxTextLength = 2047;
}  // namespace

TextPromptDialog::TextPromptDialog(QWidget* parent, const std::string& object_name,
                                   const std::string& title, const std::string& label,
                                   const std::string& initial)
    : kit::Dialog(parent, kit::Q(object_name), kit::Q(title)) {
    edit_ = AddEdit("edit", kit::Q(label), kit::Q(initial));
    // QLineEdit also cuts an initial text longer than 2047 characters to that length.
    edit_->setMaxLength(kMaxTextLength);
    QPushButton* ok = AddButton("okButton", kit::Tr("BTN_OK"), [this] { accept(); });
    AddButton("cancelButton", kit::Tr("BTN_CANCEL"), [this] { reject(); });
    SetDefaultButton(ok);
    SetFirstFocus(edit_);
}

TextWindowDialog::TextWindowDialog(QWidget* parent, const std::string& caption,
                                   const std::string& text)
    : kit::Dialog(parent, "trackInfoWindow", kit::Q(caption)) {
    view_ = AddReadOnlyText("text", kit::Q(caption), kit::Q(text));
    SetCloseOnEnter(true);
    SetFirstFocus(view_);
}

}  // namespace lumen
