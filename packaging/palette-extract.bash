# bash completion for palette-extract(1). The options and the format names
# are read from the program's own --help, so they follow it.

# Prints the format names that the -f block of the usage text lists, one a line.
_palette_extract_formats()
{
    "$1" --help 2>/dev/null | awk '
        /^  -/ { listing = ($1 ~ /^-f,?$/); next }
        listing && match($0, /^ +[a-z0-9_-]+( \(default\))?:/) {
            name = substr($0, RSTART, RLENGTH)
            sub(/ \(default\)/, "", name)
            gsub(/[ :]/, "", name)
            print name
        }'
}

# Prints every option that the usage text lists: an option line names a
# short and a long form ("-o, --output=FILE") or one, then two spaces or
# more before its text. A long option that takes a value keeps its "=".
_palette_extract_options()
{
    "$1" --help 2>/dev/null | awk '
        /^  -/ {
            sub(/^  /, ""); sub(/  .*/, "")
            n = split($0, forms, ", ")
            for (i = 1; i <= n; i++) { sub(/=.*/, "=", forms[i]); print forms[i] }
        }'
}

_palette_extract()
{
    local cur prev words cword split
    # -s: "--format=g" comes as prev "--format" and cur "g".
    _init_completion -s || return

    case $prev in
        -f | --format)
            mapfile -t COMPREPLY < <(compgen -W "$(_palette_extract_formats "$1")" -- "$cur")
            return
            ;;
        -o | --output | --files0-from)
            _filedir
            return
            ;;
        -j | --jobs)
            # A count of jobs: nothing to offer.
            return
            ;;
    esac
    $split && return
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_palette_extract_options "$1")" -- "$cur")
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    _filedir
} &&
    complete -F _palette_extract palette-extract
