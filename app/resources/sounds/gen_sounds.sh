#!/bin/bash
# Synthesises the typing-sound clips into OUTDIR: five themes of five key clips, space, return,
# backspace and a bell, as 16-bit mono PCM at 44.1 kHz, the same bytes on every run.
# Usage: gen_sounds.sh OUTDIR
set -euo pipefail
out=$1
mkdir -p "$out"
# clip NAME SECONDS SOURCE FILTER...: the source made quieter before its filter so that nothing
# clips, shaped, brought to a common level, with a little silence before it.
clip() {
  local name=$1 length=$2 source=$3
  shift 3
  # shellcheck disable=SC2086
  sox -q -R -D -n -r 44100 -c 1 -b 16 "$out/$name.wav" synth "$length" $source gain -12 "$@" norm -3 pad 0.004 0.002
}
for i in 0 1 2 3 4; do
  # Each key of a theme a little apart in pitch or colour, as real keys are.
  clip "soft-key$i" 0.045 pinknoise lowpass $((1800 + i * 150)) fade q 0.002 0.045 0.035
  clip "normal-key$i" 0.05 whitenoise bandpass $((2600 + i * 200)) 1.2k fade q 0.001 0.05 0.04
  clip "creamy-key$i" 0.07 "sine $((160 + i * 12))" lowpass 900 fade q 0.003 0.07 0.06
  clip "retro-key$i" 0.04 "square $((880 + i * 110))" fade q 0.001 0.04 0.02
  clip "typewriter-key$i" 0.08 whitenoise highpass $((1200 + i * 100)) fade q 0.0005 0.08 0.07
done
for theme in soft normal creamy retro typewriter; do
  case $theme in
    soft) source=pinknoise filter="lowpass 1400" bell=1568 ;;
    normal) source=whitenoise filter="bandpass 2000 1k" bell=1760 ;;
    creamy) source=brownnoise filter="lowpass 700" bell=1319 ;;
    retro) source="square 440" filter="lowpass 4000" bell=1976 ;;
    typewriter) source=whitenoise filter="highpass 900" bell=2093 ;;
  esac
  # shellcheck disable=SC2086
  clip "$theme-space" 0.08 "$source" $filter fade q 0.002 0.08 0.06
  # shellcheck disable=SC2086
  clip "$theme-return" 0.14 "$source" $filter fade q 0.002 0.14 0.11
  # shellcheck disable=SC2086
  clip "$theme-backspace" 0.06 "$source" $filter fade q 0.001 0.06 0.045
  clip "$theme-bell" 0.6 "sine $bell" fade q 0.002 0.6 0.55
done
