# Sourced by the end-to-end scripts. A test whose tools this machine lacks says
# so in one line and ends with status 77, which CTest counts as skipped.
#
# require_tools WHAT TOOL...   skips unless every TOOL is on the PATH
require_tools() {
    local what=$1 missing=() tool
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null || missing+=("$tool")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "${missing[*]}" != "${missing[*]/pulseaudio/}" ]; then
        echo "skipped: no pulseaudio for $what; beside PipeWire apt cannot install it" \
            "without removing PipeWire, so run this where scripts/install-deps.sh test can install it"
    else
        echo "skipped: ${missing[*]} missing for $what; scripts/install-deps.sh test installs it"
    fi
    exit 77
}
