#!/bin/bash
# A pretend voice for speech-dispatcher's generic module: it "speaks" its text by taking as long
# as a voice would (15 characters a second, at least 0.3 s) and logs to $FAKESAY_LOG:
#   START epoch id seconds text   /   END epoch id   /   CUT epoch id (stopped before the end)
# The module stops a voice by killing its process group and then waits until its pipe closes,
# so nothing that outlives the group (the watcher below) may keep an inherited descriptor open.
for fd in /proc/$$/fd/*; do
  fd=${fd##*/}
  case $fd in 0|1|2|255) ;; *) eval "exec $fd>&-" 2>/dev/null ;; esac
done
log=$FAKESAY_LOG; text="$*"; me=$$; parent=$PPID
dur=$(awk -v n=${#text} 'BEGIN{d=n/15; if (d<0.3) d=0.3; printf "%.2f", d}')
echo "START $(date +%s.%N | cut -c1-14) $me $dur $text" >> "$log"
done_flag=$log.done.$me
# A killed process may stay a zombie for a while (until it is reaped): that counts as gone.
setsid bash -c "alive() { local s; s=\$(cut -d' ' -f3 /proc/\$1/stat 2>/dev/null) && [ \"\$s\" != Z ]; }
  while alive $me && alive $parent; do sleep 0.02; done
  [ -e '$done_flag' ] || echo \"CUT \$(date +%s.%N | cut -c1-14) $me\" >> '$log'; rm -f '$done_flag'" </dev/null >/dev/null 2>&1 &
sleep "$dur"
touch "$done_flag"
echo "END $(date +%s.%N | cut -c1-14) $me" >> "$log"
