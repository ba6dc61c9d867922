# bash completion for vellmark: its commands, their options, and the IDs of
# the apps made on this account for the commands that take one.

_vellmark_app_ids() {
    # IDs hold letters, digits, '.', '-' and '_' only: safe to split on blanks.
    vellmark list --json 2>/dev/null | sed -n 's/^    "id": "\(.*\)",$/\1/p'
}

_vellmark() {
    local current=${COMP_WORDS[COMP_CWORD]}
    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "create list remove update settings set open --help --version" -- "$current")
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
        settings) words="--json --help $(_vellmark_app_ids)" ;;
        open)
            ((COMP_CWORD == 2)) || return
            words="--help $(_vellmark_app_ids)" ;;
        set)
            case $COMP_CWORD in
                2) words="--help $(_vellmark_app_ids)" ;;
                3) words="background start-at-login user-agent style-sheet script proxy appearance zoom" ;;
                4)
                    case ${COMP_WORDS[3]} in
                        background | start-at-login) words="on off" ;;
                        appearance) words="system light dark" ;;
                        proxy) words="system none" ;;
                        user-agent) words="default" ;;
                        style-sheet | script)
                            mapfile -t COMPREPLY < <(compgen -W none -- "$current"; compgen -f -- "$current")
                            return ;;
                        *) return ;;
                    esac ;;
                *) return ;;
            esac ;;
        *) return ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "$words" -- "$current")
}

complete -F _vellmark vellmark
