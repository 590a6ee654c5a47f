#!/bin/sh
# Runs PROGRAM with OPTION (--help or --version) for help2man, which reads a second usage line
# only after "or:" and a section only under a "*Name*" line: the second usage line of
# tessaly-join's --help is marked so, and its exit statuses get a section of their own. Every
# word is the program's own.
# Usage: help-for-man.sh PROGRAM OPTION
"$1" "$2" | sed -e 's/^       tessaly-join /   or: tessaly-join /' \
    -e 's/^Exit status: /\n*Exit status*\n/'
