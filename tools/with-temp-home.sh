#!/usr/bin/env bash
# Runs a command with HOME set to a fresh temporary directory, removed after.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/karvel-home.XXXXXX")
HOME="$home" "$@"
status=$?
rm -rf "$home"
exit $status
