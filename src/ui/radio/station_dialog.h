// The "Add Radio Station" dialog and its "Edit Station" form: a station name and a stream URL.
// Adding checks both and stores the favourite itself; the edit form only hands the two values
// back (the favourites list checks and stores them).
#pragma once

#include <string>

#include "ui/kit/dialog.h"

class QLineEdit;

namespace lumen {
class UiPort;
}

namespace lumen::radio {

class StationDialog : public kit::Dialog {
    Q_OBJECT
public:
    enum class Form { kAdd, kEdit };
    // kAdd: `url` (when not empty) fills the URL field and the name field has the focus.
    // kEdit: both fields are filled and the name is selected.
    StationDialog(UiPort& ui, Form form, const std::string& name, const std::string& url,
                  QWidget* parent = nullptr);

    QLineEdit* NameEdit() const { return name_; }
    QLineEdit* UrlEdit() const { return url_; }
    std::string Name() const;
    std::string Url() const;

private:
    void Confirm();

    UiPort& ui_;
    Form form_;
    QLineEdit* name_ = nullptr;
    QLineEdit* url_ = nullptr;
};

// Runs the Add form over `parent`; true when it stored a favourite.
bool AddStationWithDialog(UiPort& ui, const std::string& url, QWidget* parent);

}  // namespace lumen::radio
