#!/usr/bin/env bash
# Runs one desktop check on an X server of its own and passes on its exit code:
#   xvfb-session.sh WxHxDEPTH PROGRAM [ARGS...]
# The server picks a free display number itself (-displayfd), so checks started one after another
# never meet a server still on its way out, nor one another's display; it does not reset when its
# last client leaves (a check that opens the display again during a reset could be refused); it
# admits only clients holding this session's cookie; it is stopped and waited for at the end.
set -u
if [ $# -lt 2 ]; then
    echo "usage: xvfb-session.sh WxHxDEPTH PROGRAM [ARGS...]" >&2
    exit 2
fi
screen=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/xvfb-session.XXXXXX") || exit 1
server=
stop() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$dir"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The server reads every cookie of its file whatever display the entry names; the client's file
# gets the entry for the display the server took.
cookie=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
touch "$dir/server.auth" "$dir/client.auth" || exit 1
xauth -q -f "$dir/server.auth" add :0 . "$cookie" || exit 1
mkfifo "$dir/display" || exit 1
Xvfb -displayfd 3 -screen 0 "$screen" -noreset -nolisten tcp -auth "$dir/server.auth" \
    3>"$dir/display" 2>"$dir/server.log" &
server=$!
# The number arrives once the server accepts clients; an end of file means it did not start.
display=
read -r -t 60 display <"$dir/display"
if [ -z "$display" ]; then
    echo "xvfb-session.sh: the X server did not start:" >&2
    cat "$dir/server.log" >&2
    exit 1
fi
xauth -q -f "$dir/client.auth" add ":$display" . "$cookie" || exit 1
DISPLAY=":$display" XAUTHORITY="$dir/client.auth" "$@"
