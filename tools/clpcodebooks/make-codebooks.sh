#!/usr/bin/env bash
# Trains the CLP coder's LSF codebooks and rewrites audio/codecs/clp/ClpLsfCodebooks.cpp.
#
#   tools/clpcodebooks/make-codebooks.sh [BUILD_DIR]   (default build; needs espeak-ng and sox)
#
# The training set is the speech clips of tests/data/speech plus the fixed sentences below, each
# rendered by espeak-ng in two voices and resampled to 8 kHz. The trainer's seed and iteration
# count are fixed, so the same tools give the same table.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target clpcodebooks >/dev/null
work=$(mktemp -d /tmp/clpcodebooks.XXXXXX)
trap 'rm -rf "$work"' EXIT

sentences=(
  "The quick brown fox jumps over the lazy dog."
  "Please insert the card and wait for the signal."
  "Good morning. The temperature is twenty one degrees."
  "Your call is important to us. Please hold the line."
  "Turn left at the next crossing, then go straight ahead."
  "Seven, eight, nine, ten, eleven, twelve."
  "The door is open. Please close the door."
  "Low battery. Connect the charger now."
  "Hello, my name is Robot. How can I help you today?"
  "Red, orange, yellow, green, blue, violet."
  "The game is over. Press start to play again."
  "Thank you for choosing our service. Goodbye."
  "Alarm set for six thirty in the morning."
  "She sells sea shells by the sea shore."
  "Water boils at one hundred degrees."
  "Level complete. You have earned three stars."
  "Monday, Tuesday, Wednesday, Thursday, Friday, Saturday, Sunday."
  "Caution. The floor is wet."
  "Happy birthday to you. Make a wish."
  "Volume up. Volume down. Mute."
  "January, February, March, April, May, June."
  "Zero, one hundred, one thousand, one million."
  "Would you like to hear the message again?"
  "Lights on. Lights off. Fan speed high."
)
voices=("en" "en-us+f3")
n=0
for voice in "${voices[@]}"; do
  for text in "${sentences[@]}"; do
    n=$((n + 1))
    espeak-ng -v "$voice" -w "$work/raw$n.wav" "$text"
    sox -R -D -G "$work/raw$n.wav" -r 8000 -b 16 -c 1 "$work/s$n.wav"
  done
done
"$build/tools/bin/clpcodebooks" "$root/audio/codecs/clp/ClpLsfCodebooks.cpp" \
  "$root"/tests/data/speech/*_8k.wav "$work"/s*.wav
echo "wrote $root/audio/codecs/clp/ClpLsfCodebooks.cpp"
