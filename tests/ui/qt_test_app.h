// The one QApplication of the Qt test binary, made on first use (offscreen platform).
#pragma once

#include <QApplication>

namespace lumen::testing {

inline void EnsureQApplication() {
    static int argc = 1;
    static char name[] = "lumen_ui_tests";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) new QApplication(argc, argv);
}

}  // namespace lumen::testing
