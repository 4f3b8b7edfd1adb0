/*
 * Builds the "Add Podcast" form, with a feed URL, a user name and a masked password field, and
 * keeps it open until the URL holds more than blanks. OK runs Confirm, which reads Answer and then
 * either warns and puts the focus back in the URL field, or accepts. The caller reads Answer again
 * after exec returns Accepted.
 */
#include "ui/podcasts/add_podcast_dialog.h"

#include <QLineEdit>
#include <QPushButton>

#include "base/ui_port.h"
#include "ui/kit/qt_text.h"

namespace lumen::podcasts {

using kit::Tr;
using kit::Utf8;

namespace {

constexpr int kMaxUrlCharacters = 511;
constexpr int kMaxCredentialCharacters = 127;

// Returns the text between the first and the last character that is neither a space nor a tab, so
// "  a b\t" becomes "a b". Empty or all-blank text gives an empty string, and other whitespace
// such as a newline is kept.
std::string TrimSpacesAndTabs(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

AddPodcastDialog::AddPodcastDialog(UiPort& ui, QWidget* parent)
    : kit::Dialog(parent, "addPodcastDialog", Tr("Add Podcast")), ui_(ui) {
    url_ = AddEdit("feedUrlEdit", Tr("Feed &URL:"), QString());
    url_->setMaxLength(kMaxUrlCharacters);
    AddHint(Tr("(RSS feed URL, e.g., https://podcasts.example.com/feed.xml)"));
    user_name_ = AddEdit("userNameEdit", Tr("&Username:"), QString());
    user_name_->setMaxLength(kMaxCredentialCharacters);
    password_ = AddEdit("passwordEdit", Tr("&Password:"), QString());
    password_->setMaxLength(kMaxCredentialCharacters);
    password_->setEchoMode(QLineEdit::Password);
    AddHint(Tr("(Leave blank if feed doesn't require authentication)"));
    AddButtonSpace();
    SetDefaultButton(AddButton("okButton", Tr("BTN_OK"), [this] { Confirm(); }));
    AddButton("cancelButton", Tr("BTN_CANCEL"), [this] { reject(); });
    SetFirstFocus(url_);
}

AddPodcastAnswer AddPodcastDialog::Answer() const {
    // Only the URL is trimmed. The user name and password come back exactly as typed, blanks
    // included.
    return {TrimSpacesAndTabs(Utf8(url_->text())), Utf8(user_name_->text()),
            Utf8(password_->text())};
}

void AddPodcastDialog::Confirm() {
    // Confirm tests the trimmed URL, so a URL of only spaces is refused like an empty one.
    if (Answer().url.empty()) {
        ui_.ShowMessage(Utf8(Tr("Add Podcast")), Utf8(Tr("Please enter a feed URL.")),
                        MessageIcon::kWarning);
        url_->setFocus();
        return;
    }
    accept();
}

}  // namespace lumen::podcasts
