# Signals for the children a script starts with "&": sourced, not run. Bash reaps a child as
# soon as it ends, and its `kill PID` then signals whatever process the kernel gave that number
# next (another program's service, a test's node); so a script records each child once it has
# started and signals a number only while it still names that child.
#
#   remember_child PID        # right after "program &": records the child $! by its start time
#   signal_child SIGNAL PID   # sends SIGNAL (TERM, KILL, ...) to PID only while it is that
#                             # child; 1, signalling nothing, once it ended or was never recorded
#   stop_child PID            # SIGTERM as signal_child sends it, then waits for the child's end

# Sourced again (by a second helper that needs it), it keeps what was recorded.
declare -p child_process_starts &>/dev/null || declare -gA child_process_starts=()

# Prints "PARENT START" of process PID from /proc/PID/stat (the start time in clock ticks after
# boot); 1 when there is no such process.
child_process_stat() {
  local stat
  local -a fields
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$stat" ] || return 1
  # The name in brackets may hold blanks: the fields are counted after its closing bracket,
  # which makes the parent the 2nd and the start time the 20th.
  read -r -a fields <<< "${stat##*) }"
  echo "${fields[1]} ${fields[19]}"
}

remember_child() {
  local parent start
  read -r parent start < <(child_process_stat "$1") || return 1
  # A child that ended and whose number went to another process already is not recorded.
  [ "$parent" = "$BASHPID" ] || return 1
  child_process_starts[$1]=$start
}

signal_child() {
  local signal=$1 pid=$2 parent start
  [ -n "${child_process_starts[$pid]:-}" ] || return 1
  read -r parent start < <(child_process_stat "$pid") || return 1
  [ "$start" = "${child_process_starts[$pid]}" ] || return 1
  kill -"$signal" "$pid" 2>/dev/null
}

stop_child() {
  signal_child TERM "$1" || true
  # A child that ended before is waited for too: its exit status is not kept waiting.
  wait "$1" 2>/dev/null || true
  unset "child_process_starts[$1]"
}
