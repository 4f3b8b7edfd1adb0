// Opening the options dialog, and the playlist manager on queues of 1 000, 10 000 and 100 000
// entries: time to the first paint of the list, memory taken, and the keys that work on the
// whole list (Ctrl+A, Delete, Alt+Down on a block, End). Run on the offscreen platform:
//   QT_QPA_PLATFORM=offscreen lumen_dialogs_bench
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/text_table.h"
#include "playlist/playlist.h"
#include "speech/speech_output.h"
#include "speech/speech_queue.h"
#include "ui/kit/list_box.h"
#include "ui/options/options_dialog.h"
#include "ui/playlist/playlist_dialog.h"
#include "ui/qt_ui_port.h"

namespace {

// Speech output that drops everything, so the speech queue runs without a real voice.
class Silent : public lumen::speech::SpeechOutput {
public:
    void Stop() override {}
    void Say(const std::string&, bool) override {}
};

// Resident memory in KiB.
long ResidentKib() {
    // The second field of statm is resident pages; with 4096-byte pages, 5000 resident pages give
    // 5000 × 4 = 20000 KiB.
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Notes when `target` is first painted.
class FirstPaint : public QObject {
public:
    // Returns false, so the event still reaches the widget and it paints as usual; only the first
    // Paint flips painted.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted) painted = true;
        return false;
    }
    bool painted = false;
};

double Ms(QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Time and memory growth from building the options dialog to its first paint.
void BenchOptions() {
    QElapsedTimer timer;
    const long before = ResidentKib();
    timer.start();
    lumen::options::OptionsDialog dialog({});
    FirstPaint paint;
    dialog.installEventFilter(&paint);
    dialog.show();
    while (!paint.painted) QApplication::processEvents();
    std::printf("options dialog: first paint %.1f ms, +%ld KiB\n", Ms(timer),
                ResidentKib() - before);
}

// Fills the playlist with entries generated paths, twelve per album folder, and sets the current
// entry to the middle before the manager is built, so the open cost includes that state.
void BenchPlaylist(int entries, lumen::QtUiPort& ui) {
    std::vector<std::string> queue;
    queue.reserve(static_cast<size_t>(entries));
    // For example, i = 25 gives "/music/album 2/track 25.flac".
    for (int i = 0; i < entries; ++i)
        queue.push_back("/music/album " + std::to_string(i / 12) + "/track " + std::to_string(i) +
                        ".flac");
    lumen::playlist::ReplacePlaylist(queue);
    lumen::playlist::Playlist().current = entries / 2;

    QElapsedTimer timer;
    const long before = ResidentKib();
    timer.start();
    lumen::playlist::PlaylistDialog dialog(ui);
    FirstPaint paint;
    // The filter goes on the viewport because the rows are painted there, not on the list widget
    // itself.
    dialog.List()->viewport()->installEventFilter(&paint);
    dialog.show();
    dialog.activateWindow();
    while (!paint.painted) QApplication::processEvents();
    const double open = Ms(timer);
    const long memory = ResidentKib() - before;

    // Sends the key straight to the list, then processes pending events once, so work posted by
    // the key handler is included in the time.
    auto time_key = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QElapsedTimer t;
        t.start();
        QTest::keyClick(dialog.List(), key, modifiers);
        QApplication::processEvents();
        return Ms(t);
    };
    const double end = time_key(Qt::Key_End, Qt::NoModifier);
    const double home = time_key(Qt::Key_Home, Qt::NoModifier);
    // A block of a tenth of the list, from its middle, one place down.
    std::vector<int> block;
    // For 1000 entries this selects rows 500 to 599, 100 lines, which Alt+Down then moves.
    for (int i = entries / 2; i < entries / 2 + entries / 10; ++i) block.push_back(i);
    dialog.List()->SelectRows(block, block.front());
    const double move = time_key(Qt::Key_Down, Qt::AltModifier);
    // Every other line removed, then all of them.
    std::vector<int> every_other;
    // LineCount is read again here; with 1000 lines the selection is the 500 rows 0, 2, …, 998.
    for (int i = 0; i < dialog.List()->LineCount(); i += 2) every_other.push_back(i);
    dialog.List()->SelectRows(every_other, 0);
    const double remove_half = time_key(Qt::Key_Delete, Qt::NoModifier);
    // Ctrl+A comes after the half removal, so it selects the lines that remain and the next Delete
    // empties the list.
    const double select_all = time_key(Qt::Key_A, Qt::ControlModifier);
    const double remove_all = time_key(Qt::Key_Delete, Qt::NoModifier);
    std::printf(
        "playlist manager, %6d entries: first paint %7.1f ms, +%6ld KiB; End %.1f ms, Home "
        "%.1f ms, Alt+Down on %d lines %.1f ms, Delete of every other line %.1f ms, Ctrl+A "
        "%.1f ms, Delete of all %.1f ms\n",
        entries, open, memory, end, home, entries / 10, move, remove_half, select_all, remove_all);
    // Closes the dialog before the next size is measured; the object itself is destroyed at the
    // end of this scope.
    dialog.reject();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Text tables and the language are set before any dialog is built.
    lumen::text::BuildTextTables();
    lumen::text::SetLanguage("en");
    Silent silent;
    // The queue gets a callback that drains it at once and the silent output, so speech is
    // processed and discarded straight away.
    lumen::speech::InitSpeechQueue([] { lumen::speech::DrainSpeechQueue(); }, &silent);
    lumen::QtUiPort ui(nullptr);
    BenchOptions();
    for (int entries : {1000, 10000, 100000}) BenchPlaylist(entries, ui);
    // Shut down only after every dialog has been closed.
    lumen::speech::ShutdownSpeechQueue();
    return 0;
}
