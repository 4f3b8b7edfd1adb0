// The layout audit (Help menu): the options dialog, built unseen in the interface language,
// has every label and button measured with the dialog's font; those whose text does not fit
// are listed on screen and in layout_audit.txt, for whoever maintains the translations.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ui/options/options_dialog.h"

class QFont;
class QWidget;

namespace lumen {
class UiPort;
}

namespace lumen::options {

struct LayoutFinding {
    int id = -1;             // the control's id (its objectName), -1 for a plain label
    std::string text;        // as shown, mnemonic markers included
    std::string class_name;  // the Qt class, at most 63 characters
    int available = 0;       // the control's width, pixels
    int needed = 0;          // the text's width plus the control's margin
};

// Every label and button under `root` (all descendants) whose text, without its mnemonic
// markers and measured with `font`, needs more than the control's width: 2 pixels of margin
// for a label, 18 for a check box or radio button, 10 for other buttons.
std::vector<LayoutFinding> MeasureLayout(const QWidget& root, const QFont& font);

// "Truncated controls:", an empty line, then one line per finding.
std::string LayoutReport(const std::vector<LayoutFinding>& findings);
// Writes `report` as UTF-8 with a byte-order mark and CR LF line ends, replacing the file.
bool WriteLayoutReport(const std::filesystem::path& file, const std::string& report);
// layout_audit.txt beside the program, or in the state folder when that folder is not
// writable.
std::filesystem::path LayoutReportPath();

// Lays out every page of the options dialog unseen and measures it.
std::vector<LayoutFinding> AuditOptionsDialog(QWidget* owner, OptionsContext context);

// Command 120: audits, writes the report (to `report_file`, or LayoutReportPath() when empty)
// and tells the user.
void RunLayoutAudit(QWidget* owner, OptionsContext context, UiPort& ui,
                    const std::filesystem::path& report_file = {});

}  // namespace lumen::options
