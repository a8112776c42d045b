# Completes command lines in an interactive zsh on a pseudo-terminal, the
# way a Tab does, and prints what is offered for each: "typed=>a|b|c".
# $1: the directory holding _orvante; the rest: the command lines.
zmodload zsh/zpty || exit 3
compdir=$1; shift
zpty z zsh -f -i
zpty -w z "PS1=''; PROMPT=''; RPROMPT=''; unsetopt zle_bracketed_paste 2>/dev/null"
zpty -w z "fpath=(${(q)compdir} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w z 'compadd() { if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi; local -a __hits; builtin compadd -A __hits "$@"; local h; for h in $__hits; do print -r -- "<HIT>$h</HIT>"; done; builtin compadd "$@"; }'
zpty -w z '__done() { print -r -- "<DONE>"; }; comppostfuncs=(__done)'
zpty -w z 'zstyle ":completion:*" list-prompt ""; zstyle ":completion:*" menu no; LISTMAX=100000'
zpty -w z 'print -r -- "<READY>"'
while zpty -r z line; do [[ $line == *'<READY>'* && $line != *print* ]] && break; done
for typed in "$@"; do
  # The functions run after a completion are reset after each one.
  zpty -w z 'comppostfuncs=(__done)'
  zpty -w -n z "$typed"$'\t'
  hits=()
  while zpty -r z line; do
    local rest=$line
    while [[ $rest == *'<HIT>'*'</HIT>'* ]]; do
      rest=${rest#*<HIT>}
      hits+=("${rest%%</HIT>*}")
      rest=${rest#*</HIT>}
    done
    [[ $line == *'<DONE>'* ]] && break
  done
  print -r -- "${typed}=>${(j:|:)${(@ou)hits}}"
  zpty -w -n z $'\C-u'
done
zpty -d z
