#!/bin/sh
# make demo: a fresh demo board in a temporary directory, one demo caller.
set -e
exec "$1" demo
