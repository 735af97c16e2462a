# SPDX-License-Identifier: MIT
# bash completion for quillmere-run: its options, file names after the options that take a file,
# and the names of the saved tasks (DATA/task/*.ttp) in the data folder the command line uses.

_quillmere_run_data_folder()
{
    local i folder=
    for ((i = 1; i < ${#COMP_WORDS[@]}; i++)); do
        case ${COMP_WORDS[i]} in
            --data-folder=*) folder=${COMP_WORDS[i]#--data-folder=} ;;
            --data-folder) ((i + 1 < COMP_CWORD)) && folder=${COMP_WORDS[i + 1]} ;;
        esac
    done
    if [[ -n $folder ]]; then
        # A leading ~ as the shell would expand it.
        [[ $folder == "~"* ]] && folder=$HOME${folder#"~"}
    elif [[ -n ${QUILLMERE_DATA_FOLDER-} ]]; then
        folder=$QUILLMERE_DATA_FOLDER
    elif [[ ${XDG_DATA_HOME-} == /* ]]; then
        folder=$XDG_DATA_HOME/quillmere
    else
        folder=$HOME/.local/share/quillmere
    fi
    printf '%s\n' "$folder"
}

# Files whose names end in one of the given suffixes, and folders to go on into.
_quillmere_run_files()
{
    local cur=$1 pattern=$2
    local IFS=$'\n'
    COMPREPLY=($(compgen -d -- "$cur"))
    COMPREPLY+=($(compgen -f -X "!$pattern" -- "$cur"))
    compopt -o filenames 2>/dev/null
}

_quillmere_run()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    local options='--data-folder --line-ends= --encoding= --unix-lines --jobs= --line-limit= --shard= --join-shards= --dry-run --rerun-changed --quiet --report= --runs --verify --remove-outputs --settings --files --list --help --version'

    case $prev in
        --data-folder)
            local IFS=$'\n'
            COMPREPLY=($(compgen -d -- "$cur"))
            compopt -o filenames 2>/dev/null
            return ;;
        --settings) _quillmere_run_files "$cur" '*.ttp'; return ;;
        --files) _quillmere_run_files "$cur" '*.edt'; return ;;
        --list) _quillmere_run_files "$cur" '*.tsk'; return ;;
        --report) _quillmere_run_files "$cur" '*'; return ;;
        --verify | --remove-outputs) _quillmere_run_files "$cur" '*.json'; return ;;
        --help | -h | --version | -V | --jobs | --line-limit | --shard | --join-shards) return ;;
        --line-ends) COMPREPLY=($(compgen -W 'auto crlf lf' -- "$cur")); return ;;
        --encoding)
            COMPREPLY=($(compgen -W 'UTF-8 Windows-1252 ISO-8859-1 ISO-8859-15 Windows-1251 GBK GB18030 Big5 Shift_JIS EUC-KR' -- "$cur"))
            return ;;
    esac
    case $cur in
        --line-ends=*) COMPREPLY=($(compgen -W 'auto crlf lf' -- "${cur#--line-ends=}")); return ;;
        --encoding=*)
            COMPREPLY=($(compgen -W 'UTF-8 Windows-1252 ISO-8859-1 ISO-8859-15 Windows-1251 GBK GB18030 Big5 Shift_JIS EUC-KR' -- "${cur#--encoding=}"))
            return ;;
    esac

    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == -- ]]; then
            options=
            break
        fi
    done
    if [[ -n $options && $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        # An option that takes its value after "=" gets no blank after it.
        [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
        return
    fi

    # A task's name is the name of its settings file without ".ttp"; the word typed so far is
    # compared without the shell's quoting.
    local folder task want=${cur//\\/}
    want=${want#[\"\']}
    folder=$(_quillmere_run_data_folder)
    COMPREPLY=()
    if [[ -d $folder/task ]]; then
        local file
        for file in "$folder"/task/*.ttp; do
            [[ -f $file ]] || continue
            task=${file##*/}
            task=${task%.ttp}
            [[ $task == "$want"* ]] && COMPREPLY+=("$task")
        done
    fi
    # Names with blanks or quotes come back as one word.
    local n
    for n in "${!COMPREPLY[@]}"; do
        COMPREPLY[n]=$(printf '%q' "${COMPREPLY[n]}")
    done
}

complete -F _quillmere_run quillmere-run
