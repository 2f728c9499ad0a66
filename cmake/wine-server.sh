#!/bin/sh
# Starts the wine server that serves a whole test run in a prefix of its own, or stops it.
#
# usage: wine-server.sh WINESERVER SETARCH WINE start|stop PREFIX
#
# Left to itself, wine starts a server with its first program and ends it as
# soon as the last one has gone (Debian's wineserver runs with -p0), taking
# its background services (services.exe, winedevice.exe...) down with it. A
# program that starts while that server is going away fails with wine's own
# words on standard error ("wine client error:0: recvmsg: Connection reset by
# peer"); one that starts the next server hands its own descriptors to the
# services it starts, which hold them open after it has gone. Here one persistent
# server, with its services started once by wineboot and writing to a log,
# lasts from the first test to the last, and every program joins it. wine
# runs under setarch -R here as it does for the tests (see mingw-w64.cmake).
set -eu

wineserver=$1
setarch=$2
wine=$3
action=$4
WINEPREFIX=$5
export WINEPREFIX WINEDEBUG=-all
log=$WINEPREFIX.log

case $action in
start)
    # A server left by an interrupted run of this build may not be persistent.
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w
    mkdir -p "$WINEPREFIX"
    started=$(date +%s%N)
    # Neither the server nor the services may hold the test runner's output open.
    "$wineserver" -p </dev/null >"$log" 2>&1
    unset DISPLAY WAYLAND_DISPLAY
    if ! WINEARCH=win64 WINEDLLOVERRIDES=mscoree,mshtml= "$setarch" -R "$wine" wineboot --init </dev/null >>"$log" 2>&1; then
        cat "$log" >&2
        "$wineserver" -k 2>/dev/null || true
        exit 1
    fi
    echo "wine server and prefix $WINEPREFIX ready in $((($(date +%s%N) - started) / 1000000)) ms"
    ;;
stop)
    # No server here means the run was not served by this one from start to end.
    if ! "$wineserver" -k 2>/dev/null; then
        echo "no wine server was running for $WINEPREFIX" >&2
        exit 1
    fi
    "$wineserver" -w
    ;;
*)
    echo "usage: wine-server.sh WINESERVER SETARCH WINE start|stop PREFIX" >&2
    exit 2
    ;;
esac
