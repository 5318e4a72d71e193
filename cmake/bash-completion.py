#!/usr/bin/env python3
"""Writes the bash completion of one program from the text of its --help.

Usage: bash-completion.py PROGRAM_NAME HELP_TEXT_FILE OUT_FILE

What the completion offers follows from the help text alone, so a new option
appears in the completion with its line in --help:
- options: every "-x" and "--word" of the text;
- an option's values: the upper-case words after it (its line of the option
  table, else its first mention in a usage line): "--extract DIR" takes a
  folder, "--diff OLD NEW" two images;
- subcommands: the lower-case words after the program's name in the usage
  lines ("tarvik-project texts export ..."), and then the upper-case words of
  that line, in order, as the positional arguments.
A value's kind comes from its name: *DIR*, *FOLDER* a folder; IMAGE, OLD, NEW,
RESOURCE_FILE a resource image (*.res); FILE, JSON, FONT, OUT and the like a
file; RULE, LANGUAGE, PIXELS, FIRST, LAST nothing to complete.
"""
import re
import sys

NO_VALUE = {"RULE", "LANGUAGE", "PIXELS", "FIRST", "LAST", "OPTIONS"}
IMAGES = {"IMAGE", "OLD", "NEW", "RESOURCE_FILE"}

OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][A-Za-z0-9-]*)")
METAVAR = re.compile(r"[A-Z][A-Z0-9_]*(\.[a-z]+)?$")


def kind(metavar):
    base = metavar.split(".")[0]
    if "DIR" in base or "FOLDER" in base:
        return "d"
    if base in IMAGES:
        return "i"
    if base in NO_VALUE:
        return "n"
    return "f"


def values_after(words, start):
    """The kinds of the upper-case words from words[start] on, up to the end of
    an optional group ("[--sarif FILE]") or a remark in parentheses."""
    kinds = []
    for raw in words[start:]:
        if raw.startswith("("):
            break
        word = raw.lstrip("[").split("]")[0].rstrip(".,")
        if not METAVAR.match(word):
            break
        kinds.append(kind(word))
        if "]" in raw:
            break
    return kinds


def main():
    name, help_file, out_file = sys.argv[1:4]
    text = open(help_file, encoding="utf-8").read()
    lines = text.splitlines()

    options = []
    values = {}
    table_values = {}
    for line in lines:
        words = line.split()
        # An option table line: indented, starts with the option ("-h, --help", "--all DIR").
        if line.startswith("  ") and words and words[0].startswith("-"):
            heads = []
            i = 0
            while i < len(words) and OPTION.fullmatch(words[i].rstrip(",")):
                heads.append(words[i].rstrip(","))
                i += 1
            kinds = values_after(words, i)
            for head in heads:
                table_values.setdefault(head, kinds)
        for i, word in enumerate(words):
            for option in OPTION.findall(word):
                if option not in options:
                    options.append(option)
                if word.strip("[]|.,") == option and option not in values:
                    values[option] = values_after(words, i + 1)
    values.update(table_values)

    # Subcommands and positional arguments from the usage lines.
    commands = {}
    for line in lines:
        words = line.replace("[", " [ ").replace("]", " ] ").split()
        if name not in words:
            continue
        words = words[words.index(name) + 1:]
        key = []
        while words and re.fullmatch(r"[a-z][a-z0-9-]*", words[0]):
            key.append(words.pop(0))
        positional = []
        depth = 0
        i = 0
        while i < len(words):
            word = words[i]
            if word == "[":
                depth += 1
            elif word == "]":
                depth = max(0, depth - 1)
            elif word.startswith("(") or word == "|":
                break
            elif OPTION.fullmatch(word):
                i += len(values.get(word, []))
            elif METAVAR.match(word) and word != "OPTIONS":
                positional.append(kind(word))
            i += 1
        commands.setdefault(" ".join(key), positional)

    function = "_" + re.sub(r"[^A-Za-z0-9]", "_", name)
    spec = {
        "options": " ".join(options),
        "values": " ".join(f"{o}:{','.join(k)}" for o, k in values.items() if k),
        "commands": "|".join(f"{c}:{','.join(k)}" for c, k in commands.items()),
    }
    with open(out_file, "w", encoding="utf-8") as out:
        out.write(f"# bash completion for {name}, written from its --help at build time.\n")
        out.write(TEMPLATE)
        out.write(f"{function}() {{\n")
        out.write(f"    _tarvik_complete '{spec['options']}' '{spec['values']}' '{spec['commands']}'\n")
        out.write("}\n")
        out.write(f"complete -F {function} {name}\n")


TEMPLATE = r"""
# _tarvik_complete OPTIONS VALUES COMMANDS: the words for the word at COMP_CWORD.
#   OPTIONS   the options, separated by blanks
#   VALUES    OPTION:KINDS for each option that takes values (KINDS: d folder,
#             i resource image, f file, n nothing, comma-separated, one per value)
#   COMMANDS  COMMAND:KINDS separated by "|": the subcommand words (empty for
#             none) and the kinds of the positional arguments after them
if ! declare -F _tarvik_complete >/dev/null; then
_tarvik_complete_kind() {
    local cur=$1
    case $2 in
        d) COMPREPLY=($(compgen -d -- "$cur")) ;;
        i) COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X '!*.[rR][eE][sS]' -- "$cur")) ;;
        n) COMPREPLY=() ;;
        *) COMPREPLY=($(compgen -f -- "$cur")) ;;
    esac
    compopt -o filenames 2>/dev/null
    return 0
}
_tarvik_complete() {
    local options=$1 values=$2 commands=$3
    local cur=${COMP_WORDS[COMP_CWORD]}
    local -a pending=() words=()
    local i word spec kinds
    COMPREPLY=()
    # The words before the current one: option values consumed, the rest positional.
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if ((${#pending[@]} > 0)); then
            pending=("${pending[@]:1}")
            continue
        fi
        for spec in $values; do
            if [[ ${spec%%:*} == "$word" ]]; then
                IFS=, read -r -a pending <<<"${spec#*:}"
                continue 2
            fi
        done
        [[ $word == -* ]] || words+=("$word")
    done
    if ((${#pending[@]} > 0)); then
        _tarvik_complete_kind "$cur" "${pending[0]}"
        return 0
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return 0
    fi
    # The longest subcommand that the positional words begin with (the empty one: none).
    local -a entries keywords
    IFS='|' read -r -a entries <<<"$commands"
    local entry key best="" best_kinds="" found=0 depth=0 next=""
    for entry in "${entries[@]}"; do
        key=${entry%%:*}
        keywords=($key)
        if [[ "${words[*]:0:${#keywords[@]}}" == "$key" ]] && ((found == 0 || ${#keywords[@]} > depth)); then
            best=$key best_kinds=${entry#*:} found=1 depth=${#keywords[@]}
        fi
    done
    # The subcommand words that may follow the positional words typed so far.
    for entry in "${entries[@]}"; do
        keywords=(${entry%%:*})
        if ((${#keywords[@]} > ${#words[@]})) && [[ "${keywords[*]:0:${#words[@]}}" == "${words[*]}" ]]; then
            [[ " $next " == *" ${keywords[${#words[@]}]} "* ]] || next+=" ${keywords[${#words[@]}]}"
        fi
    done
    if [[ -n $next ]]; then
        COMPREPLY=($(compgen -W "$next" -- "$cur"))
        return 0
    fi
    local -a positional=()
    IFS=, read -r -a positional <<<"$best_kinds"
    local index=$((${#words[@]} - depth))
    if ((found && index < ${#positional[@]})); then
        _tarvik_complete_kind "$cur" "${positional[index]}"
    else
        _tarvik_complete_kind "$cur" f
    fi
    return 0
}
fi
"""

if __name__ == "__main__":
    main()
