# Sourced by the install and package tests. check_modes reads lines
# "MODE PATH" (MODE as ls shows it, PATH relative to the tree's root) and
# fails on any entry whose mode is not the one Debian wants: folders 0755,
# programs in bin/ 0755, every other file 0644. Symbolic links are passed
# over: Linux gives every link 0777 and ignores its mode.
check_modes() {
  local mode path want bad=0 seen=0
  while read -r mode path; do
    path=${path#./}
    path=${path:-.}
    case "$mode" in
      l*) continue ;;
      d*) want=drwxr-xr-x ;;
      -*)
        case "$path" in
          bin/* | */bin/*) want=-rwxr-xr-x ;;
          *) want=-rw-r--r-- ;;
        esac
        ;;
      *) want="a folder, a file or a link" ;;
    esac
    seen=$((seen + 1))
    if [[ "$mode" != "$want" ]]; then
      echo "mode $mode, expected $want: $path"
      bad=1
    fi
  done
  [[ $seen -gt 0 ]] || { echo "no entries to check"; return 1; }
  [[ $bad -eq 0 ]] && echo "modes: $seen entries as expected"
  return $bad
}
