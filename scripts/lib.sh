# Shared shell helpers of the run and test scripts.

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

require_free_port() {
  if port_in_use "$1"; then
    echo "port $1 is already in use; stop whatever listens there and run again" >&2
    return 1
  fi
}
export -f port_in_use require_free_port
