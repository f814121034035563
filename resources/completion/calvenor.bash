# Bash completion for calvenor-join (the command-line join) and calvenor (the window).
# Installed as completions/calvenor-join and completions/calvenor, so that bash-completion loads
# it on first use of either name; it can also be sourced as it is.

# Files and folders; names with spaces or quotes stay whole.
_calvenor_paths() {
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen "${2:--f}" -- "$1")
}

# Sets the caller's cur and prev. After "--" every word is a path: those are completed here, and
# the answer is false so that the caller stops.
_calvenor_words() {
    cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == -- ]]; then
            _calvenor_paths "$cur"
            return 1
        fi
    done
}

_calvenor_join() {
    local cur prev
    _calvenor_words || return
    case $prev in
        -o | --output)
            _calvenor_paths "$cur"
            [[ -z $cur ]] && COMPREPLY+=(-)  # standard output
            return
            ;;
        --output-folder)
            _calvenor_paths "$cur" -d
            return
            ;;
        -e | --ext)
            mapfile -t COMPREPLY < <(compgen -W 'csv txt tsv \*' -- "$cur")
            return
            ;;
        -s | --separator | --source-header | --skip-lines)
            return  # any text, or a number
            ;;
        --input-encoding)
            mapfile -t COMPREPLY < <(compgen -W 'utf-8 windows-1252 latin1 utf-16le utf-16be
                utf-32le utf-32be' -- "$cur")
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        # A lone "-" may begin an option or a file name, or be standard input itself.
        [[ $cur == - ]] && _calvenor_paths "$cur"
        mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -W '--vertical -H --horizontal
            --comma --comma-space -s --separator -o --output --output-folder -e --ext --list --check
            -0 --null -q --quiet --report --header-once --source-column --source-header
            --skip-lines --input-encoding --union --pad --records --bom -h --help --version --' -- "$cur")
        [[ $cur == - ]] && COMPREPLY+=(-)
        return
    fi
    _calvenor_paths "$cur"
}
complete -F _calvenor_join calvenor-join

# The window takes paths for its list, its own few options and Qt's.
_calvenor() {
    local cur prev
    _calvenor_words || return
    case $prev in
        -platform)
            mapfile -t COMPREPLY < <(compgen -W "$(_calvenor_platforms)" -- "$cur")
            return
            ;;
        -style)
            mapfile -t COMPREPLY < <(compgen -W 'Fusion Windows' -- "$cur")
            return
            ;;
        -stylesheet)
            _calvenor_paths "$cur"
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        # A lone "-" may begin an option or a file name.
        [[ $cur == - ]] && _calvenor_paths "$cur"
        mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -W '-h --help --version --
            -platform -style -stylesheet -reverse' -- "$cur")
        return
    fi
    _calvenor_paths "$cur"
}
complete -F _calvenor calvenor

# The Qt platform plugins installed on this machine (libqxcb.so is "xcb"), in Qt's plugin
# folders and those of QT_PLUGIN_PATH; CALVENOR_QT_PLUGIN_DIRS replaces the system folders (the
# tests use it).
_calvenor_platforms() {
    local dirs=() extra=() dir plugin name
    if [[ -n ${CALVENOR_QT_PLUGIN_DIRS+set} ]]; then
        IFS=: read -ra dirs <<<"$CALVENOR_QT_PLUGIN_DIRS"
    else
        dirs=(/usr/lib/*/qt6/plugins /usr/lib/qt6/plugins /usr/local/lib/*/qt6/plugins)
    fi
    [[ -n ${QT_PLUGIN_PATH:-} ]] && IFS=: read -ra extra <<<"$QT_PLUGIN_PATH"
    dirs+=("${extra[@]}")
    for dir in "${dirs[@]}"; do
        for plugin in "$dir"/platforms/libq*.so; do
            [[ -f $plugin ]] || continue
            name=${plugin##*/libq}
            printf '%s\n' "${name%.so}"
        done
    done | sort -u
}
