#!/usr/bin/env bash
# validate.sh desktop FILE.desktop | metainfo FILE.metainfo.xml
# Checks the desktop entry with desktop-file-validate (any message fails it) or
# the AppStream metadata with appstreamcli, offline (warnings and errors fail
# it). Without the validator it says which package is missing and is skipped
# (status 77).
set -euo pipefail
kind=$1 file=$2
case $kind in
desktop) tool=desktop-file-validate package=desktop-file-utils command=(desktop-file-validate "$file") ;;
metainfo) tool=appstreamcli package=appstream command=(appstreamcli validate --no-net "$file") ;;
*)
    echo "usage: validate.sh desktop|metainfo FILE" >&2
    exit 2
    ;;
esac
if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (install the Debian package $package)"
    exit 77
fi
status=0
output=$("${command[@]}" 2>&1) || status=$?
[ -z "$output" ] || echo "$output"
if [ "$status" -ne 0 ]; then
    echo "FAIL: $tool found problems in $file" >&2
    exit 1
fi
if [ "$kind" = desktop ] && [ -n "$output" ]; then
    echo "FAIL: desktop-file-validate has something to say about $file" >&2
    exit 1
fi
echo "PASS: $tool accepts $(basename "$file")"
