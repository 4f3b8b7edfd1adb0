#!/usr/bin/python3
"""Lumenplayer heard through the real Orca screen reader and a real speech-dispatcher whose voice
only pretends to speak but takes as long as a voice would (fakesay.sh), on a private headless
desktop: Xvfb, a D-Bus session and accessibility bus of its own, a window manager.

Keys are pressed at a person's pace; every step waits for what it expects to appear in the logs
(the voice's log, Orca's debug log, the player's --echo-speech output), then the timeline is
checked against what a screen-reader user needs:
  1. a player announcement that interrupts (a track change while Orca reads a long title) cuts
     Orca off and is heard within 0.5 s, and Orca's read-title command said the window title;
  2. Orca's read-title command, pressed while the player speaks a long title, is heard within
     1 s and says the new title;
  3. a lone Ctrl (Orca's stop-speech key) silences the player within 0.5 s;
  4. Orca's answer to Ctrl+M (the Bookmarks dialog) is heard within 1 s, though the player was
     speaking a long title;
  5. F10 opens the menu bar, and Orca says so within 1 s.

Usage: screen_reader_test.py PLAYER [--keep]
Exit 0 on success, 1 on failure (with the timeline), 77 when a tool it needs is missing
(scripts/install-deps.sh installs them all)."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = ['Xvfb', 'dbus-daemon', 'gdbus', 'metacity', 'speech-dispatcher', 'xdotool', 'ffmpeg',
         '/usr/bin/orca', '/usr/lib/speech-dispatcher-modules/sd_generic']

FIRST_TRACK_SECONDS = 12
FIRST_TITLE = 'A very long title of a piece that goes on and on so that the voice takes seconds'
SECOND_TITLE = 'Second piece whose title is also long enough to keep the voice busy'
INTERRUPT_LIMIT = 0.5
ANSWER_LIMIT = 1.0
STEP_TIMEOUT = 15


class Failure(Exception):
    pass


def wait_for(what, predicate, timeout=STEP_TIMEOUT):
    """Polls until predicate() gives something true; returns it."""
    end = time.time() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.time() > end:
            raise Failure('waited %d s in vain for %s' % (timeout, what))
        time.sleep(0.03)


class Voice:
    """What the pretend voice said: one utterance per START line, with when it ended or was
    cut off."""

    def __init__(self, path):
        self.path = path

    def utterances(self):
        said, by_id = [], {}
        if not os.path.exists(self.path):
            return said
        with open(self.path, encoding='utf-8', errors='replace') as log:
            for line in log:
                f = line.rstrip('\n').split(' ', 4)
                if f[0] == 'START' and len(f) >= 4:
                    u = {'start': float(f[1]), 'id': f[2], 'seconds': float(f[3]),
                         'text': f[4] if len(f) > 4 else '', 'end': None, 'cut': None}
                    said.append(u)
                    by_id[f[2]] = u
                elif f[0] in ('END', 'CUT') and len(f) >= 3 and f[2] in by_id:
                    by_id[f[2]]['cut' if f[0] == 'CUT' else 'end'] = float(f[1])
        return said

    def started(self, pattern, after):
        """The first utterance matching pattern that started after the given time."""
        for u in self.utterances():
            if u['start'] >= after and re.search(pattern, u['text']):
                return u
        return None

    def find(self, utterance):
        """The same utterance as read again (to see its end or cut)."""
        for u in self.utterances():
            if u['id'] == utterance['id'] and u['start'] == utterance['start']:
                return u
        return utterance


class FollowedFile:
    """A log read as it grows."""

    def __init__(self, path):
        self.path, self.offset, self.lines = path, 0, []

    def read(self):
        if os.path.exists(self.path):
            with open(self.path, encoding='utf-8', errors='replace') as log:
                log.seek(self.offset)
                chunk = log.read()
                # Only whole lines.
                cut = chunk.rfind('\n') + 1
                self.offset += len(chunk[:cut].encode('utf-8'))
                self.lines += chunk[:cut].splitlines()
        return self.lines

    def mark(self):
        return len(self.read())

    def since(self, mark, pattern):
        for line in self.read()[mark:]:
            if re.search(pattern, line):
                return line
        return None


class Desktop:
    """Xvfb, a D-Bus session with the accessibility bus, metacity, speech-dispatcher with the
    pretend voice, and Orca; everything is ended by stop(), by process id."""

    def __init__(self, run):
        self.run, self.processes, self.env = run, [], None

    def start(self):
        run = self.run
        xdg = os.path.join(run, 'xdg')
        os.makedirs(xdg, mode=0o700)
        read_display, write_display = os.pipe()
        xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write_display), '-screen', '0',
                                 '1280x1024x24', '-nolisten', 'tcp'], pass_fds=[write_display],
                                stdout=self.log('xvfb.out'), stderr=subprocess.STDOUT)
        self.processes.append(xvfb)
        os.close(write_display)
        with os.fdopen(read_display) as chosen:
            display = chosen.readline().strip()
        if not display:
            raise Failure('Xvfb did not start; see xvfb.out')
        env = dict(os.environ, DISPLAY=':' + display, XDG_RUNTIME_DIR=xdg)
        for name in ('DBUS_SESSION_BUS_ADDRESS', 'SPEECHD_ADDRESS', 'QT_QPA_PLATFORM',
                     'AT_SPI_BUS_ADDRESS', 'WAYLAND_DISPLAY'):
            env.pop(name, None)
        bus = 'unix:path=' + os.path.join(run, 'session-bus')
        self.processes.append(subprocess.Popen(
            ['dbus-daemon', '--session', '--nofork', '--address=' + bus], env=env,
            stdout=self.log('dbus.out'), stderr=subprocess.STDOUT))
        env['DBUS_SESSION_BUS_ADDRESS'] = bus
        wait_for('the session bus', lambda: os.path.exists(os.path.join(run, 'session-bus')))
        # What a desktop does when assistive technologies are switched on.
        wait_for('the accessibility bus', lambda: subprocess.run(
            ['gdbus', 'call', '--session', '--dest', 'org.a11y.Bus', '--object-path',
             '/org/a11y/bus', '--method', 'org.freedesktop.DBus.Properties.Set',
             'org.a11y.Status', 'IsEnabled', '<true>'], env=env, capture_output=True,
            timeout=10).returncode == 0)
        self.processes.append(subprocess.Popen(['metacity', '--no-composite'], env=env,
                                               stdout=self.log('wm.out'),
                                               stderr=subprocess.STDOUT))
        self.start_speech_dispatcher(env)
        env['SPEECHD_ADDRESS'] = 'unix_socket:' + os.path.join(run, 'ssip.sock')
        self.env = env
        self.orca_log = FollowedFile(os.path.join(run, 'orca-debug.log'))
        self.processes.append(subprocess.Popen(
            ['/usr/bin/python3', os.path.join(HERE, 'orca'), '--no-modifier-echo', '-d',
             'braille', '-u',
             os.path.join(run, 'orca-prefs'), '--debug-file', self.orca_log.path], env=env,
            stdout=self.log('orca.out'), stderr=subprocess.STDOUT))
        wait_for('Orca to come up', lambda: self.orca_log.since(0, r"SPEECH OUTPUT: 'Screen reader on"),
                 timeout=60)

    def start_speech_dispatcher(self, env):
        run = self.run
        conf = os.path.join(run, 'sd')
        os.makedirs(os.path.join(conf, 'modules'))
        with open(os.path.join(conf, 'speechd.conf'), 'w') as f:
            f.write('LogLevel 3\nDefaultVolume 100\nAddModule "fake" "sd_generic" "fake.conf"\n'
                    'DefaultModule fake\nDefaultLanguage "en"\nAudioOutputMethod "alsa"\n'
                    'AudioALSADevice "null"\n')
        with open(os.path.join(conf, 'modules', 'fake.conf'), 'w') as f:
            f.write('GenericExecuteSynth "FAKESAY_LOG=\'%s\' \'%s\' \\\'$DATA\\\'"\n'
                    'GenericCmdDependency "sh"\nAddVoice "en" "MALE1" "fake"\n'
                    'GenericLanguage "en" "english" "utf-8"\n'
                    % (os.path.join(run, 'heard.log'), os.path.join(HERE, 'fakesay.sh')))
        socket = os.path.join(run, 'ssip.sock')
        self.processes.append(subprocess.Popen(
            ['speech-dispatcher', '-s', '-t', '0', '-c', 'unix_socket', '-S', socket, '-C', conf,
             '-L', run, '-P', os.path.join(run, 'speech-dispatcher.pid')], env=env,
            stdout=self.log('sd.out'), stderr=subprocess.STDOUT))
        wait_for('speech-dispatcher', lambda: os.path.exists(socket))

    def log(self, name):
        return open(os.path.join(self.run, name), 'w')

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


class Player:
    """A portable copy of the player (its settings file is the test's) started in the desktop;
    its announcements (--echo-speech) are timed as they come."""

    def __init__(self, desktop, program, settings, files):
        run = desktop.run
        folder = os.path.join(run, 'program')
        os.makedirs(folder)
        self.program = os.path.join(folder, 'lumenplayer')
        shutil.copy(program, self.program)
        with open(os.path.join(folder, 'Lumenplayer.ini'), 'w') as f:
            f.write(settings)
        home = os.path.join(run, 'home')
        runtime = os.path.join(run, 'player-runtime')
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        self.env = dict(desktop.env, HOME=home, XDG_CONFIG_HOME=home + '/.config',
                        XDG_DATA_HOME=home + '/.local/share', XDG_STATE_HOME=home + '/.local/state',
                        XDG_CACHE_HOME=home + '/.cache', XDG_RUNTIME_DIR=runtime,
                        QT_QPA_PLATFORM='xcb', QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1',
                        SDL_AUDIODRIVER='dummy')
        self.said, self.lock = [], threading.Lock()
        self.process = subprocess.Popen([self.program, '--echo-speech'] + files, env=self.env,
                                        stdout=subprocess.PIPE, stderr=desktop.log('player.err'),
                                        text=True, bufsize=1)
        threading.Thread(target=self.listen, daemon=True).start()

    def listen(self):
        for line in self.process.stdout:
            with self.lock:
                self.said.append((time.time(), line.rstrip('\n')))

    def announced(self, pattern, after):
        with self.lock:
            for when, text in self.said:
                if when >= after and re.search(pattern, text):
                    return when, text
        return None

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Keyboard:
    def __init__(self, env):
        self.env, self.pressed = env, []

    def xdo(self, *args):
        subprocess.run(['xdotool'] + list(args), env=self.env, capture_output=True, timeout=10)

    def press(self, combo):
        """As a person does: modifiers first, the key held briefly, then the modifiers let go.
        Returns when the last key went down (what a reply is timed from)."""
        *modifiers, key = combo.split('+')
        for m in modifiers:
            self.xdo('keydown', m)
            time.sleep(0.12)
        down = time.time()
        self.xdo('keydown', key)
        time.sleep(0.08)
        self.xdo('keyup', key)
        for m in reversed(modifiers):
            time.sleep(0.06)
            self.xdo('keyup', m)
        self.pressed.append((down, combo))
        return down


def make_media(folder):
    def flac(name, seconds, artist, title, tone):
        path = os.path.join(folder, name)
        subprocess.run(['ffmpeg', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i',
                        'sine=frequency=%d:duration=%d' % (tone, seconds), '-metadata',
                        'artist=' + artist, '-metadata', 'title=' + title, path], check=True)
        return path
    os.makedirs(folder)
    return [flac('first.flac', FIRST_TRACK_SECONDS, 'The Long Artist', FIRST_TITLE, 440),
            flac('second.flac', 120, 'Band', SECOND_TITLE, 660)]


def check(condition, message):
    if not condition:
        raise Failure(message)


def pause():
    # The person listens a moment before the next key.
    time.sleep(0.8)


def scenario(desktop, player, keys, voice, results):
    orca = desktop.orca_log
    first_title = re.escape('The Long Artist - ' + FIRST_TITLE)
    second_title = re.escape('Band - ' + SECOND_TITLE)

    # The player's window comes up with the focus; the first track is announced as it starts.
    started = wait_for('the first track to be announced',
                       lambda: player.announced(first_title, 0), timeout=30)[0]
    wait_for('Orca to reach the player window',
             lambda: orca.since(0, r'locusOfFocus from .* to \[(filler|frame) \| '))
    time.sleep(1.0)

    # 1. Orca reads the (long) window title; the next track starts while it does: the player's
    #    announcement cuts Orca off and is heard at once.
    check(time.time() < started + FIRST_TRACK_SECONDS - 4, 'start-up took too long to test')
    time.sleep(max(0, started + FIRST_TRACK_SECONDS - 4 - time.time()))
    key = keys.press('Insert+KP_Enter')
    read = wait_for("Orca's read-title command", lambda: voice.started(r'^Lumenplayer - ', key))
    check(re.fullmatch('Lumenplayer - ' + first_title, read['text']),
          'read-title said %r, not the window title' % read['text'])
    check(read['start'] - key <= ANSWER_LIMIT,
          'read-title heard %.2f s after the key' % (read['start'] - key))
    announced = wait_for('the track change', lambda: player.announced(second_title, key),
                         timeout=FIRST_TRACK_SECONDS)[0]
    heard = wait_for('the track change to be heard', lambda: voice.started(second_title, key))
    read = wait_for('the read-title to be cut off', lambda: voice.find(read)['cut'] and voice.find(read))
    results.append(('track change heard after its announcement', heard['start'] - announced,
                    INTERRUPT_LIMIT))
    check(read['start'] < announced < read['start'] + read['seconds'],
          'Orca was not speaking when the track changed')
    check(read['cut'] <= heard['start'] + 0.1, "the track change did not cut Orca's speech off")
    check(heard['start'] - announced <= INTERRUPT_LIMIT,
          'track change heard %.2f s after it was announced' % (heard['start'] - announced))
    pause()

    # 2. The player speaks a long title; Orca's read-title command (a key the player never
    #    sees) is answered at once, cutting the player short, and says the new title.
    key = keys.press('1')
    title = wait_for('the title to be spoken', lambda: voice.started(second_title, key))
    pause()
    check(voice.find(title)['end'] is None and voice.find(title)['cut'] is None,
          'the long title ended before the next key')
    key = keys.press('Insert+KP_Enter')
    read = wait_for("Orca's read-title command", lambda: voice.started(r'^Lumenplayer - ', key))
    results.append(('read-title heard after the key, over the player', read['start'] - key,
                    ANSWER_LIMIT))
    check(re.fullmatch('Lumenplayer - ' + second_title, read['text']),
          'read-title said %r, not the window title' % read['text'])
    check(read['start'] - key <= ANSWER_LIMIT,
          'read-title heard %.2f s after the key' % (read['start'] - key))
    check(voice.find(title)['cut'] is not None, "Orca's answer did not cut the player short")
    pause()

    # 3. A lone Ctrl, Orca's stop-speech key, silences the player too.
    key = keys.press('1')
    title = wait_for('the title to be spoken', lambda: voice.started(second_title, key))
    pause()
    key = keys.press('Control_L')
    cut = wait_for('Ctrl to silence the player', lambda: voice.find(title)['cut'] or voice.find(title)['end'])
    check(voice.find(title)['cut'] is not None, 'the title was said to its end despite Ctrl')
    results.append(('player silenced after Ctrl', cut - key, INTERRUPT_LIMIT))
    check(cut - key <= INTERRUPT_LIMIT, 'Ctrl silenced the player after %.2f s' % (cut - key))
    pause()

    # 4. Ctrl+M while the player speaks a long title: Orca's answer comes at once.
    key = keys.press('1')
    title = wait_for('the title to be spoken', lambda: voice.started(second_title, key))
    pause()
    mark = orca.mark()
    key = keys.press('ctrl+m')
    answer = wait_for("Orca's answer to Ctrl+M", lambda: voice.started(r'^Bookmarks', key))
    results.append(("Orca's answer to Ctrl+M heard after the key", answer['start'] - key,
                    ANSWER_LIMIT))
    check(answer['start'] - key <= ANSWER_LIMIT,
          "Orca's answer to Ctrl+M heard %.2f s after the key" % (answer['start'] - key))
    wait_for('the Bookmarks dialog to have the focus', lambda: orca.since(mark, r'\[dialog \| Bookmarks'))
    pause()
    mark = orca.mark()
    keys.press('Escape')
    wait_for('the focus back in the player window',
             lambda: orca.since(mark, r'locusOfFocus from .* to \[(filler|frame) \| '))
    pause()

    # 5. F10 opens the menu bar.
    mark = orca.mark()
    key = keys.press('F10')
    wait_for('the File menu', lambda: orca.since(mark, r'locusOfFocus from .* to \[menu item \| File\]'))
    said = wait_for('Orca to name the File menu', lambda: voice.started(r'^File\b', key))
    results.append(('File menu named after F10', said['start'] - key, ANSWER_LIMIT))
    check(said['start'] - key <= ANSWER_LIMIT, 'F10 answered after %.2f s' % (said['start'] - key))
    keys.press('Escape')
    pause()
    mark = orca.mark()
    keys.press('Escape')
    wait_for('the focus back in the player window after the menus',
             lambda: orca.since(mark, r'locusOfFocus from .* to \[(filler|frame) \| '))
    pause()

    # 6. The output device menu (A) opens on the device in force, and Orca stays on it (the
    #    pop-up's window taking the focus used to send Orca back to the player window).
    mark = orca.mark()
    key = keys.press('a')
    wait_for('the device menu item', lambda: orca.since(mark, r'locusOfFocus from .* to \[check box \| '))
    time.sleep(1.5)
    moved = orca.since(mark, r'locusOfFocus from \[check box \| .* to \[(filler|frame) \| ')
    check(not moved, 'Orca left the open device menu for the window')
    keys.press('Escape')


def timeline(keys, player, voice, start):
    events = [(t, '>>', k) for t, k in keys.pressed]
    events += [(t, 'LUMEN', s) for t, s in player.said]
    for u in voice.utterances():
        events.append((u['start'], 'HEARD', u['text']))
        if u['cut']:
            events.append((u['cut'], 'HEARD', '...cut after %.1f of %.1f s: %s'
                           % (u['cut'] - u['start'], u['seconds'], u['text'][:50])))
    return '\n'.join('%7.2f %-6s %s' % (t - start, kind, text)
                     for t, kind, text in sorted(events) if t >= start)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    program, keep = os.path.abspath(sys.argv[1]), '--keep' in sys.argv
    missing = [t for t in TOOLS if shutil.which(t) is None and not os.path.exists(t)]
    if missing:
        print('SKIPPED: missing %s (scripts/install-deps.sh installs them)' % ' '.join(missing))
        return 77
    run = tempfile.mkdtemp(prefix='lumen-screen-reader-')
    desktop, player, results, ok = Desktop(run), None, [], False
    start = time.time()
    keys = voice = None
    try:
        desktop.start()
        files = make_media(os.path.join(run, 'media'))
        voice = Voice(os.path.join(run, 'heard.log'))
        keys = Keyboard(desktop.env)
        player = Player(desktop, program, '[Speech]\nTrackChange=1\n', files)
        scenario(desktop, player, keys, voice, results)
        ok = True
    except Failure as failure:
        print('FAILED: %s' % failure)
    finally:
        if player:
            player.stop()
        desktop.stop()
    for what, seconds, limit in results:
        print('%-50s %5.2f s (at most %.1f s)' % (what, seconds, limit))
    if keys and player and voice and (not ok or keep):
        print(timeline(keys, player, voice, start))
    if ok and not keep:
        shutil.rmtree(run, ignore_errors=True)
    else:
        print('logs in %s' % run)
    return 0 if ok else 1


if __name__ == '__main__':
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
