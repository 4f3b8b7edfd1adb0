// A drop-down list whose label and value both reach the screen reader. Qt 6.4 names a combo box
// by its current text and gives the screen reader no way to find that text as the value, so
// Orca says "Show: combo box" and never what is chosen. Here the name is the label and the
// current text is the control's text, where Orca looks when a combo box shows no selected
// child. Arrowing through a closed combo box makes Qt 6.4 send nothing Orca presents (Orca
// follows a combo box's selection, an interface Qt only has from 6.5), so the new value is
// announced by the player itself.
#pragma once

#include <QComboBox>

namespace lumen::kit {

class ComboBox : public QComboBox {
    Q_OBJECT
public:
    // `accessible_name` (the label, without its mnemonic) is already in the interface language.
    ComboBox(QWidget* parent, const QString& object_name, const QString& accessible_name);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace lumen::kit
