# Sourced first, with the program's path, by the window's end-to-end scripts that
# run the program and listen to the sink. Sets kestrova, here and examples; brings
# in the X session (x-session.sh), the program's controls (program-session.sh) and
# the recorder (sink-recording.sh); and on exit stops the recording and the
# program, calls after_session when the script defines one, then stops the X
# server and removes the session's folder: after_session first, since what it
# releases (a stopped mount) may live in that folder.
kestrova=$(realpath "$1")
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
examples=$(realpath "$here/../../../examples")
source "$here/x-session.sh"
source "$here/program-session.sh"
source "$here/sink-recording.sh"

program_pid=
end_session() {
    stop_recording
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
    if declare -F after_session >/dev/null; then
        after_session
    fi
    stop_x_server
}
trap end_session EXIT
