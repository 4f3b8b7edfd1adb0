// One page of a tabbed dialog. The tab row takes no focus (Ctrl+Tab changes pages and puts the
// focus on the page's first control), so the page itself tells the screen reader where the
// focus went: it is a group named after its tab, and a screen reader says the name of a group
// the focus enters before the control, once, and not again while the focus stays inside it.
#pragma once

#include <QString>
#include <QTabWidget>
#include <QWidget>

namespace lumen::kit {

class TabPage : public QWidget {
    Q_OBJECT
public:
    // `title` is the tab's text, already translated; its mnemonic marker is not part of the name.
    TabPage(QWidget* parent, const QString& object_name, const QString& title);
};

// Makes a page (a TabPage or a kind of one) and adds its tab to `tabs`: the one `title` is both
// the tab's text and the page's name, so the two cannot differ.
template <class Page = TabPage>
Page* AddTabPage(QTabWidget* tabs, const QString& object_name, const QString& title) {
    auto* page = new Page(tabs, object_name, title);
    tabs->addTab(page, title);
    return page;
}

}  // namespace lumen::kit
