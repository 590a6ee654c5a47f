#!/usr/bin/env bash
# The bash completion of tessaly-join, loaded as bash-completion loads it: what it offers on a
# few command lines, that it knows every option `tessaly-join --help` names (and no other),
# and that the values it offers are those the program accepts.
# Usage: completion_tests.sh COMPLETION TESSALY_JOIN
set -uo pipefail
completion=$(realpath "$1")
program=$(realpath "$2")

# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion
# shellcheck source=/dev/null
source "$completion"

failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

# The words the completion offers for LINE, the cursor at its end, one a line, sorted. The
# words are split as bash splits them, "=" being a word of its own.
offers() {
    local line=$1 word
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMP_WORDS=()
    for word in $line; do
        if [[ $word == *=* ]]; then
            COMP_WORDS+=("${word%%=*}" =)
            [[ -n ${word#*=} ]] && COMP_WORDS+=("${word#*=}")
        else
            COMP_WORDS+=("$word")
        fi
    done
    [[ $line == *' ' ]] && COMP_WORDS+=('')
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _tessaly_join tessaly-join "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | sort
}

# A folder with files the suite joins, files it does not, and a sub-folder.
files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
touch "$files"/{a.ods,b.XLSX,c.csv,notes.txt,joined.pdf}
mkdir "$files/sub"
cd "$files" || exit 1

# LINE | what is offered, words separated by spaces ("" for nothing)
while IFS='|' read -r line expected; do
    actual=$(offers "$line" | tr '\n' ' ')
    [[ ${actual% } == "$expected" ]] || fail "'$line' offers '${actual% }', not '$expected'"
done <<'EOF'
tessaly-join --so|--sort --source-column --source-column=
tessaly-join --sort |mtime name natural scan
tessaly-join --layout |sheets stack
tessaly-join --ap|--append
tessaly-join --to-sheet |
tessaly-join --overflow |next-sheet
tessaly-join --sort n|name natural
tessaly-join --sort=n|name natural
tessaly-join --source-column=|file path sheet
tessaly-join --source-column=s|sheet
tessaly-join --source-column |a.ods b.XLSX c.csv sub
tessaly-join |a.ods b.XLSX c.csv sub
tessaly-join -o |a.ods b.XLSX c.csv joined.pdf sub
tessaly-join --report -|-
tessaly-join --skip-rows |
tessaly-join --list=|
tessaly-join -- -|
tessaly-join -- |a.ods b.XLSX c.csv sub
EOF

# Every option of --help, and only those, is offered after "-".
help=$("$program" --help) || fail "$program --help failed"
in_help=$(grep -oE '^ +(-[a-z0-9], )?--[a-z-]+' <<<"$help" | grep -oE -- '--?[a-z0-9-]+' | sort -u)
offered=$(offers 'tessaly-join -' | grep -vxE -- '--|--[a-z-]+=' | sort -u)
[[ -n $in_help ]] || fail "no options found in --help"
if [[ $in_help != "$offered" ]]; then
    fail "the options of --help and of the completion differ:
$(diff <(echo "$in_help") <(echo "$offered"))"
fi

# The values offered for an option are those the program accepts: each one is taken, and the
# program's own list (in its message for an unknown value) names the same ones.
while IFS='|' read -r option line; do
    values=$(offers "$line" | tr '\n' ' ')
    for value in $values; do
        "$program" --list "$option=$value" "$files" >/dev/null 2>&1 ||
            fail "$program refuses $option=$value"
    done
    message=$("$program" --list "$option=unknown" "$files" 2>&1 >/dev/null)
    known=$(sed -n 's/.*(\(.*\))$/\1/p' <<<"$message" | sed 's/, / /g; s/ or / /' |
        tr ' ' '\n' | sort | tr '\n' ' ')
    [[ $known == "$values" ]] ||
        fail "$option: the program takes '$known', the completion offers '$values'"
done <<'EOF'
--sort|tessaly-join --sort=
--source-column|tessaly-join --source-column=
--overflow|tessaly-join --overflow=
EOF
for encoding in $(offers 'tessaly-join --encoding '); do
    "$program" --list --encoding "$encoding" "$files" >/dev/null 2>&1 ||
        fail "$program refuses --encoding $encoding"
done

((failed)) && exit 1
echo "completion: tessaly-join's options and values are offered"
