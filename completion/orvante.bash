# bash completion for the ORVANTE programs: orv, orvhist, orvseq and orvfix.
# Installed once under each program's name in
# /usr/share/bash-completion/completions/, where bash-completion finds it.
# The function names for --function come from the data set in use (CAL, or
# the config file), through orv --functions.

_orvante_options() {
  case $1 in
    orv)
      echo "--add --priority --function --due --list --future --format --days --find" \
        "--ical --sync --remind --functions --import --done --delete --edit --text --defer" \
        "--new-function --undo -h --help --version"
      ;;
    orvhist) echo "--export --from --to --function -h --help --version" ;;
    orvfix) echo "--yes -h --help --version" ;;
    *) echo "-h --help --version" ;;
  esac
}

# The words that may follow the option $2 of program $1; returns 1 when the
# option takes no value (or is no option), 0 with nothing for free text.
_orvante_values() {
  case $2 in
    --priority) echo "A B C D E" ;;
    --format) echo "text csv json" ;;
    --export) echo "csv json" ;;
    --function) orv --functions 2>/dev/null ;;
    --add | --due | --from | --to | --days | --find | --text | --new-function) ;;
    # A job's number: none offered, as reading them would run a listing, which
    # keeps its numbers anew for these commands.
    --done | --delete | --edit | --defer) ;;
    *) return 1 ;;
  esac
}

_orvante() {
  local program=${COMP_WORDS[0]##*/}
  local cur=${COMP_WORDS[COMP_CWORD]}
  local option=""
  # --name=value: bash splits the word at "=".
  if [[ $cur == "=" ]]; then
    option=${COMP_WORDS[COMP_CWORD - 1]}
    cur=""
  elif ((COMP_CWORD >= 2)) && [[ ${COMP_WORDS[COMP_CWORD - 1]} == "=" ]]; then
    option=${COMP_WORDS[COMP_CWORD - 2]}
  elif ((COMP_CWORD >= 1)); then
    option=${COMP_WORDS[COMP_CWORD - 1]}
  fi
  COMPREPLY=()
  # --import takes a file: bash's own completion of names.
  if [[ $program == orv && $option == --import ]]; then
    compopt -o filenames 2>/dev/null
    local IFS=$'\n'
    COMPREPLY=($(compgen -f -- "$cur"))
    return 0
  fi
  local values
  if [[ $program == orv || $program == orvhist ]] && values=$(_orvante_values "$program" "$option"); then
    local match
    local IFS=$'\n'
    # Function names may hold blanks: one a line, each quoted for the shell.
    [[ $option == --function ]] || values=${values// /$'\n'}
    for match in $(compgen -W "$values" -- "$cur"); do
      COMPREPLY+=("$(printf '%q' "$match")")
    done
    return 0
  fi
  local -a words
  read -r -a words <<<"$(_orvante_options "$program")"
  local word
  for word in "${words[@]}"; do
    [[ $word == "$cur"* ]] && COMPREPLY+=("$word")
  done
  return 0
}

complete -F _orvante orv orvhist orvseq orvfix
