/*
 * Builds the station name-and-URL form in two variants chosen by Form. The add form caps the
 * fields at the store's lengths, requires both to be filled and stores the favourite before it
 * closes. The edit form allows longer text and accepts at once, leaving checks and storage to the
 * caller, which reads Name and Url after exec. AddStationWithDialog runs the add form modally with
 * an empty name and reports whether a favourite was stored.
 */
#include "ui/radio/station_dialog.h"

#include <QLineEdit>
#include <QPushButton>

#include "base/text_table.h"
#include "base/ui_port.h"
#include "store/database.h"
#include "ui/kit/qt_text.h"

namespace lumen::radio {

using kit::Q;
using kit::Tr;
using kit::Utf8;

namespace {

// The lengths the station fields take (in characters), as the favourites store them.
constexpr int kNameLength = 255;
constexpr int kUrlLength = 511;
constexpr int kEditedNameLength = 511;
constexpr int kEditedUrlLength = 4095;

}  // namespace

StationDialog::StationDialog(UiPort& ui, Form form, const std::string& name, const std::string& url,
                             QWidget* parent)
    : kit::Dialog(parent, form == Form::kEdit ? "editStationDialog" : "addRadioStationDialog",
                  Tr(form == Form::kEdit ? "Edit Station" : "Add Radio Station")),
      ui_(ui),
      form_(form) {
    setMinimumWidth(420);
    name_ = AddEdit("stationName", Tr("Station &name:"), Q(name));
    url_ = AddEdit("streamUrl", Tr("Stream &URL:"), Q(url));
    // The edit form allows longer values than the add form: 511 and 4095 characters instead of 255
    // and 511.
    name_->setMaxLength(form == Form::kEdit ? kEditedNameLength : kNameLength);
    url_->setMaxLength(form == Form::kEdit ? kEditedUrlLength : kUrlLength);
    AddHint(Tr("(e.g., http://radio.example.com:8000/radio.mp3)"));
    AddButtonSpace();
    SetDefaultButton(AddButton("okButton", Tr("BTN_OK"), [this] { Confirm(); }));
    AddButton("cancelButton", Tr("BTN_CANCEL"), [this] { reject(); });
    SetFirstFocus(name_);
}

std::string StationDialog::Name() const {
    return Utf8(name_->text());
}

std::string StationDialog::Url() const {
    return Utf8(url_->text());
}

void StationDialog::Confirm() {
    // The edit form accepts without checking or storing anything.
    if (form_ == Form::kEdit) {
        accept();
        return;
    }
    const std::string title = text::LookUpText("Add Station");
    if (name_->text().isEmpty()) {
        ui_.ShowMessage(title, text::LookUpText("Please enter a station name."),
                        MessageIcon::kWarning);
        // The dialog stays open and focus moves to the empty field, so the user can fill it
        // straight away.
        name_->setFocus();
        return;
    }
    if (url_->text().isEmpty()) {
        ui_.ShowMessage(title, text::LookUpText("Please enter a stream URL."),
                        MessageIcon::kWarning);
        url_->setFocus();
        return;
    }
    // A negative result from AddFavorite means the store failed. The dialog stays open with both
    // texts kept.
    if (store::AddFavorite(Name(), Url()) < 0) {
        ui_.ShowMessage(title, text::LookUpText("Failed to add station."), MessageIcon::kError);
        return;
    }
    accept();
}

bool AddStationWithDialog(UiPort& ui, const std::string& url, QWidget* parent) {
    StationDialog dialog(ui, StationDialog::Form::kAdd, "", url, parent);
    // Returns true only when Confirm accepted, which for the add form happens only after
    // AddFavorite succeeded.
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace lumen::radio
