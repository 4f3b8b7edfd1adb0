// "Add Podcast": a feed URL and, for a feed behind a login, a user name and password.
#pragma once

#include <string>

#include "ui/kit/dialog.h"

class QLineEdit;

namespace lumen {
class UiPort;
}

namespace lumen::podcasts {

struct AddPodcastAnswer {
    std::string url;  // spaces and tabs at both ends removed; never empty
    std::string user_name;
    std::string password;
};

class AddPodcastDialog : public kit::Dialog {
    Q_OBJECT
public:
    AddPodcastDialog(UiPort& ui, QWidget* parent = nullptr);
    QLineEdit* UrlEdit() const { return url_; }
    QLineEdit* UserNameEdit() const { return user_name_; }
    QLineEdit* PasswordEdit() const { return password_; }
    // Valid after the dialog was accepted.
    AddPodcastAnswer Answer() const;

    // OK: an empty URL is refused with a warning and the dialog stays.
    void Confirm();

private:
    UiPort& ui_;
    QLineEdit* url_ = nullptr;
    QLineEdit* user_name_ = nullptr;
    QLineEdit* password_ = nullptr;
};

}  // namespace lumen::podcasts
