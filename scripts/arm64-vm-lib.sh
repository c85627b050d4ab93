# The emulated arm64 station's helpers (scripts/arm64-vm-root, scripts/test-arm64).

# Runs a command in a user namespace that maps the first 65536 ids to themselves (so the root's files keep
# their owners), with its own mounts, processes, network and binfmt_misc, in which arm64 programs run
# under qemu-user-static.
in_emulating_namespace() {
  local handshake pid
  handshake=$(mktemp -d)
  unshare --user -- bash -c 'while [ ! -e "$0/mapped" ]; do sleep 0.05; done
    exec unshare --mount --pid --net --fork --mount-proc bash -c '\''
      mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
      cat /usr/lib/binfmt.d/qemu-aarch64.conf > /proc/sys/fs/binfmt_misc/register
      exec "$@"'\'' bash "$@"' "$handshake" "$@" &
  pid=$!
  # The map is written from outside, where this process (root) may map any ids, once the child is in
  # its new user namespace.
  while [ "$(readlink "/proc/$pid/ns/user")" = "$(readlink /proc/self/ns/user)" ]; do sleep 0.05; done
  echo "0 0 65536" > "/proc/$pid/uid_map"
  echo "0 0 65536" > "/proc/$pid/gid_map"
  touch "$handshake/mapped"
  local status=0
  wait "$pid" || status=$?
  rm -rf "$handshake"
  return "$status"
}
