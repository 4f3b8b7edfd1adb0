#!/bin/sh
# Writes the demo piece the player starts on: a short original tune synthesised with sox
# (plucked-string melody over a soft pad), as a tagged FLAC file.
#   make-demo-media.sh OUTPUT_FOLDER
set -eu
out_dir=${1:?usage: make-demo-media.sh OUTPUT_FOLDER}
mkdir -p "$out_dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rate=44100
n=0
note() {  # note NAME SECONDS
    n=$((n + 1))
    sox -q -n -r $rate -c 1 "$work/m$(printf %03d $n).wav" synth "$2" pluck "$1" fade 0 "$2" 0.05
}
rest() {
    n=$((n + 1))
    sox -q -n -r $rate -c 1 "$work/m$(printf %03d $n).wav" trim 0 "$1"
}

# Melody: two phrases in A minor pentatonic.
for phrase in 1 2; do
    note A4 0.3; note C5 0.3; note D5 0.3; note E5 0.6
    note G5 0.3; note E5 0.3; note D5 0.6
    if [ $phrase = 1 ]; then
        note C5 0.3; note D5 0.3; note A4 0.9; rest 0.3
    else
        note E5 0.3; note C5 0.3; note A4 1.2
    fi
done
sox -q "$work"/m*.wav "$work/melody.wav"
len=$(soxi -D "$work/melody.wav")

# Pad: A minor and F major chords under the two phrases, quiet.
half=$(awk "BEGIN { print $len / 2 }")
sox -q -n -r $rate -c 1 "$work/pad1.wav" synth "$half" sine A2 sine C3 sine E3 remix - fade 0.2 "$half" 0.3 vol 0.12
sox -q -n -r $rate -c 1 "$work/pad2.wav" synth "$half" sine F2 sine A2 sine C3 remix - fade 0.2 "$half" 0.6 vol 0.12
sox -q "$work/pad1.wav" "$work/pad2.wav" "$work/pad.wav"

sox -q -m -v 0.7 "$work/melody.wav" "$work/pad.wav" -c 2 "$work/mix.wav" reverb 30 gain -n -3
sox -q "$work/mix.wav" -b 16 \
    --add-comment "TITLE=Lumen Demo" \
    --add-comment "ARTIST=Lumenplayer" \
    --add-comment "ALBUM=Lumenplayer demo media" \
    --add-comment "DATE=2026" \
    --add-comment "TRACKNUMBER=1" \
    --add-comment "GENRE=Demo" \
    "$out_dir/lumen-demo.flac"
echo "$out_dir/lumen-demo.flac"
