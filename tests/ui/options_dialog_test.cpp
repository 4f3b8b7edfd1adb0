/*
 * Tests the options dialog through real keystrokes and clicks, then checks what reaches the global
 * settings and the INI file. The fixture's OptionsContext points every callback at a fixture
 * counter or list, and points the settings file into a per-test temporary folder. Run opens the
 * dialog, uses Ctrl+Tab to reach a page, applies a change and closes with OK or Escape. Saved then
 * reads the written file back from disk. SetUp and TearDown reset every schema setting and force
 * English, so values from one test cannot reach another.
 */
#include "ui/options/options_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <functional>
#include <string>

#include "audio/audio_library.h"
#include "base/text_table.h"
#include "effects/convolver.h"
#include "hotkeys/global_hotkeys.h"
#include "playback/effect_parameters.h"
#include "store/ini_document.h"
#include "store/settings.h"
#include "store/settings_file.h"
#include "store/settings_schema.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"
#include "support/wav_writer.h"
#include "ui/kit/form_page.h"
#include "ui/qt_test_app.h"

namespace lumen::options {
namespace {

using lumen::testing::FakeUi;
using lumen::testing::ReadFile;
using lumen::testing::ScopedEnv;
using lumen::testing::TempFolder;
using lumen::testing::WriteFile;

// Resets each schema row in the global settings object. The range test also calls this once per
// case, because all cases share one settings object.
void ResetSettings() {
    store::Settings& s = store::AppSettings();
    for (const store::SettingRow& row : store::SettingsSchema()) store::ResetSetting(row, s);
}

class OptionsDialogTest : public ::testing::Test {
protected:
    // Widgets cannot be built without a QApplication, so one is ensured once for the whole suite.
    static void SetUpTestSuite() { lumen::testing::EnsureQApplication(); }
    // The text tables are built before a language is chosen. The settings language is forced to
    // "en" after the reset, so the reset cannot overwrite it and the English strings the tests
    // compare stay valid.
    void SetUp() override {
        text::BuildTextTables();
        text::SetLanguage("en");
        ResetSettings();
        store::AppSettings().language = "en";
    }
    void TearDown() override {
        ResetSettings();
        text::SetLanguage("en");
    }

    // Each port records its calls on the fixture: counters for hotkey saves, title refreshes and
    // menu translations, and a list of file-type flags. The lambdas capture `this`, so a context
    // must not outlive the fixture.
    OptionsContext Context() {
        OptionsContext context;
        context.hotkeys = &hotkey_state;
        context.save_hotkeys = [this] { ++hotkey_saves; };
        context.ports.ui = &ui;
        context.ports.refresh_title = [this] { ++title_refreshes; };
        context.ports.translate_menus = [this] { ++menu_translations; };
        context.ports.file_types = [this](bool on) { file_types.push_back(on); };
        context.ports.settings_file = settings_file();
        return context;
    }
    // The settings file lives in the temporary folder, so a save never touches a real
    // configuration.
    std::filesystem::path settings_file() const { return folder / "Lumenplayer.ini"; }
    std::string Saved(const char* section, const char* key) const {
        return store::IniDocument::Load(settings_file()).GetString(section, key, "<none>", 1024);
    }

    // Opens the dialog, goes to `page` with Ctrl+Tab, runs `change`, then presses Enter on
    // the focused control (OK, the default button) or Escape.
    void Run(int page, const std::function<void(OptionsDialog&)>& change, bool ok = true) {
        // Showing, activating and processing events first gives the dialog a focus widget. Without
        // one, the Ctrl+Tab clicks sent to QApplication::focusWidget() would have no target.
        OptionsDialog dialog(Context());
        dialog.show();
        dialog.activateWindow();
        QApplication::processEvents();
        // Starting on the first page, `page` presses of Ctrl+Tab land on that page index, so the
        // Page values double as press counts.
        for (int i = 0; i < page; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        // ASSERT_EQ in a void helper only returns from Run. The calling test goes on and checks
        // whatever was saved.
        ASSERT_EQ(dialog.Tabs()->currentIndex(), page);
        change(dialog);
        // OK is found by its object name "1". Either way of closing must hide the dialog.
        if (ok)
            dialog.findChild<QPushButton*>("1")->click();
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
    }

    TempFolder folder;
    hotkeys::HotkeyState hotkey_state;
    FakeUi ui;
    // Tests compare these counters to exact call counts, for example one title refresh after
    // turning amplify off.
    int hotkey_saves = 0, title_refreshes = 0, menu_translations = 0;
    // Holds the argument of every file-type call, in order, so "not called" shows as an empty
    // vector.
    std::vector<bool> file_types;
};

// Uses a non-fatal check so it can still return a value; the missing id is printed with the
// failure.
template <class T>
T* Control(OptionsDialog& dialog, const char* id) {
    T* control = dialog.findChild<T*>(id);
    EXPECT_NE(control, nullptr) << id;
    return control;
}

// Focuses the control and, for an editable combo box, sends keys to its line edit instead. Ctrl+A
// selects the old text so the typed text replaces it: "50" in "573" followed by typing "600"
// leaves "600".
void TypeInto(OptionsDialog& dialog, const char* id, const char* text) {
    QWidget* control = dialog.findChild<QWidget*>(id);
    ASSERT_NE(control, nullptr) << id;
    control->setFocus();
    if (auto* combo = qobject_cast<QComboBox*>(control)) control = combo->lineEdit();
    QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(control, text);
}

// Page indexes, in tab order.
enum Page {
    // Page values match tab order and the titles checked below; kEffects is 6, so six Ctrl+Tab
    // presses reach it.
    kPlayback,
    kRecording,
    kDownloads,
    kSpeech,
    kMovement,
    kHotkeysPage,
    kEffects,
    kAdvanced,
    kYouTube,
    kSoundTouch,
    kSpeedy,
    kSignalsmith,
    kMidi
};

TEST_F(OptionsDialogTest, PagesComeInOrderAndCtrlTabWalksThem) {
    OptionsDialog dialog(Context());
    dialog.show();
    dialog.activateWindow();
    QApplication::processEvents();
    const QStringList titles = {"Playback", "Recording",      "Downloads", "Speech",
                                "Movement", "Global Hotkeys", "Effects",   "Advanced",
                                "YouTube",  "SoundTouch",     "Speedy",    "Signalsmith",
                                "MIDI"};
    // Exactly thirteen pages, each with its title at its index.
    ASSERT_EQ(dialog.Tabs()->count(), titles.size());
    for (int i = 0; i < titles.size(); ++i) EXPECT_EQ(dialog.Tabs()->tabText(i), titles[i]);
    EXPECT_EQ(dialog.Tabs()->objectName(), "501");
    EXPECT_EQ(dialog.Tabs()->tabBar()->accessibleName(), "Options");
    // The first control of each page takes the focus as the page comes.
    struct Step {
        Qt::KeyboardModifiers modifiers;
        int page;
        const char* focused;
    };
    // Each step is one keystroke and the page plus focused control expected after it.
    // Ctrl+Shift+Tab from Playback wraps to MIDI, and Ctrl+Tab from MIDI wraps back to Playback.
    const Step steps[] = {
        {Qt::ControlModifier, kRecording, "830"},
        {Qt::ControlModifier, kDownloads, "980"},
        {Qt::ControlModifier | Qt::ShiftModifier, kRecording, "830"},
        {Qt::ControlModifier | Qt::ShiftModifier, kPlayback, "502"},
        {Qt::ControlModifier | Qt::ShiftModifier, kMidi, "620"},
        {Qt::ControlModifier, kPlayback, "502"},
    };
    // Before any key, focus is on the first Playback control, "502".
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "502");
    for (const Step& step : steps) {
        // Qt reports Shift+Tab as Key_Backtab, so shifted steps send Backtab together with the
        // modifiers.
        const Qt::Key key = step.modifiers & Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab;
        QTest::keyClick(QApplication::focusWidget(), key, step.modifiers);
        EXPECT_EQ(dialog.Tabs()->currentIndex(), step.page);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), step.focused) << step.page;
    }
}

TEST_F(OptionsDialogTest, EveryControlIsNamedByItsLabel) {
    OptionsDialog dialog(Context());
    struct Named {
        const char* id;
        const char* name;
    };
    const Named named[] = {{"502", "Output device:"},
                           {"505", "Remember position if longer than:"},
                           {"902", "Rewind on pause (ms):"},
                           {"1310", "Language:"},
                           {"830", "Output folder:"},
                           {"573", "Bass (20-500):"},
                           {"762", "YouTube Data API key (optional, enables search):"},
                           {"581", "AA filter length:"},
                           {"922", "IR File: ..."}};
    for (const Named& n : named)
        EXPECT_EQ(dialog.findChild<QWidget*>(n.id)->accessibleName(), n.name) << n.id;
    // Checks every widget reachable with Tab, except the tab widget, whose tab bar is named
    // "Options" in the test above.
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        // Drop-down lists are named by their combo box.
        if (!(w->focusPolicy() & Qt::TabFocus) || qobject_cast<QTabWidget*>(w) != nullptr ||
            QLatin1String(w->metaObject()->className()) == QLatin1String("QComboBoxListView"))
            continue;
        QString name = w->accessibleName();
        // A button with no accessible name passes if its own text is non-empty, because that text
        // is what it reads as.
        if (auto* button = qobject_cast<QAbstractButton*>(w); button && name.isEmpty())
            name = button->text();
        EXPECT_FALSE(name.isEmpty())
            << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
}

TEST_F(OptionsDialogTest, ChoiceListsShowTheDefaultWhenNothingMatches) {
    // Each value set here is one the matching choice list does not offer, so each combo box should
    // fall back to its default item, as listed in `shown`.
    store::Settings& s = store::AppSettings();
    s.update_period_ms = 30;
    s.buffer_size_ms = 5000;
    s.recording_bitrate = 100;
    s.volume_step = 0.03f;
    s.remember_pos_minutes = 7;
    s.st_aa_filter_length = 20;
    OptionsDialog dialog(Context());
    struct Shown {
        const char* id;
        const char* text;
    };
    const Shown shown[] = {{"571", "100 ms"}, {"570", "500 ms"}, {"834", "192 kbps"}, {"506", "2%"},
                           {"505", "Off"},    {"581", "32"},     {"1310", "English"}};
    for (const Shown& s : shown)
        EXPECT_EQ(Control<QComboBox>(dialog, s.id)->currentText(), s.text) << s.id;
}

TEST_F(OptionsDialogTest, OkTakesValuesInRangeAndKeepsTheOldOtherwise) {
    struct Case {
        const char* name;
        std::function<void()> before;
        int page;
        std::function<void(OptionsDialog&)> change;
        const char* section;
        const char* key;
        const char* saved;
    };
    // Each case gives: a setup step, the page to open, a change, and the INI section, key and
    // expected text. Out-of-range input keeps the old value: bass 600 is above the 20-500 in its
    // label, so 50 stays and is written as "50.0". Sequence 201 leaves "82", voices 0 leaves
    // "128", and tonality 20001 leaves "0". An AA length of 100 is typed rather than picked, yet
    // is taken. With an update period of 30, OK writes "100" even with no change, because the list
    // showed its default.
    const Case cases[] = {
        {"bass 600 rejected", [] { store::AppSettings().eq_bass_freq = 50; }, kAdvanced,
         [](OptionsDialog& d) { TypeInto(d, "573", "600"); }, "Advanced", "EQBassFreq", "50.0"},
        {"bass 250 taken", [] {}, kAdvanced, [](OptionsDialog& d) { TypeInto(d, "573", "250"); },
         "Advanced", "EQBassFreq", "250.0"},
        {"AA length 7 kept", [] { store::AppSettings().st_aa_filter_length = 64; }, kSoundTouch,
         [](OptionsDialog& d) { TypeInto(d, "581", "7"); }, "SoundTouch", "AAFilterLength", "64"},
        {"AA length 100 typed", [] {}, kSoundTouch,
         [](OptionsDialog& d) { TypeInto(d, "581", "100"); }, "SoundTouch", "AAFilterLength",
         "100"},
        {"sequence 201 kept", [] {}, kSoundTouch,
         [](OptionsDialog& d) { TypeInto(d, "583", "201"); }, "SoundTouch", "SequenceMs", "82"},
        {"voices 1000 taken", [] {}, kMidi, [](OptionsDialog& d) { TypeInto(d, "622", "1000"); },
         "MIDI", "MaxVoices", "1000"},
        {"voices 0 kept", [] {}, kMidi, [](OptionsDialog& d) { TypeInto(d, "622", "0"); }, "MIDI",
         "MaxVoices", "128"},
        {"tonality 20001 kept", [] {}, kSignalsmith,
         [](OptionsDialog& d) { TypeInto(d, "616", "20001"); }, "Signalsmith", "TonalityLimit",
         "0"},
        {"update period 30 becomes 100", [] { store::AppSettings().update_period_ms = 30; },
         kAdvanced, [](OptionsDialog&) {}, "Advanced", "UpdatePeriod", "100"},
        {"volume step chosen with keys", [] {}, kPlayback,
         [](OptionsDialog& d) {
             QWidget* combo = Control<QComboBox>(d, "506");
             combo->setFocus();
             QTest::keyClick(combo, Qt::Key_Down);  // 2% -> 5%
         },
         "Playback", "VolumeStep", "5"},
        {"check box with space", [] {}, kSpeech,
         [](OptionsDialog& d) {
             QWidget* box = Control<QCheckBox>(d, "840");
             box->setFocus();
             QTest::keyClick(box, Qt::Key_Space);
         },
         "Speech", "TrackChange", "1"},
        {"template text", [] {}, kRecording, [](OptionsDialog& d) { TypeInto(d, "832", "%Y"); },
         "Recording", "Template", "%Y"},
        {"api key", [] {}, kYouTube, [](OptionsDialog& d) { TypeInto(d, "762", "abc"); }, "YouTube",
         "ApiKey", nullptr},
    };
    // Settings and the file are reset per case. A nullptr `saved` only checks that the key was
    // written; the API key value itself is checked after the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetSettings();
        store::AppSettings().language = "en";
        // Deleting the file means Saved sees only what this case's OK wrote.
        std::filesystem::remove(settings_file());
        c.before();
        Run(c.page, c.change);
        if (c.saved != nullptr)
            EXPECT_EQ(Saved(c.section, c.key), c.saved);
        else
            EXPECT_NE(Saved(c.section, c.key), "<none>");
    }
    // The last case typed "abc" on the YouTube page, and nothing after it reset the in-memory
    // settings.
    EXPECT_EQ(store::AppSettings().api_key, "abc");
}

TEST_F(OptionsDialogTest, AmplifyTurnedOffBringsTheVolumeDownTo100) {
    store::AppSettings().allow_amplify = true;
    // Effect parameter 0 drives the volume here; the assertion confirms it reads 2.5.
    effects::SetEffectParameter(0, 2.5f);
    ASSERT_FLOAT_EQ(store::AppSettings().volume, 2.5f);
    // Space toggles amplify off. On OK the 2.5 volume drops to 1.0 and is saved as "100", and the
    // title is refreshed exactly once.
    Run(kPlayback, [](OptionsDialog& d) {
        QWidget* box = Control<QCheckBox>(d, "503");
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    });
    EXPECT_FLOAT_EQ(store::AppSettings().volume, 1.0f);
    EXPECT_EQ(Saved("Playback", "AllowAmplify"), "0");
    EXPECT_EQ(Saved("Playback", "Volume"), "100");
    EXPECT_EQ(title_refreshes, 1);
}

TEST_F(OptionsDialogTest, LanguageChangesAtOnceWithTheNotice) {
    struct Case {
        int item;
        const char* language;
        size_t notices;
    };
    // Item 0 is English and item 1 French. Only a real change to French shows the notice and
    // translates the menus once.
    const Case cases[] = {{0, "en", 0}, {1, "fr", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ui.messages.clear();
        menu_translations = 0;
        // The language is reset to English per case, so the French case always starts from a
        // change.
        text::SetLanguage("en");
        store::AppSettings().language = "en";
        Run(kPlayback,
            [&](OptionsDialog& d) { Control<QComboBox>(d, "1310")->setCurrentIndex(c.item); });
        EXPECT_EQ(text::CurrentLanguage(), c.language);
        EXPECT_EQ(Saved("General", "Language"), c.language);
        EXPECT_EQ(ui.messages.size(), c.notices);
        EXPECT_EQ(menu_translations, static_cast<int>(c.notices));
    }
    // Messages are cleared per case and only the French case adds one. The notice reads in French
    // because the language has already switched when it is shown.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0],
              "Options: Le changement de langue sera pleinement appliqué après redémarrage.");
}

TEST_F(OptionsDialogTest, EmptyRecordingFolderShowsTheMusicFolder) {
    // HOME and XDG_CONFIG_HOME point into the temporary folder, so the expected music folder is
    // `folder/Music`.
    ScopedEnv home("HOME", folder.path().c_str());
    ScopedEnv config("XDG_CONFIG_HOME", (folder / "config").c_str());
    const std::string music = (folder / "Music").string();
    // An empty recording path shows that folder in "830", and OK saves it in place of the empty
    // value.
    store::AppSettings().recording_path.clear();
    Run(kRecording, [&](OptionsDialog& d) {
        EXPECT_EQ(Control<QLineEdit>(d, "830")->text().toStdString(), music);
    });
    EXPECT_EQ(Saved("Recording", "Path"), music);
}

TEST_F(OptionsDialogTest, CancelWritesNothingAndKeepsTheSettings) {
    Run(
        kAdvanced, [](OptionsDialog& d) { TypeInto(d, "573", "250"); }, false);
    EXPECT_FALSE(std::filesystem::exists(settings_file()));
    EXPECT_FLOAT_EQ(store::AppSettings().eq_bass_freq, 50.0f);
}

TEST_F(OptionsDialogTest, BitrateOnlyForMp3AndOgg) {
    OptionsDialog dialog(Context());
    auto* format = Control<QComboBox>(dialog, "833");
    auto* bitrate = Control<QComboBox>(dialog, "834");
    // Format items 0 to 3; only items 1 and 2 enable the bitrate list.
    const bool enabled[] = {false, true, true, false};
    for (int i = 0; i < 4; ++i) {
        format->setCurrentIndex(i);
        EXPECT_EQ(bitrate->isEnabled(), enabled[i]) << i;
    }
}

TEST_F(OptionsDialogTest, SeekUnitAndFileTypesFollowOk) {
    store::Settings& s = store::AppSettings();
    // Unchecking 511 and checking 513 moves the current seek unit from 1 to 3, and Seek30s is
    // saved as "1".
    s.current_seek = 1;  // 5 seconds, the only unit enabled
    Run(kMovement, [](OptionsDialog& d) {
        Control<QCheckBox>(d, "511")->setChecked(false);
        Control<QCheckBox>(d, "513")->setChecked(true);
    });
    EXPECT_EQ(s.current_seek, 3);
    EXPECT_EQ(Saved("Movement", "Seek30s"), "1");
    // The file-type port is called only when its box changes: once with true after 548 is checked,
    // and not again after an OK with no change.
    EXPECT_TRUE(file_types.empty());
    Run(kPlayback, [](OptionsDialog& d) { Control<QCheckBox>(d, "548")->setChecked(true); });
    EXPECT_EQ(file_types, std::vector<bool>{true});
    Run(kPlayback, [](OptionsDialog&) {});
    EXPECT_EQ(file_types, std::vector<bool>{true});
}

TEST_F(OptionsDialogTest, ImmediateActionsSurviveCancel) {
    const std::string ir = (folder / "hall.wav").string();
    OptionsContext context = Context();
    // The "..." button takes its path from choose_file in place of a file dialog. The line edit
    // shows only the file name, and the setting keeps the full path even after reject().
    context.choose_file = [&](const QString&, const QString&) { return ir; };
    OptionsDialog dialog(context);
    Control<QPushButton>(dialog, "922")->click();
    EXPECT_EQ(Control<QLineEdit>(dialog, "921")->text(), "hall.wav");
    dialog.reject();
    EXPECT_EQ(store::AppSettings().convolution_ir, ir);
}

// "..." loads the chosen response into the convolution reverb at once, Cancel or not; a file
// that does not load leaves the response in use, though the setting takes the new path.
TEST_F(OptionsDialogTest, ChosenImpulseResponseIsLoadedAtOnce) {
    // An output at 44100 Hz is opened so the convolver has an output to load responses against.
    // hall.wav is 0.5 s at 48000 Hz in stereo, giving 24000 frames and 2 channels. room.wav is 0.1
    // s at 44100 Hz in mono, giving 4410 frames and 1 channel. notes.wav holds text, not audio.
    ASSERT_TRUE(audio::InitOutput(0, 44100));
    const std::filesystem::path hall = folder / "hall.wav";
    const std::filesystem::path room = folder / "room.wav";
    lumen::testing::WriteSineWav(hall, 0.5, 48000, 2);
    lumen::testing::WriteSineWav(room, 0.1, 44100, 1);
    WriteFile(folder / "notes.wav", "this is not a sound file");
    effects::Convolver* convolver = effects::GetConvolver();

    struct Case {
        const char* chosen;  // "" for Cancel in the file dialog
        bool ok;             // the options dialog ends with OK, else Cancel
        const char* setting;
        const char* shown;
        const char* loaded;
        int64_t frames;
        uint32_t channels;
    };
    // Cases run in order and share the global convolver and settings, each starting from what the
    // last one left. The empty choice keeps room.wav from the case before it. notes.wav and
    // missing.wav change the setting and the shown name, but the convolver keeps room.wav.
    const Case cases[] = {
        {"hall.wav", false, "hall.wav", "hall.wav", "hall.wav", 24000, 2},
        {"room.wav", true, "room.wav", "room.wav", "room.wav", 4410, 1},
        {"", true, "room.wav", "room.wav", "room.wav", 4410, 1},
        {"notes.wav", true, "notes.wav", "notes.wav", "room.wav", 4410, 1},
        {"missing.wav", false, "missing.wav", "missing.wav", "room.wav", 4410, 1},
        {"hall.wav", true, "hall.wav", "hall.wav", "hall.wav", 24000, 2},
    };
    for (const Case& c : cases) {
        // An empty string stands for Cancel in the file dialog, so choose_file returns "".
        const std::string chosen = *c.chosen != 0 ? (folder / c.chosen).string() : "";
        OptionsContext context = Context();
        // Captures `chosen` by reference; this is valid because the dialog is destroyed at the end
        // of the same iteration.
        context.choose_file = [&](const QString& title, const QString& filter) {
            EXPECT_EQ(title, "Select Impulse Response file");
            EXPECT_TRUE(filter.startsWith("IR Files (")) << filter.toStdString();
            return chosen;
        };
        OptionsDialog dialog(context);
        dialog.show();
        dialog.activateWindow();
        QApplication::processEvents();
        // Walks to Effects by hand rather than with Run, because Run would close the dialog before
        // the convolver could be checked mid-dialog.
        for (int i = 0; i < kEffects; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        ASSERT_EQ(dialog.Tabs()->currentIndex(), kEffects);
        QPushButton* choose = Control<QPushButton>(dialog, "922");
        choose->setFocus();
        QTest::keyClick(choose, Qt::Key_Space);
        EXPECT_EQ(Control<QLineEdit>(dialog, "921")->text(), c.shown) << c.chosen;
        // The response is in the convolver before the dialog ends.
        EXPECT_EQ(convolver->ResponsePath(), folder / c.loaded) << c.chosen;
        // After either OK or reject, the setting follows the choice and the convolver still holds
        // the last response that loaded.
        if (c.ok)
            dialog.findChild<QPushButton*>("1")->click();
        else
            dialog.reject();
        EXPECT_EQ(store::AppSettings().convolution_ir, (folder / c.setting).string()) << c.chosen;
        EXPECT_TRUE(convolver->Loaded());
        EXPECT_EQ(convolver->ResponsePath(), folder / c.loaded) << c.chosen;
        EXPECT_EQ(convolver->ResponseFrames(), c.frames) << c.chosen;
        EXPECT_EQ(convolver->ResponseChannels(), c.channels) << c.chosen;
    }
    // Closes the output opened at the start of this test.
    audio::FreeOutput();
}

}  // namespace
}  // namespace lumen::options
