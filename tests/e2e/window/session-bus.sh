# Sourced, after listening-session.sh, by the window's end-to-end scripts that
# talk to the program over a session bus of their own, as the desktop does.
#
# start_session_bus      starts a private dbus-daemon and exports its address
# stop_session_bus       ends it (safe to call twice; call it from after_session)
# name, player           the program's bus name and its player's interface
# call METHOD ARG...     calls a method on the program's object
# get INTERFACE PROPERTY reads one of its properties
# set_property INTERFACE PROPERTY VALUE
# wait_for_bus_name      waits for the program to take its name; fails when it does not
require_tools "a session bus of the test's own" dbus-daemon gdbus

bus_pid=
name=org.mpris.MediaPlayer2.kestrova
player=org.mpris.MediaPlayer2.Player

start_session_bus() {
    dbus-daemon --session --nofork --print-address >"$x_work/bus" 2>"$x_work/bus.log" &
    bus_pid=$!
    for _ in $(seq 200); do
        [ -s "$x_work/bus" ] && break
        sleep 0.05
    done
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$x_work/bus")
    [ -n "$DBUS_SESSION_BUS_ADDRESS" ] ||
        fail "the session bus did not start: $(cat "$x_work/bus.log")"
    export DBUS_SESSION_BUS_ADDRESS
}

stop_session_bus() {
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
    bus_pid=
}

on_bus() { gdbus call --session --timeout 20 "$@"; }
owned() { on_bus --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$1"; }
call() { on_bus --dest $name --object-path /org/mpris/MediaPlayer2 --method "$@"; }
get() { call org.freedesktop.DBus.Properties.Get "$1" "$2"; }
set_property() { call org.freedesktop.DBus.Properties.Set "$1" "$2" "$3"; }

wait_for_bus_name() {
    for _ in $(seq 200); do
        [ "$(owned $name)" = "(true,)" ] && return 0
        sleep 0.1
    done
    fail "$name was not taken on the session bus"
}
