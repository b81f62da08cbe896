# What the long checks (portable-check.sh, windows-check.sh) share, sourced by them: each step
# named with the seconds since the start, and the failures gathered and listed at the end.
started=$(date +%s)
failures=()

step() { printf '\n== %s (%ds)\n' "$*" $(($(date +%s) - started)); }
fail() {
  echo "FAILED: $*"
  failures+=("$*")
}

# The last step: the failures (exit code 1), or `passed`.
finish() {
  step "Done"
  if ((${#failures[@]} > 0)); then
    printf 'Failed: %s\n' "${failures[@]}"
    exit 1
  fi
  echo "$1"
}
