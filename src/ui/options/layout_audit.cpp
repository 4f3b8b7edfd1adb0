/*
 * Finds labels and buttons in the options dialog whose text is wider than the control.
 * AuditOptionsDialog builds the dialog off screen, makes each tab current so that its layout runs,
 * and passes each page to MeasureLayout, which runs Measure on every descendant. The dialog's
 * direct children are then measured the same way. RunLayoutAudit turns the findings into a report
 * through LayoutReport, writes it with WriteLayoutReport to the given path or to LayoutReportPath,
 * and shows it through the UiPort.
 */
#include "ui/options/layout_audit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QTabWidget>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>

#include "base/text_table.h"
#include "base/ui_port.h"
#include "platform/paths.h"
#include "ui/kit/qt_text.h"

namespace lumen::options {

namespace {

// Pixels added to the measured text width before it is compared with the control's width.
constexpr int kLabelMargin = 2;
constexpr int kCheckMargin = 18;
constexpr int kButtonMargin = 10;
constexpr qsizetype kClassNameMax = 63;
// A text of 75 characters keeps 57 plus "...", 60 in all; a text of exactly 60 is kept whole.
constexpr size_t kTextMax = 60;
constexpr size_t kTextKept = 57;

// A single "&" goes, "&&" is one "&".
QString DisplayText(const QString& text) {
    return kit::WithoutMnemonic(text);
}

// An objectName of "503" gives 503; an empty or non-numeric name such as "playbackPage" gives -1.
int ControlId(const QWidget& widget) {
    bool ok = false;
    const int id = widget.objectName().toInt(&ok);
    return ok ? id : -1;
}

// The text cut to its first 57 characters and "..." when it is longer than 60.
std::string ShortText(const std::string& utf8) {
    // Counting code points through UCS-4 means the cut never splits a multibyte character.
    const QString text = kit::Q(utf8);
    const QList<uint> chars = text.toUcs4();
    if (static_cast<size_t>(chars.size()) <= kTextMax) return utf8;
    const QList<uint> kept = chars.mid(0, static_cast<qsizetype>(kTextKept));
    return kit::Utf8(
               QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.data()), kept.size())) +
           "...";
}

// Checks write permission on the folder itself; the report file may not exist yet.
bool Writable(const std::filesystem::path& folder) {
    return ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace

namespace {

// The finding for one label or button, nullopt when it fits or is neither.
std::optional<LayoutFinding> Measure(const QWidget& widget, const QFontMetrics& metrics) {
    QString text;
    int margin = 0;
    // QLabel is tried first. For a check box whose text measures 90 px, needed is 108; at a width
    // of 100 this gives a finding with available 100 and needed 108.
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        text = label->text();
        margin = kLabelMargin;
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        text = button->text();
        const bool check = qobject_cast<const QCheckBox*>(&widget) != nullptr ||
                           qobject_cast<const QRadioButton*>(&widget) != nullptr;
        margin = check ? kCheckMargin : kButtonMargin;
    } else {
        return std::nullopt;
    }
    // A control with empty text is never reported.
    if (text.isEmpty()) return std::nullopt;
    const int needed = metrics.horizontalAdvance(DisplayText(text)) + margin;
    const int available = widget.width();
    if (available >= needed) return std::nullopt;
    return LayoutFinding{
        ControlId(widget), kit::Utf8(text),
        kit::Utf8(QString::fromLatin1(widget.metaObject()->className()).left(kClassNameMax)),
        available, needed};
}

}  // namespace

std::vector<LayoutFinding> MeasureLayout(const QWidget& root, const QFont& font) {
    const QFontMetrics metrics(font);
    std::vector<LayoutFinding> findings;
    // findChildren is recursive, so every descendant is measured, hidden or not.
    for (const QWidget* widget : root.findChildren<QWidget*>())
        if (auto finding = Measure(*widget, metrics)) findings.push_back(*finding);
    return findings;
}

std::string LayoutReport(const std::vector<LayoutFinding>& findings) {
    std::string report = text::LookUpText("Truncated controls:") + "\n\n";
    for (const LayoutFinding& f : findings) {
        // 96 bytes holds the fixed text plus two ints.
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, "\" (needs %d px, has %d px)\n", f.needed,
                      f.available);
        // A line reads like `  [503] QCheckBox — "&Allow volume above 100%" (needs 160 px, has 150
        // px)`.
        report += "  [" + std::to_string(f.id) + "] " + f.class_name + " \u2014 \"" +
                  ShortText(f.text) + numbers;
    }
    return report;
}

bool WriteLayoutReport(const std::filesystem::path& file, const std::string& report) {
    // trunc replaces any earlier report; binary mode writes the CR LF pairs exactly as built.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    std::string bytes = "\xEF\xBB\xBF";
    for (char c : report) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    out << bytes;
    // False when the file cannot be opened or the write or flush fails.
    return static_cast<bool>(out.flush());
}

std::filesystem::path LayoutReportPath() {
    const std::filesystem::path beside = platform::ExecutableFolder();
    // The folder beside the executable is used unless it is empty or not writable; errors from
    // create_directories are ignored, and such a failure shows up later as WriteLayoutReport
    // returning false.
    if (!beside.empty() && Writable(beside)) return beside / "layout_audit.txt";
    const std::filesystem::path state = platform::StateHome() / "Lumenplayer";
    std::error_code error;
    std::filesystem::create_directories(state, error);
    return state / "layout_audit.txt";
}

std::vector<LayoutFinding> AuditOptionsDialog(QWidget* owner, OptionsContext context) {
    OptionsDialog dialog(std::move(context), owner);
    // Laid out as on screen, but never shown there.
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    // show() is needed for the layouts to compute real geometry; the attribute set above keeps the
    // dialog off screen.
    dialog.show();
    QTabWidget* tabs = dialog.Tabs();
    std::vector<LayoutFinding> findings;
    // Each page is laid out when it is the current one; the controls outside the pages once.
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        // The dialog's layout is activated before the page's, so widths are settled when the page
        // is measured.
        if (QLayout* layout = dialog.layout()) layout->activate();
        if (QLayout* layout = tabs->currentWidget()->layout()) layout->activate();
        std::vector<LayoutFinding> found = MeasureLayout(*tabs->currentWidget(), dialog.font());
        findings.insert(findings.end(), found.begin(), found.end());
    }
    // The buttons below the pages.
    const QFontMetrics metrics(dialog.font());
    // Only direct children are measured here, so the pages inside the tab widget are not measured
    // twice.
    for (const QWidget* widget :
         dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (auto finding = Measure(*widget, metrics)) findings.push_back(*finding);
    // The dialog is destroyed on return in any case; hiding it ends its shown state first.
    dialog.hide();
    return findings;
}

void RunLayoutAudit(QWidget* owner, OptionsContext context, UiPort& ui,
                    const std::filesystem::path& report_file) {
    const std::string title = text::LookUpText("Layout audit");
    const std::vector<LayoutFinding> findings = AuditOptionsDialog(owner, std::move(context));
    // With no findings, an information message is shown and no file is written.
    if (findings.empty()) {
        ui.ShowMessage(title, text::LookUpText("No truncated controls found."),
                       MessageIcon::kInformation);
        return;
    }
    const std::string report = LayoutReport(findings);
    std::string message = report;
    const std::filesystem::path file = report_file.empty() ? LayoutReportPath() : report_file;
    // The file path is added only when writing succeeded; the report is shown with a warning icon
    // either way.
    if (WriteLayoutReport(file, report))
        message += "\n" + text::LookUpText("Report saved to:") + "\n" + file.string();
    ui.ShowMessage(title, message, MessageIcon::kWarning);
}

}  // namespace lumen::options
