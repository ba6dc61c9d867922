# bash completion for vellmark: its commands, their options, and the IDs of
# the apps made on this account for remove and update.

_vellmark_app_ids() {
    # IDs hold letters, digits, '.', '-' and '_' only: safe to split on blanks.
    vellmark list --json 2>/dev/null | sed -n 's/^    "id": "\(.*\)",$/\1/p'
}

_vellmark() {
    local current=${COMP_WORDS[COMP_CWORD]}
    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "create list remove update --help --version" -- "$current")
        return
    fi
    local words
    case ${COMP_WORDS[1]} in
        create)
            if [[ ${COMP_WORDS[COMP_CWORD - 1]} == --icon ]]; then
                mapfile -t COMPREPLY < <(compgen -W site -- "$current"; compgen -f -X '!*.[pP][nN][gG]' -- "$current"; compgen -d -- "$current")
                return
            fi
            words="--icon --help" ;;
        list) words="--json --help" ;;
        remove) words="--keep-data --yes --missing --help $(_vellmark_app_ids)" ;;
        update) words="--all --help $(_vellmark_app_ids)" ;;
        *) return ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "$words" -- "$current")
}

complete -F _vellmark vellmark
