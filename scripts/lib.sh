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

# Runs the rest of the calling script in a private network and /tmp (loopback only, an empty /tmp), so that
# parallel runs on one machine cannot meet on port 8888 or an X display. Call as: in_private_namespace "$@"
in_private_namespace() {
  if [ -n "${QUORIN_PRIVATE_NAMESPACE:-}" ]; then return 0; fi
  local script flags=(-m -n)
  script=$(realpath "$0")
  # Without root, a user namespace grants the mount.
  if [ "$(id -u)" -ne 0 ]; then flags=(-r -m -n); fi
  exec unshare "${flags[@]}" bash -c 'mount -t tmpfs tmpfs /tmp && ip link set lo up && QUORIN_PRIVATE_NAMESPACE=1 exec "$0" "$@"' "$script" "$@"
}
export -f port_in_use require_free_port in_private_namespace
